// What every screen reads of the open company: its record and the
// preferences. The app root's providers fill these; a screen outside them
// (a test, a dialog rendered alone) sees the defaults.
import { createContext, useContext } from 'react';
import { DEFAULT_COMPANY, type CompanyRecord } from './companyData';
import { defaultPrefs, type Prefs } from './prefs';

export interface CompanyContextValue {
  company: CompanyRecord;
  save: (company: CompanyRecord) => Promise<void>;
}

export const CompanyContext = createContext<CompanyContextValue>({
  company: DEFAULT_COMPANY,
  save: async () => {
    throw new Error('The company record is not available here.');
  },
});

export function useCompany(): CompanyContextValue {
  return useContext(CompanyContext);
}

export interface PrefsContextValue {
  prefs: Prefs;
  update: (changes: Partial<Prefs>) => Promise<void>;
}

export const PrefsContext = createContext<PrefsContextValue>({
  prefs: defaultPrefs(),
  update: async () => {
    throw new Error('Preferences are not available here.');
  },
});

export function usePrefs(): PrefsContextValue {
  return useContext(PrefsContext);
}
