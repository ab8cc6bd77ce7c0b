import { defineConfig } from 'vitest/config';

// The front end's payroll reads timed against `wendrosil --serve`; run on
// demand (make bench), never by make test.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['bench/**/*.run.ts'],
    testTimeout: 900_000,
  },
});
