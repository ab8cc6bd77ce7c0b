import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { listen } from '../../shell';
import { ShowAccountCodesContext } from '../../ui/text';
import { applyTheme } from '../boot/theme';
import { computePrefs, defaultPrefs, loadSettings, PrefsContext, saveSetting, youChanges, type Prefs } from '../../companyData';
import { readYouSettings, writeYouSettings } from './youSettings';

export function PrefsProvider({ children }: { children: ReactNode }) {
  const [prefs, setPrefs] = useState<Prefs>(defaultPrefs);
  const firstTheme = useRef(true);

  useEffect(() => {
    let live = true;
    Promise.all([readYouSettings(), loadSettings()]).then(
      ([youSettings, settings]) => live && setPrefs(computePrefs(youSettings, settings)),
      () => {
        // Unreadable settings: the defaults stay.
      },
    );
    const stop = listen<string>('name-filled', (name) => {
      if (live && typeof name === 'string') setPrefs((p) => ({ ...p, yourName: name }));
    });
    return () => {
      live = false;
      void stop.then((unlisten) => unlisten());
    };
  }, []);

  useEffect(() => {
    document.body.classList.toggle('hide-account-codes', !prefs.showAccountCodes);
  }, [prefs.showAccountCodes]);

  useEffect(() => {
    // The stored theme was applied at boot; apply again only on a change.
    if (firstTheme.current) {
      firstTheme.current = false;
      return;
    }
    applyTheme(prefs.theme);
  }, [prefs.theme]);

  const update = useCallback(async (changes: Partial<Prefs>) => {
    const you = youChanges(changes);
    if (Object.keys(you).length > 0) await writeYouSettings(you);
    if (changes.reportBasis !== undefined) await saveSetting('report_basis', changes.reportBasis);
    if (changes.fiscalStartMonth !== undefined) {
      const month = changes.fiscalStartMonth;
      await saveSetting('fiscal_year_start', month === 1 ? null : String(month));
    }
    setPrefs((p) => ({
      ...p,
      ...changes,
      ...(changes.yourName !== undefined ? { yourName: changes.yourName.trim() } : {}),
      ...(changes.reportBasis !== undefined ? { settingsConfirmed: true } : {}),
    }));
  }, []);

  const value = useMemo(() => ({ prefs, update }), [prefs, update]);
  return (
    <PrefsContext.Provider value={value}>
      <ShowAccountCodesContext.Provider value={prefs.showAccountCodes}>{children}</ShowAccountCodesContext.Provider>
    </PrefsContext.Provider>
  );
}
