// Runs the page's own data functions in the test process against a running
// back end: the little of a browser window the shell reads, and its
// same-origin fetch pointed at the server with its token. A request on a
// kept-alive connection the server has just closed is sent once more, as a
// browser does.
import { vi } from 'vitest';
import { resetDatabaseForTests } from '../../src/db/database';
import type { RunningApp } from './harness';

export function pointPageAt(app: RunningApp): void {
  const realFetch = globalThis.fetch;
  vi.stubGlobal('window', {
    location: { protocol: 'http:', hash: '', pathname: '/', search: '' },
    sessionStorage: { getItem: () => app.token, setItem: () => undefined },
    history: { state: null, replaceState: () => undefined },
  });
  vi.stubGlobal('fetch', (input: RequestInfo | URL, init?: RequestInit) => {
    const url = String(input).startsWith('/') ? `${app.origin}${String(input)}` : input;
    return realFetch(url, init).catch(() => realFetch(url, init));
  });
  resetDatabaseForTests();
}
