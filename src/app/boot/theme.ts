// Applies the colour theme to the page and keeps it for the next start.
import { STORAGE_KEYS, writeStored, type Theme } from '../../companyData';

export { asTheme, readStoredTheme, type Theme } from '../../companyData';

// Only draws the page in the theme, keeping nothing: what boot does with the
// copy kept in the browser before the back end's values are known.
export function showTheme(theme: Theme): void {
  const root = document.documentElement;
  if (theme === 'system') delete root.dataset.theme;
  else root.dataset.theme = theme;
}

export function applyTheme(theme: Theme): void {
  showTheme(theme);
  writeStored(STORAGE_KEYS.theme, theme);
}
