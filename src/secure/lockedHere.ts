// A company locked with "Lock on this computer" reopens on the locked screen,
// which then says the person locked it here rather than that this computer
// never had its key. The mark lasts for the window session.
const KEY = 'locked-here';

export function markLockedHere(path: string): void {
  try {
    window.sessionStorage.setItem(KEY, path);
  } catch {
    // Without storage the locked screen says only that the file is locked.
  }
}

export function wasLockedHere(path: string): boolean {
  try {
    return window.sessionStorage.getItem(KEY) === path;
  } catch {
    return false;
  }
}

export function forgetLockedHere(): void {
  try {
    window.sessionStorage.removeItem(KEY);
  } catch {
    // Nothing kept, nothing to forget.
  }
}
