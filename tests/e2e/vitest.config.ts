import { availableParallelism } from 'node:os';
import { defineConfig } from 'vitest/config';
import { MISSING_BUS } from './sessionBus';

// Browser end-to-end tests: each file starts its own `wendrosil --serve` with a
// fresh home folder and drives Debian's Chromium against it.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['tests/e2e/**/*.e2e.test.ts'],
    testTimeout: 90_000,
    hookTimeout: 90_000,
    // The session bus of whoever runs the tests may carry their own keyring:
    // the program started by a test never reaches it, unless the test gives
    // it a keyring of its own (keyringBus.ts).
    env: { DBUS_SESSION_BUS_ADDRESS: MISSING_BUS },
    // A page's figures can take seconds to come on a busy two-core machine;
    // expect.poll's own default gives up after one.
    expect: { poll: { timeout: 15_000 } },
    fileParallelism: true,
    // The files spend most of their time waiting on Chromium and the back end:
    // at least two at once, even on a two-core machine (the default would be one).
    maxWorkers: Math.max(2, availableParallelism() - 1),
  },
});
