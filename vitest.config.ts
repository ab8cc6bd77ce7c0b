import { availableParallelism } from 'node:os';
import { defineConfig, mergeConfig } from 'vitest/config';
import viteConfig from './vite.config.ts';

// Unit and component tests run in jsdom beside the code they test; the
// browser end-to-end tests under tests/e2e have a configuration of their own.
export default mergeConfig(
  viteConfig,
  defineConfig({
    test: {
      environment: 'jsdom',
      include: ['src/**/*.test.ts', 'src/**/*.test.tsx'],
      exclude: ['tests/e2e/**', 'node_modules/**', 'dist/**'],
      setupFiles: ['src/testing/setup.ts'],
      restoreMocks: true,
      unstubGlobals: true,
      // Vitest's default leaves one core to its main process, which idles:
      // on a two-core machine that would run one file at a time.
      maxWorkers: Math.max(2, availableParallelism() - 1),
      // Room for a loaded CI machine; a passing test still ends at once.
      testTimeout: 20_000,
    },
  }),
);
