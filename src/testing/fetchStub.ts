// A stand-in for fetch in unit tests: jsdom has no back end to talk to. The
// real bridge is exercised by the end-to-end tests in a browser.
import { vi } from 'vitest';

export type FetchHandler = (url: string, init: RequestInit) => Response | Promise<Response>;

// Answers every fetch with the handler; the returned mock records each call
// as (url, init) for the test to inspect.
export function stubFetch(handler: FetchHandler) {
  const calls = vi.fn((url: string, init: RequestInit) => Promise.resolve().then(() => handler(url, init)));
  vi.stubGlobal('fetch', (input: RequestInfo | URL, init: RequestInit = {}) => calls(String(input), init));
  return calls;
}

export function jsonResponse(status: number, value: unknown): Response {
  return new Response(JSON.stringify(value), {
    status,
    headers: { 'Content-Type': 'application/json' },
  });
}

// The command name of a bridge call, decoded from its address.
export function commandOf(url: string): string {
  return decodeURIComponent(url.replace(/^\/ipc\//, ''));
}

export function headerOf(init: RequestInit, name: string): string | null {
  return new Headers(init.headers).get(name);
}
