import { useEffect, useState } from 'react';
import { loadSettings, SETTINGS_CHANGED_EVENT } from './companyData';

// Whether the company tracks stock (setting "inventory" = "1"); undefined
// while the settings load. Follows later changes of the settings.
export function useInventoryOn(): boolean | undefined {
  const [on, setOn] = useState<boolean | undefined>(undefined);
  useEffect(() => {
    let live = true;
    const read = () =>
      loadSettings().then(
        (settings) => live && setOn(settings.inventory === '1'),
        () => live && setOn(false),
      );
    void read();
    window.addEventListener(SETTINGS_CHANGED_EVENT, read);
    return () => {
      live = false;
      window.removeEventListener(SETTINGS_CHANGED_EVENT, read);
    };
  }, []);
  return on;
}
