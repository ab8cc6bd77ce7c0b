import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { accountServerProcess } from './accountServerProcess';
import { startApp, type RunningApp } from './harness';

// A test's own requests to the program and to the account server, sent after
// the test's worker was held up (a login key worked out in JavaScript takes
// seconds on a busy machine). Both close a connection left idle for five
// seconds; a request the worker then sent on a connection it had kept open
// from before was lost ("socket hang up", "other side closed").
const HELD_PAST_IDLE_CLOSE_MS = 6_500;

// Holds the worker's event loop without using the processor, as a long
// computation would hold it.
function holdWorker(ms: number): void {
  Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);
}

describe("the tests' requests after their worker was held up past the idle close", () => {
  const server = accountServerProcess();
  let app: RunningApp;
  beforeAll(async () => {
    app = await startApp();
  });
  afterAll(() => app?.stop());

  const sends: [string, () => Promise<number>][] = [
    ['the account server', async () => (await server.request('POST', '/api/auth/login', { email: 'nobody@example.com', password: 'x' })).status],
    ["the program's bridge", async () => (await app.call('current_company')).status],
  ];

  test.each(sends)('%s still answers', async (_, send) => {
    const first = await send();
    holdWorker(HELD_PAST_IDLE_CLOSE_MS);
    expect(await send()).toBe(first);
  });
});
