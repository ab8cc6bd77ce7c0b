// Application-wide context every screen reads.
export { CompanyProvider, useCompany } from './CompanyProvider';
export type { CompanyContextValue } from './CompanyProvider';
export { PrefsProvider, usePrefs } from './PrefsProvider';
export type { PrefsContextValue } from './PrefsProvider';
export { ReadOnlyProvider, readOnlyReason, useReadOnly } from './ReadOnlyProvider';
export type { ReadOnlyContextValue } from './ReadOnlyProvider';
export {
  announceSettingsChanged,
  cleanCompany,
  DEFAULT_COMPANY,
  loadCompany,
  loadSettings,
  saveCompany,
  saveSetting,
  settingWrite,
  SETTINGS_CHANGED_EVENT,
} from './companyData';
export type { CompanyRecord, CompanySettings } from './companyData';
export { useInventoryOn } from './useInventoryOn';
export type { Prefs, YouSettings } from './prefs';
