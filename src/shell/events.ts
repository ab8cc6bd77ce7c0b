// Events from the back end to the page ("company-switched", "sync-status",
// ...). The page only listens; it never emits.
//
// Desktop mode: the window calls window.__wendrosilEvent(name, payload).
// Browser mode: one shared GET /ipc/events stream of server-sent events,
// opened on the first listen. It is read with fetch rather than EventSource
// because it must carry the bridge token header, and it reconnects shortly
// after a drop for as long as the page lives.

import { bridgeHeaders } from './invoke';
import { shellMode } from './mode';
import { SseParser } from './sse';

export type EventHandler<T = unknown> = (payload: T) => void;
export type UnlistenFn = () => void;

declare global {
  interface Window {
    __wendrosilEvent?: (name: string, payload: unknown) => void;
  }
}

export const RECONNECT_DELAY_MS = 1000;

// Each listen gets its own entry, so the same handler listened twice is
// called twice and unlistened once per listen, as callers expect.
interface Listener {
  handler: EventHandler;
}

const listeners = new Map<string, Set<Listener>>();
let source: EventFeed | null = null;

export async function listen<T = unknown>(name: string, handler: EventHandler<T>): Promise<UnlistenFn> {
  const listener: Listener = { handler: handler as EventHandler };
  let set = listeners.get(name);
  if (!set) {
    set = new Set();
    listeners.set(name, set);
  }
  set.add(listener);
  source ??= shellMode() === 'desktop' ? new DesktopEvents() : new BrowserEventStream();
  await source.ready;
  return () => {
    const current = listeners.get(name);
    if (!current) return;
    current.delete(listener);
    if (current.size === 0) listeners.delete(name);
  };
}

// Hands one event to everyone listening for its name. A failing handler is
// reported on the console and does not keep the event from the others.
function deliver(name: string, payload: unknown): void {
  const set = listeners.get(name);
  if (!set) return;
  for (const listener of [...set]) {
    try {
      listener.handler(payload);
    } catch (e) {
      console.error(`A handler of the event ${name} failed:`, e);
    }
  }
}

// Closes the event source and forgets every listener: the next listen starts
// afresh. For tests, and for a page that is going away.
export function closeEvents(): void {
  source?.close();
  source = null;
  listeners.clear();
}

interface EventFeed {
  // Settles once events can arrive (or the first attempt to connect failed),
  // so that a listen that has resolved does not miss the next event.
  readonly ready: Promise<void>;
  close(): void;
}

class DesktopEvents implements EventFeed {
  readonly ready = Promise.resolve();

  constructor() {
    window.__wendrosilEvent = deliver;
  }

  close(): void {
    if (window.__wendrosilEvent === deliver) delete window.__wendrosilEvent;
  }
}

class BrowserEventStream implements EventFeed {
  readonly ready: Promise<void>;
  private markReady!: () => void;
  private readonly stopper = new AbortController();
  private readonly parser = new SseParser();

  constructor() {
    this.ready = new Promise((resolve) => {
      this.markReady = resolve;
    });
    void this.run();
  }

  close(): void {
    this.stopper.abort();
  }

  private get closed(): boolean {
    return this.stopper.signal.aborted;
  }

  private async run(): Promise<void> {
    while (!this.closed) {
      try {
        await this.connectOnce();
      } catch (e) {
        if (!this.closed) console.warn('The event stream dropped:', e);
      }
      this.markReady();
      if (this.closed) break;
      await pause(RECONNECT_DELAY_MS, this.stopper.signal);
    }
  }

  private async connectOnce(): Promise<void> {
    const response = await fetch('/ipc/events', {
      headers: bridgeHeaders({ Accept: 'text/event-stream' }),
      cache: 'no-store',
      signal: this.stopper.signal,
    });
    this.markReady();
    if (!response.ok || !response.body) {
      await response.body?.cancel();
      console.warn(`The event stream was refused with status ${response.status}.`);
      return;
    }
    await this.readEvents(response.body);
  }

  private async readEvents(body: ReadableStream<Uint8Array>): Promise<void> {
    const reader = body.getReader();
    const decoder = new TextDecoder();
    this.parser.reset();
    for (;;) {
      const { done, value } = await reader.read();
      if (done) return;
      for (const event of this.parser.push(decoder.decode(value, { stream: true }))) {
        this.deliverData(event.name, event.data);
      }
    }
  }

  private deliverData(name: string, data: string): void {
    let payload: unknown;
    try {
      payload = JSON.parse(data);
    } catch {
      console.warn(`The event ${name} came with a payload that isn't JSON; it was skipped.`);
      return;
    }
    deliver(name, payload);
  }
}

function pause(ms: number, signal: AbortSignal): Promise<void> {
  return new Promise((resolve) => {
    if (signal.aborted) return resolve();
    const timer = setTimeout(done, ms);
    signal.addEventListener('abort', done, { once: true });
    function done() {
      clearTimeout(timer);
      signal.removeEventListener('abort', done);
      resolve();
    }
  });
}
