// Bundles one of the page's modules from source as a script that sets
// window[name], for tests that run the page's own code against the real
// back end.
import { join } from 'node:path';
import { build } from 'vite';
import { repoRoot } from './harness';

export async function bundleModule(entry: string, name: string): Promise<string> {
  const result = await build({
    configFile: false,
    logLevel: 'silent',
    root: repoRoot,
    define: { 'process.env.NODE_ENV': '"production"' },
    // Components too: their JSX in the production form React's bundle has.
    oxc: { jsx: { runtime: 'automatic', development: false } },
    build: { write: false, minify: false, lib: { entry: join(repoRoot, entry), formats: ['iife'], name } },
  });
  const output = (Array.isArray(result) ? result[0] : result) as { output: { type: string; code?: string }[] };
  const chunk = output.output.find((part) => part.type === 'chunk');
  if (!chunk?.code) throw new Error(`bundling ${entry} gave no code`);
  return chunk.code;
}
