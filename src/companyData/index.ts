// The open company as every screen reads it: its record, its settings and the
// preferences worked out from them, whether its books can be changed, what
// is kept on this computer, and opening a company file. The providers that
// fill the contexts are the app root's (src/app/context).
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
export { CompanyContext, PrefsContext, useCompany, usePrefs } from './contexts';
export type { CompanyContextValue, PrefsContextValue } from './contexts';
export { computePrefs, defaultPrefs, youChanges } from './prefs';
export type { Prefs, YouSettings } from './prefs';
export { ReadOnlyContext, readOnlyReason, useReadOnly } from './readOnly';
export type { ReadOnlyContextValue } from './readOnly';
export { asTheme, readStoredTheme } from './theme';
export type { Theme } from './theme';
export { keptValuesSaved, loadKeptValues, readStored, removeStored, STORAGE_KEYS, writeStored } from './storage';
export { useInventoryOn } from './useInventoryOn';
export { logoHeight, logoImageUrl, LOGO_SIZE_DEFAULT, LOGO_SIZE_MAX, LOGO_SIZE_MIN } from './logo';
export { LOCKED_PREFIX, openCompanyFile, parseLockedError, reloadPage, setUnlockPrompt } from './openCompany';
export type { Locked, LockedHolder, UnlockPrompt } from './openCompany';
