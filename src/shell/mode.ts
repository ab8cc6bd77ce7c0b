// How this page reaches the back end.
//
// Desktop mode: the page is served by the window through its own "app:"
// scheme, and the bridge endpoints on that origin need no token.
// Browser mode: the back end serves the page on loopback and prints
// http://127.0.0.1:PORT/#token=TOKEN; every bridge request must carry that
// token, so the page takes it from the address once and keeps it for the tab.

export type ShellMode = 'desktop' | 'browser';

export const TOKEN_STORAGE_KEY = 'wendrosil.bridgeToken';

export function shellMode(): ShellMode {
  return window.location.protocol === 'app:' ? 'desktop' : 'browser';
}

let tokenTaken = false;
// Kept in memory as well, for a tab whose session storage refuses writes.
let tokenInMemory: string | null = null;

// The bridge token of browser mode, or null in desktop mode (or when the page
// was opened without one). The first call moves the token out of the
// address: it is kept in session storage so that a reload of the window
// still has it, and it no longer shows in the address bar or history.
export function bridgeToken(): string | null {
  if (shellMode() === 'desktop') return null;
  if (!tokenTaken) {
    tokenTaken = true;
    takeTokenFromAddress();
  }
  return tokenInMemory ?? readStoredToken();
}

function takeTokenFromAddress(): void {
  const fragment = new URLSearchParams(window.location.hash.replace(/^#/, ''));
  const token = fragment.get('token');
  if (!token) return;
  tokenInMemory = token;
  try {
    window.sessionStorage.setItem(TOKEN_STORAGE_KEY, token);
  } catch {
    // Storage refused: the in-memory copy serves until the page reloads.
  }
  fragment.delete('token');
  const rest = fragment.toString();
  const { pathname, search } = window.location;
  window.history.replaceState(window.history.state, '', pathname + search + (rest ? `#${rest}` : ''));
}

function readStoredToken(): string | null {
  try {
    return window.sessionStorage.getItem(TOKEN_STORAGE_KEY);
  } catch {
    return null;
  }
}

// Called once as the page starts, so the token leaves the address bar before
// anything renders rather than on the first bridge call.
export function startShell(): void {
  bridgeToken();
}
