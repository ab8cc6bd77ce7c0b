import { defineConfig } from 'vitest/config';

// Benchmarks that drive the real application print figures; they run on
// demand (make bench), never as part of the tests.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['bench/**/*.figures.ts'],
    testTimeout: 3_600_000,
    hookTimeout: 600_000,
    fileParallelism: false,
  },
});
