import { defineConfig } from 'vitest/config';

// Browser end-to-end tests: each file starts its own `wendrosil --serve` with a
// fresh home folder and drives Debian's Chromium against it.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['tests/e2e/**/*.e2e.test.ts'],
    testTimeout: 90_000,
    hookTimeout: 90_000,
    fileParallelism: true,
  },
});
