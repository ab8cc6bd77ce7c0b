// Runs the page's own data code in the test process against a running app in
// browser mode: the page's relative bridge calls go to the app's loopback
// address with its token, as the page itself would send them from Chromium.
import { vi } from 'vitest';
import { resetDatabaseForTests } from '../../src/db/database';
import type { RunningApp } from './harness';

export function pageCodeTalksTo(app: RunningApp): void {
  const realFetch = globalThis.fetch;
  // The page's desktop form: no token in its address, so it adds none itself.
  vi.stubGlobal('window', { location: { protocol: 'app:', hash: '' } });
  vi.stubGlobal('fetch', (input: RequestInfo | URL, init: RequestInit = {}) => {
    const url = String(input);
    if (!url.startsWith('/')) return realFetch(input, init);
    const headers = new Headers(init.headers);
    headers.set('Authorization', `Bearer ${app.token}`);
    return realFetch(`${app.origin}${url}`, { ...init, headers });
  });
  resetDatabaseForTests();
}
