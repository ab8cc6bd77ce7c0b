import { defineConfig } from 'vitest/config';

// Benchmarks that drive the real application (`wendrosil --serve`) and print
// figures; they run on demand (make bench), never by make test.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['bench/**/*.run.ts'],
    testTimeout: 3_600_000,
    hookTimeout: 600_000,
    fileParallelism: false,
  },
});
