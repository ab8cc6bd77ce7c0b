// Local storage that never fails: a browser that refuses storage (private
// mode, a full quota) reads as "not set" and drops writes.

export const STORAGE_KEYS = {
  theme: 'wendrosil.theme',
  withoutAccount: 'wendrosil.withoutAccount',
  sidebarCollapsed: 'wendrosil.sidebarCollapsed',
  shortcuts: 'wendrosil.shortcuts',
  reportPeriod: 'wendrosil.reportPeriod',
} as const;

export function readStored(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeStored(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // Storage refused: the value lives only as long as the screen's state.
  }
}

export function removeStored(key: string): void {
  try {
    window.localStorage.removeItem(key);
  } catch {
    // Storage refused: nothing was stored either.
  }
}
