import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { headerOf, jsonResponse, stubFetch } from '../testing/fetchStub';

// A stand-in for the back end's event stream: the test pushes bytes into it
// and ends it when it wants the connection to drop.
function fakeEventStream() {
  let controller!: ReadableStreamDefaultController<Uint8Array>;
  const body = new ReadableStream<Uint8Array>({
    start(c) {
      controller = c;
    },
  });
  return {
    response: new Response(body, { status: 200, headers: { 'Content-Type': 'text/event-stream' } }),
    send(bytes: Uint8Array | string) {
      controller.enqueue(typeof bytes === 'string' ? new TextEncoder().encode(bytes) : bytes);
    },
    drop() {
      controller.close();
    },
  };
}

type Shell = typeof import('./events');
let events: Shell;

async function loadEvents(): Promise<Shell> {
  vi.resetModules();
  events = await import('./events');
  return events;
}

beforeEach(() => {
  sessionStorage.clear();
  history.replaceState(null, '', '/#token=t0k');
});

afterEach(() => {
  events?.closeEvents();
  vi.useRealTimers();
});

describe('listen in browser mode, against a stubbed event stream', () => {
  it('shares one stream between listeners and hands each event to its own listeners', async () => {
    const stream = fakeEventStream();
    const fetch = stubFetch(() => stream.response);
    const { listen } = await loadEvents();
    const first = vi.fn();
    const second = vi.fn();
    const other = vi.fn();

    await listen('name-filled', first);
    const unlistenSecond = await listen('name-filled', second);
    await listen('sync-status', other);

    // "Zoë" is cut inside its two-byte letter, and the event inside its lines.
    const bytes = new TextEncoder().encode('event: name-filled\ndata: "Zoë"\n\n');
    const cut = bytes.indexOf(0xc3) + 1;
    stream.send(bytes.slice(0, cut));
    stream.send(bytes.slice(cut));
    await vi.waitFor(() => expect(second).toHaveBeenCalled());
    expect(first).toHaveBeenCalledWith('Zoë');
    expect(second).toHaveBeenCalledWith('Zoë');
    expect(other).not.toHaveBeenCalled();

    unlistenSecond();
    stream.send('event: name-filled\ndata: "Pat"\n\nevent: sync-status\ndata: {"state":"idle"}\n\n');
    await vi.waitFor(() => expect(other).toHaveBeenCalledWith({ state: 'idle' }));
    expect(first).toHaveBeenLastCalledWith('Pat');
    expect(second).toHaveBeenCalledTimes(1);

    expect(fetch).toHaveBeenCalledTimes(1);
    const [url, init] = fetch.mock.calls[0];
    expect(url).toBe('/ipc/events');
    expect(init.method ?? 'GET').toBe('GET');
    expect(headerOf(init, 'Authorization')).toBe('Bearer t0k');
  });

  it('calls a handler listened twice twice, and keeps going when one handler fails', async () => {
    const stream = fakeEventStream();
    stubFetch(() => stream.response);
    const { listen } = await loadEvents();
    const failing = vi.fn(() => {
      throw new Error('boom');
    });
    const handler = vi.fn();
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});

    await listen('company-switched', failing);
    await listen('company-switched', handler);
    const unlistenOnce = await listen('company-switched', handler);
    stream.send('event: company-switched\ndata: null\n\n');
    await vi.waitFor(() => expect(handler).toHaveBeenCalledTimes(2));

    unlistenOnce();
    unlistenOnce();
    stream.send('event: company-switched\ndata: null\n\n');
    await vi.waitFor(() => expect(handler).toHaveBeenCalledTimes(3));
    expect(consoleError).toHaveBeenCalled();
  });

  it('skips an event whose payload is not JSON', async () => {
    const stream = fakeEventStream();
    stubFetch(() => stream.response);
    const { listen } = await loadEvents();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const handler = vi.fn();
    await listen('sync-status', handler);

    stream.send('event: sync-status\ndata: {broken\n\nevent: sync-status\ndata: 2\n\n');
    await vi.waitFor(() => expect(handler).toHaveBeenCalled());
    expect(handler.mock.calls).toEqual([[2]]);
  });

  it('reconnects shortly after the stream drops or is refused', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const first = fakeEventStream();
    const third = fakeEventStream();
    const answers = [first.response, jsonResponse(401, 'This page is not allowed to call the back end.'), third.response];
    const fetch = stubFetch(() => answers.shift()!);
    const { listen, RECONNECT_DELAY_MS } = await loadEvents();
    const handler = vi.fn();
    await listen('sync-status', handler);

    // Half an event, then the connection drops: the half is forgotten.
    first.send('event: sync-status\ndata: "lost"\n');
    first.drop();
    await vi.advanceTimersByTimeAsync(RECONNECT_DELAY_MS - 10);
    expect(fetch).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(10);
    expect(fetch).toHaveBeenCalledTimes(2);

    await vi.advanceTimersByTimeAsync(RECONNECT_DELAY_MS);
    expect(fetch).toHaveBeenCalledTimes(3);
    third.send('\nevent: sync-status\ndata: "after"\n\n');
    await vi.waitFor(() => expect(handler).toHaveBeenCalled());
    expect(handler.mock.calls).toEqual([['after']]);
  });

  it('lets listen settle when the back end cannot be reached at all', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    stubFetch(() => Promise.reject(new TypeError('Failed to fetch')));
    const { listen } = await loadEvents();
    const unlisten = await listen('sync-status', () => {});
    expect(typeof unlisten).toBe('function');
  });
});
