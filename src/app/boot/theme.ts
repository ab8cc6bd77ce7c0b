// Applies the colour theme to the page and keeps it for the next start.
import { STORAGE_KEYS, writeStored, type Theme } from '../../companyData';

export { asTheme, readStoredTheme, type Theme } from '../../companyData';

export function applyTheme(theme: Theme): void {
  const root = document.documentElement;
  if (theme === 'system') delete root.dataset.theme;
  else root.dataset.theme = theme;
  writeStored(STORAGE_KEYS.theme, theme);
}
