// The company settings, read once when a panel mounts. A failed read counts
// as read, with no settings: the panel then shows the defaults.
import { useEffect, useState } from 'react';
import { loadSettings, type CompanySettings } from '../companyData';

export function useStoredSettings(): CompanySettings | null {
  const [settings, setSettings] = useState<CompanySettings | null>(null);
  useEffect(() => {
    let live = true;
    loadSettings().then(
      (read) => live && setSettings(read),
      () => live && setSettings({}),
    );
    return () => {
      live = false;
    };
  }, []);
  return settings;
}
