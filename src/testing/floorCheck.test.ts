// @vitest-environment node
// The back end's floors check (`npm run check:floors`) run on small made-up
// source trees with rules of their own: one that keeps the floors passes; a
// planted upward include, a circle between two domain modules, a module on no
// floor, production code including test code and a stale tolerated knot each
// fail, naming the files concerned.
import { execFile } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { promisify } from 'node:util';
import { afterAll, describe, expect, it } from 'vitest';

const REPO = resolve(__dirname, '../..');
const CHECK = join(REPO, 'scripts/check-floors.mjs');
const run = promisify(execFile);
const folders: string[] = [];

afterAll(() => folders.forEach((folder) => rmSync(folder, { recursive: true, force: true })));

const FLOORS = [
  { name: 'ground', modules: ['lib'] },
  { name: 'storage and system', modules: ['db'] },
  { name: 'state', modules: ['app_state'] },
  { name: 'domain', modules: ['company', 'ledger', 'attachments'] },
  { name: 'top', modules: ['app'] },
];

// Each file (a path below native/src) includes the given headers.
type Tree = Record<string, string[]>;
type Knot = { from: string; to: string; why: string };

function writeTree(files: Tree, tolerated: Knot[] = []): { src: string; rules: string } {
  const root = mkdtempSync(join(tmpdir(), 'floors-'));
  folders.push(root);
  const src = join(root, 'src');
  for (const [file, includes] of Object.entries(files)) {
    const path = join(src, file);
    mkdirSync(dirname(path), { recursive: true });
    writeFileSync(path, `${includes.map((header) => `#include "${header}"`).join('\n')}\n`);
  }
  const rules = join(root, 'floors.cjs');
  const exempt = ['_test\\.cpp$', '_fuzz\\.cpp$', '^testing/'];
  writeFileSync(rules, `module.exports = ${JSON.stringify({ floors: FLOORS, program: '(main.cpp)', tolerated, exempt })};\n`);
  return { src, rules };
}

async function check(tree: { src: string; rules: string }): Promise<{ failed: boolean; output: string }> {
  try {
    const { stdout } = await run(process.execPath, [CHECK, '--src', tree.src, '--rules', tree.rules]);
    return { failed: false, output: stdout };
  } catch (e) {
    const failure = e as { stdout: string; stderr: string };
    return { failed: true, output: failure.stdout + failure.stderr };
  }
}

// Every kind of include the rules allow: within a module, down the floors,
// to a module listed earlier on the same floor, main.cpp to the top, and a
// test and a test helper across floors.
const GOOD: Tree = {
  'lib/result.hpp': [],
  'lib/text.cpp': ['lib/result.hpp'],
  'db/pool.hpp': ['lib/result.hpp'],
  'app_state/app_state.hpp': ['db/pool.hpp', 'lib/result.hpp'],
  'company/open.cpp': ['app_state/app_state.hpp', 'db/pool.hpp'],
  'ledger/store.cpp': ['company/open.hpp', 'app_state/app_state.hpp'],
  'attachments/folder.cpp': ['ledger/store.hpp', 'company/open.hpp'],
  'app/command_table.cpp': ['attachments/folder.hpp', 'ledger/store.hpp'],
  'main.cpp': ['app/run.hpp'],
  'db/pool_test.cpp': ['app/command_table.hpp'],
  'lib/args_fuzz.cpp': ['app/dispatch.hpp'],
  'testing/test_app.hpp': ['app/command_table.hpp'],
};

describe('the floors check', () => {
  it('passes a tree that keeps the floors', async () => {
    const result = await check(writeTree(GOOD));
    expect(result.output).toContain('Floors kept');
    expect(result.failed).toBe(false);
  });

  it.each([
    {
      what: 'a storage module includes the state',
      tree: { ...GOOD, 'db/pool.cpp': ['db/pool.hpp', 'app_state/app_state.hpp'] },
      report: 'db (storage and system) includes app_state, on the higher floor state',
      files: ['native/src/db/pool.cpp includes "app_state/app_state.hpp"'],
    },
    {
      what: 'a domain module includes the top',
      tree: { ...GOOD, 'ledger/commands.cpp': ['app/dispatch.hpp'] },
      report: 'ledger (domain) includes app, on the higher floor top',
      files: ['native/src/ledger/commands.cpp includes "app/dispatch.hpp"'],
    },
    {
      what: 'two domain modules include each other',
      tree: { ...GOOD, 'company/close.cpp': ['ledger/store.hpp'] },
      report: 'Include circle between the modules company, ledger',
      files: [
        'native/src/company/close.cpp includes "ledger/store.hpp"',
        'native/src/ledger/store.cpp includes "company/open.hpp"',
      ],
    },
    {
      what: 'a module includes one listed after it on its floor',
      tree: { ...GOOD, 'company/attached.cpp': ['attachments/folder.hpp'] },
      report: 'company includes attachments, listed after it on the domain floor',
      files: ['native/src/company/attached.cpp includes "attachments/folder.hpp"'],
    },
    {
      what: 'production code includes a test helper',
      tree: { ...GOOD, 'ledger/books.hpp': ['testing/test_app.hpp'] },
      report: 'ledger includes the test code of testing/',
      files: ['native/src/ledger/books.hpp includes "testing/test_app.hpp"'],
    },
  ])('fails when $what, naming the files', async ({ tree, report, files }) => {
    const { failed, output } = await check(writeTree(tree));
    expect(failed).toBe(true);
    expect(output).toContain(report);
    for (const line of files) expect(output).toContain(line);
  });

  it('fails on a module folder no floor lists', async () => {
    const { failed, output } = await check(writeTree({ ...GOOD, 'payroll/run.cpp': ['ledger/store.hpp'] }));
    expect(failed).toBe(true);
    expect(output).toContain('native/src/payroll/ is on no floor');
  });

  it('passes a tolerated knot while it exists and fails once it is gone', async () => {
    const knot = { from: 'db', to: 'company', why: 'made up' };
    const knotted = { ...GOOD, 'db/fence.cpp': ['company/open.hpp'] };
    const kept = await check(writeTree(knotted, [knot]));
    expect(kept.failed, kept.output).toBe(false);
    const stale = await check(writeTree(GOOD, [knot]));
    expect(stale.failed).toBe(true);
    expect(stale.output).toContain('The tolerated knot db -> company no longer exists');
  });
});
