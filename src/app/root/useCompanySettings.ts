// The two company settings the frame itself follows: the name the company
// uses for estimates and whether it keeps inventory. Read at start and again
// whenever a settings screen saves one.
import { useEffect, useState } from 'react';
import { estimateNaming, type EstimateNaming } from '../../sales';
import { loadSettings, SETTINGS_CHANGED_EVENT } from '../../companyData';

export function useCompanySettings(): { naming: EstimateNaming; inventoryOn: boolean } {
  const [settings, setSettings] = useState<Record<string, string>>({});
  useEffect(() => {
    let live = true;
    const read = () =>
      loadSettings().then(
        (s) => live && setSettings(s),
        () => {
          // Unreadable settings: estimates stay "Estimates", inventory off.
        },
      );
    void read();
    window.addEventListener(SETTINGS_CHANGED_EVENT, read);
    return () => {
      live = false;
      window.removeEventListener(SETTINGS_CHANGED_EVENT, read);
    };
  }, []);
  return { naming: estimateNaming(settings), inventoryOn: settings.inventory === '1' };
}
