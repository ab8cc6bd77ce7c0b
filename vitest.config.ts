import { readFileSync, readdirSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig, mergeConfig } from 'vitest/config';
import viteConfig from './vite.config.ts';

// Unit and component tests run in jsdom beside the code they test; the
// browser end-to-end tests under tests/e2e have a configuration of their own.
//
// Setting up jsdom and loading the modules again for every file took most of
// the suite's time, so most files run in the "shared" project: a worker keeps
// its page and its loaded modules from one file to the next (isolate: false).
// After every file, src/testing/sharedState.ts puts back the page, the address,
// the storage, the timers, the stubbed globals and the event stream as a fresh
// worker has them.
//
// The rule for the "isolated" project (a fresh page and fresh modules for each
// file): a test file that changes what importing a module gives, that is, one
// that calls vi.mock, vi.doMock, vi.unmock, vi.doUnmock or vi.resetModules.
// In a shared worker a mock would stay in place for the files after it, which
// import the real module. The files are found by that rule here, so a new file
// that mocks a module needs no entry; keep those calls in the test file itself,
// not in a helper it imports. A test that needs a module's state fresh (a token
// taken once per page, say) calls vi.resetModules and imports the module again.

const SOURCE_FILES = /\.tsx?$/;
const TEST_FILES = /\.test\.tsx?$/;
const REPLACES_MODULES = /\bvi\s*\.\s*(?:mock|doMock|unmock|doUnmock|resetModules)\b/;

const ROOT = fileURLToPath(new URL('.', import.meta.url));

// The test files under `folder` that call one of the functions above, as paths
// relative to this file. A helper that called one would replace the module for
// every shared file importing it, so finding one stops the run instead.
function filesThatReplaceModules(folder: string): string[] {
  const files = readdirSync(join(ROOT, folder), { recursive: true, encoding: 'utf8' });
  const found = files
    .filter((file) => SOURCE_FILES.test(file))
    .map((file) => `${folder}/${file.replaceAll('\\', '/')}`)
    .filter((path) => REPLACES_MODULES.test(readFileSync(join(ROOT, path), 'utf8')));
  const helpers = found.filter((path) => !TEST_FILES.test(path));
  if (helpers.length > 0) {
    throw new Error(`${helpers.join(', ')} mocks or reloads modules outside a test file; move that call into the test files that need it.`);
  }
  return found.sort();
}

const isolatedFiles = filesThatReplaceModules('src');

export default mergeConfig(
  viteConfig,
  defineConfig({
    test: {
      // Both projects below take these settings and add their own.
      environment: 'jsdom',
      exclude: ['tests/e2e/**', 'node_modules/**', 'dist/**'],
      setupFiles: ['src/testing/setup.ts'],
      restoreMocks: true,
      unstubGlobals: true,
      // Vitest's default leaves one core to its main process, which idles:
      // on a two-core machine that would run one file at a time.
      maxWorkers: Math.max(2, availableParallelism() - 1),
      // Room for a loaded CI machine; a passing test still ends at once.
      testTimeout: 20_000,
      projects: [
        { extends: true, test: { name: 'isolated', include: isolatedFiles, isolate: true } },
        {
          extends: true,
          test: {
            name: 'shared',
            include: ['src/**/*.test.ts', 'src/**/*.test.tsx'],
            exclude: isolatedFiles,
            isolate: false,
          },
        },
      ],
    },
  }),
);
