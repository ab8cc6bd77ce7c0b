// Most test files share their worker's page and modules with the files that
// ran before them (the "shared" project in vitest.config.ts). What one file
// leaves behind would reach the next one, so every file ends by putting back
// what a fresh worker starts with.
import { cleanup } from '@testing-library/react';
import { vi } from 'vitest';

export async function resetSharedState(): Promise<void> {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
  // A file in the node environment has no page.
  if (typeof document === 'undefined') return;
  cleanup();
  await closeEventStream();
  clearPage();
  localStorage.clear();
  sessionStorage.clear();
}

// The event stream stays connected to the back end that was stubbed when it
// opened; left open, the next file's events would never reach its listeners.
// Imported only now: setup.ts loads this file before a test file's mocks are
// in place, and the events module must be loaded with them.
async function closeEventStream(): Promise<void> {
  const { closeEvents } = await import('../shell/events');
  closeEvents();
}

// Empties the page but keeps its <html>, <head> and <body> elements: code
// that has already run may hold on to them.
function clearPage(): void {
  // Takes the <title> with it: the document has no title, as at first.
  document.head.replaceChildren();
  document.body.replaceChildren();
  for (const element of [document.documentElement, document.body]) {
    for (const name of element.getAttributeNames()) element.removeAttribute(name);
  }
  // Back to the page's first address: same origin, no path, query or fragment.
  history.replaceState(null, '', '/');
}
