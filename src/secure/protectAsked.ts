// The offer to protect a company comes once per file and window session; a
// file the user just chose to create unencrypted counts as already asked.
const PREFIX = 'protect-asked:';

export function markProtectAsked(path: string): void {
  try {
    window.sessionStorage.setItem(PREFIX + path, '1');
  } catch {
    // Without storage the offer may simply come once more.
  }
}

export function wasProtectAsked(path: string): boolean {
  try {
    return window.sessionStorage.getItem(PREFIX + path) !== null;
  } catch {
    return false;
  }
}
