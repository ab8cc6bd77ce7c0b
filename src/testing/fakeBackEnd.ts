// A stand-in back end for unit tests of the page: answers bridge commands
// from a table of handlers and carries an event stream the test can push
// events into. The real bridge is exercised by the end-to-end tests.
import { vi } from 'vitest';
import { commandOf, jsonResponse, stubFetch } from './fetchStub';

export type CommandHandler = (args: Record<string, unknown>) => unknown;

export interface FakeBackEnd {
  calls: { name: string; args: Record<string, unknown> }[];
  callsOf: (name: string) => Record<string, unknown>[];
  emit: (event: string, payload: unknown) => void;
  handlers: Record<string, CommandHandler>;
}

// A handler answers by returning a value, or fails by throwing the failure
// text. Commands without a handler answer "This isn't available yet.", as
// the real back end does for subsystems that are not built.
export function fakeBackEnd(handlers: Record<string, CommandHandler> = {}): FakeBackEnd {
  const calls: FakeBackEnd['calls'] = [];
  const streams: ReadableStreamDefaultController<Uint8Array>[] = [];
  stubFetch(async (url, init) => {
    const name = commandOf(url);
    if (name === 'events') {
      const body = new ReadableStream<Uint8Array>({ start: (c) => void streams.push(c) });
      return new Response(body, { status: 200, headers: { 'Content-Type': 'text/event-stream' } });
    }
    // A file's bytes sent as the call's body are recorded as { fileBytes }.
    const args =
      init.body instanceof ArrayBuffer
        ? { fileBytes: Array.from(new Uint8Array(init.body)) }
        : init.body
          ? (JSON.parse(String(init.body)) as Record<string, unknown>)
          : {};
    calls.push({ name, args });
    const handler = fake.handlers[name];
    if (!handler) return jsonResponse(400, "This isn't available yet.");
    try {
      return jsonResponse(200, await handler(args));
    } catch (e) {
      return jsonResponse(400, String(e));
    }
  });
  const fake: FakeBackEnd = {
    calls,
    handlers,
    callsOf: (name) => calls.filter((call) => call.name === name).map((call) => call.args),
    emit: (event, payload) => {
      const bytes = new TextEncoder().encode(`event: ${event}\ndata: ${JSON.stringify(payload)}\n\n`);
      for (const stream of streams) stream.enqueue(bytes);
    },
  };
  return fake;
}

export const TEST_COMPANY = {
  url: 'sqlite:/books/Acme.wendrosil',
  path: '/books/Acme.wendrosil',
  name: 'Acme',
  read_only: false,
  backup_path: null,
  in_use_by: null,
  view_only: false,
};

// Lets pending promise callbacks and stream reads run.
export async function settle(rounds = 5): Promise<void> {
  for (let i = 0; i < rounds; i++) await vi.waitFor(() => Promise.resolve());
}
