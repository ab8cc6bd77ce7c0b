// @vitest-environment node
// The layer check (`npm run check:layers`) run on small made-up front ends:
// one that keeps the layers, and one where each kind of wrong import appears
// once, which must fail naming both files of each.
import { execFile } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { promisify } from 'node:util';
import { afterAll, describe, expect, it } from 'vitest';

const REPO = resolve(__dirname, '../..');
const CRUISER = join(REPO, 'node_modules/dependency-cruiser/bin/dependency-cruise.mjs');
const CONFIG = join(REPO, '.dependency-cruiser.cjs');
const run = promisify(execFile);
const folders: string[] = [];

afterAll(() => folders.forEach((folder) => rmSync(folder, { recursive: true, force: true })));

// Each file exports one constant and imports the given files (paths under src/).
type Fixture = Record<string, string[]>;

function writeFixture(files: Fixture): string {
  const root = mkdtempSync(join(tmpdir(), 'layers-'));
  folders.push(root);
  writeFileSync(join(root, 'tsconfig.json'), JSON.stringify({ compilerOptions: { module: 'ESNext', moduleResolution: 'bundler' } }));
  for (const [file, imports] of Object.entries(files)) {
    const path = join(root, 'src', file);
    mkdirSync(dirname(path), { recursive: true });
    const lines = imports.map((target, i) => `import { value as v${i} } from '${relativeSpec(file, target)}';`);
    const used = imports.map((_, i) => `v${i}`).join(', ');
    writeFileSync(path, `${lines.join('\n')}\nexport const value = [${used}];\n`);
  }
  return root;
}

// The import of `to` as written in `from`, both paths under src/.
function relativeSpec(from: string, to: string): string {
  const up = from.split('/').length - 1;
  return `${up === 0 ? './' : '../'.repeat(up)}${to.replace(/\.tsx?$/, '')}`;
}

async function check(root: string): Promise<{ failed: boolean; output: string }> {
  try {
    const { stdout } = await run(process.execPath, [CRUISER, 'src', '--config', CONFIG, '--output-type', 'err'], { cwd: root });
    return { failed: false, output: stdout };
  } catch (e) {
    const failure = e as { stdout: string; stderr: string };
    return { failed: true, output: failure.stdout + failure.stderr };
  }
}

// A front end that keeps every rule: each layer imports from those below it,
// an area uses another through its index.ts, the app imports the areas, and
// a test imports across layers.
const GOOD: Fixture = {
  'format/index.ts': [],
  'shell/index.ts': [],
  'db/index.ts': ['shell/index.ts'],
  'companyData/index.ts': ['db/index.ts'],
  'ledger/index.ts': ['companyData/index.ts', 'format/index.ts'],
  'secure/index.ts': ['shell/index.ts'],
  'ui/index.ts': ['ledger/index.ts'],
  'output/index.ts': ['ui/index.ts'],
  'sales/index.ts': ['sales/invoices.ts'],
  'sales/invoices.ts': ['ui/index.ts', 'ledger/index.ts'],
  'payroll/index.ts': ['sales/index.ts', 'output/index.ts'],
  'app/registry.ts': ['payroll/index.ts', 'sales/index.ts'],
  'main.ts': ['app/registry.ts'],
  'ledger/ledger.test.ts': ['app/registry.ts'],
};

describe('the layer check', () => {
  it('passes a front end that keeps the layers', async () => {
    const result = await check(writeFixture(GOOD));
    expect(result.output).toContain('no dependency violations found');
    expect(result.failed).toBe(false);
  });

  // Each wrong import, the rule it breaks, and the two files (or area
  // folders) the report must name.
  const WRONG: { what: string; rule: string; from: string; to: string }[] = [
    { what: 'the ledger imports an area', rule: 'domain-imports-below', from: 'src/ledger/index.ts', to: 'src/sales/index.ts' },
    { what: 'ground imports a widget', rule: 'ground-imports-ground', from: 'src/db/index.ts', to: 'src/ui/index.ts' },
    { what: 'company data imports the ledger', rule: 'company-data-imports-below', from: 'src/companyData/index.ts', to: 'src/ledger/index.ts' },
    { what: 'a widget imports the app', rule: 'widgets-import-below', from: 'src/ui/index.ts', to: 'src/app/registry.ts' },
    { what: 'an area imports the app', rule: 'areas-never-import-the-app', from: 'src/payroll/index.ts', to: 'src/app/registry.ts' },
    { what: "an area reaches into another's files", rule: 'area-through-its-index', from: 'src/payroll/index.ts', to: 'src/sales/invoices.ts' },
    { what: 'two files import each other', rule: 'no-circular', from: 'src/format/index.ts', to: 'src/format/dates.ts' },
    { what: 'two areas import each other', rule: 'no-area-circular', from: 'src/budgets', to: 'src/banking' },
  ];
  const BAD: Fixture = {
    ...GOOD,
    'format/index.ts': ['format/dates.ts'],
    'format/dates.ts': ['format/index.ts'],
    'db/index.ts': ['shell/index.ts', 'ui/index.ts'],
    'companyData/index.ts': ['db/index.ts', 'ledger/index.ts'],
    'ledger/index.ts': ['format/index.ts', 'sales/index.ts'],
    'ui/index.ts': ['app/registry.ts'],
    'payroll/index.ts': ['sales/invoices.ts', 'app/registry.ts'],
    'banking/index.ts': ['budgets/index.ts'],
    'budgets/index.ts': ['banking/index.ts'],
  };
  let bad: Promise<{ failed: boolean; output: string }> | null = null;
  const checkBad = () => (bad ??= check(writeFixture(BAD)));

  it.each(WRONG)('fails when $what, naming both', async ({ rule, from, to }) => {
    const { failed, output } = await checkBad();
    expect(failed).toBe(true);
    const reported = output.split('\n  error ').filter((entry) => entry.startsWith(`${rule}: `));
    expect(reported.some((entry) => entry.includes(from) && entry.includes(to)), output).toBe(true);
  });
});
