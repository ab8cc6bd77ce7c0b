import { beforeEach, describe, expect, it, vi } from 'vitest';
import { headerOf, jsonResponse, stubFetch } from '../testing/fetchStub';

// Each test loads the shell afresh: it takes the bridge token from the
// address only once per page load.
async function loadShell() {
  vi.resetModules();
  return import('./invoke');
}

beforeEach(() => {
  sessionStorage.clear();
  history.replaceState(null, '', '/');
});

describe('invoke against a stubbed fetch', () => {
  it('posts the JSON arguments to the URL-encoded command name', async () => {
    const fetch = stubFetch(() => jsonResponse(200, [{ id: 1 }]));
    const { invoke } = await loadShell();

    await expect(invoke('plugin:sql|select', { db: 'sqlite:/b.wendrosil', query: 'SELECT 1', values: [] }))
      .resolves.toEqual([{ id: 1 }]);
    await invoke('current_company');

    const [url, init] = fetch.mock.calls[0];
    expect(url).toBe('/ipc/plugin%3Asql%7Cselect');
    expect(init?.method).toBe('POST');
    expect(headerOf(init, 'Content-Type')).toBe('application/json');
    expect(JSON.parse(String(init?.body))).toEqual({ db: 'sqlite:/b.wendrosil', query: 'SELECT 1', values: [] });
    expect(fetch.mock.calls[1][0]).toBe('/ipc/current_company');
    expect(fetch.mock.calls[1][1]?.body).toBe('{}');
  });

  it("sends a file as the call's body itself, and refuses one over 20 MB without a call", async () => {
    const fetch = stubFetch(() => jsonResponse(200, 'Account,Type\n'));
    const { invokeWithFile } = await loadShell();
    const file = new Blob([new Uint8Array([80, 75, 3, 4])]);
    Object.assign(file, { arrayBuffer: async () => new Uint8Array([80, 75, 3, 4]).buffer });
    await expect(invokeWithFile('spreadsheet_to_csv', file)).resolves.toBe('Account,Type\n');
    const [url, init] = fetch.mock.calls[0];
    expect(url).toBe('/ipc/spreadsheet_to_csv');
    expect(headerOf(init, 'Content-Type')).toBe('application/octet-stream');
    expect(Array.from(new Uint8Array(init?.body as ArrayBuffer))).toEqual([80, 75, 3, 4]);

    const big = new Blob([new Uint8Array(1)]);
    Object.defineProperty(big, 'size', { value: 20 * 1024 * 1024 + 1 });
    await expect(invokeWithFile('spreadsheet_to_csv', big)).rejects.toBe('That file is larger than 20 MB.');
    expect(fetch).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['a JSON null answer', () => jsonResponse(200, null), { resolves: null }],
    ['a refusal with its text', () => jsonResponse(400, 'Choose a company file.'), { rejects: 'Choose a company file.' }],
    [
      'an unreadable answer',
      () => new Response('<html>', { status: 200 }),
      { rejects: "Couldn't read the back end's answer to current_company." },
    ],
    [
      'a status the bridge does not use',
      () => new Response('Not Found', { status: 404 }),
      { rejects: "Couldn't run current_company: the back end answered with status 404." },
    ],
    [
      'a refusal without text',
      () => jsonResponse(400, ''),
      { rejects: "Couldn't run current_company: the back end answered with status 400." },
    ],
    [
      'a network failure',
      () => Promise.reject(new TypeError('Failed to fetch')),
      { rejects: "Couldn't reach the Wendrosil back end." },
    ],
  ])('answers %s', async (_case, respond, expected) => {
    stubFetch(respond);
    const { invoke } = await loadShell();
    const call = invoke('current_company');
    if ('resolves' in expected) {
      await expect(call).resolves.toBe(expected.resolves);
    } else {
      // A failure rejects with the plain text, as a native call would.
      const failure = await call.then(
        () => undefined,
        (e: unknown) => e,
      );
      expect(failure).toBe(expected.rejects);
    }
  });

  it('sends no token when the page was opened without one', async () => {
    const fetch = stubFetch(() => jsonResponse(200, true));
    const { invoke } = await loadShell();
    await invoke('is_first_launch');
    expect(headerOf(fetch.mock.calls[0][1]!, 'Authorization')).toBeNull();
  });
});

describe('the bridge token in browser mode', () => {
  it('moves the token from the address into the tab and sends it with every call', async () => {
    history.replaceState(null, '', '/?x=1#token=s3cr%2Bt');
    const fetch = stubFetch(() => jsonResponse(200, null));
    const { invoke } = await loadShell();

    await invoke('finish_welcome');
    await invoke('finish_welcome');

    expect(location.hash).toBe('');
    expect(location.search).toBe('?x=1');
    expect(sessionStorage.getItem('wendrosil.bridgeToken')).toBe('s3cr+t');
    for (const [, init] of fetch.mock.calls) {
      expect(headerOf(init, 'Authorization')).toBe('Bearer s3cr+t');
    }
  });

  it('keeps the token across a reload of the page', async () => {
    history.replaceState(null, '', '/#token=abc');
    stubFetch(() => jsonResponse(200, null));
    await (await loadShell()).invoke('finish_welcome');

    // The reloaded page has no fragment any more.
    expect(location.hash).toBe('');
    const fetch = stubFetch(() => jsonResponse(200, null));
    await (await loadShell()).invoke('finish_welcome');
    expect(headerOf(fetch.mock.calls[0][1]!, 'Authorization')).toBe('Bearer abc');
  });

  it('prefers a new token in the address over the one the tab kept', async () => {
    sessionStorage.setItem('wendrosil.bridgeToken', 'old');
    history.replaceState(null, '', '/#token=new&view=home');
    const fetch = stubFetch(() => jsonResponse(200, null));
    await (await loadShell()).invoke('finish_welcome');
    expect(headerOf(fetch.mock.calls[0][1]!, 'Authorization')).toBe('Bearer new');
    // Only the token leaves the fragment.
    expect(location.hash).toBe('#view=home');
  });
});

describe('errorText', () => {
  it.each([
    ['a plain text', 'This account is already closed.', 'This account is already closed.'],
    ['an Error', new Error('Enter an amount.'), 'Enter an amount.'],
    ['anything else', 42, '42'],
  ])('reads %s', async (_case, thrown, text) => {
    const { errorText } = await loadShell();
    expect(errorText(thrown)).toBe(text);
  });
});
