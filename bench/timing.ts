// What the front-end benchmarks share: a bridge call that must succeed, a
// recursive series for writing many rows in one statement, the same work run
// bare on the company file through the SQLite C API, and the median of a few
// timed runs printed beside that baseline with their ratio.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { vi } from 'vitest';
import { resetDatabaseForTests } from '../src/db/database';
import { homeEnv, repoRoot, type RunningApp } from '../tests/e2e/harness';

export const series = (n: number) => `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ${n - 1})`;

export function caller(app: RunningApp) {
  return async (name: string, args: unknown = {}) => {
    const answer = await app.call(name, args);
    if (answer.status !== 200) throw new Error(`${name}: ${JSON.stringify(answer.body)}`);
    return answer.body;
  };
}

export function median(times: number[]): number {
  const sorted = [...times].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

export interface Statement {
  sql: string;
  params?: unknown[];
}

// One entry for wendrosil_bench_sql: a read, or a write with the statements
// that first put its rows back as they were.
export type BareEntry = { name: string; sql: string; params: unknown[] } | { name: string; undo: Statement[]; write: Statement[] };

// Runs the entries bare on the company file with the program's own SQLite
// (wendrosil_bench_sql): the running application's home, so a protected
// file is opened with the same key, and its page cache size. Answers each
// entry's median ms.
export function bareRuns(app: RunningApp, companyPath: string, entries: BareEntry[], runs: number): number[] {
  const folder = mkdtempSync(join(tmpdir(), 'wendrosil-bench-sql-'));
  const file = join(folder, 'queries.json');
  writeFileSync(file, JSON.stringify(entries));
  const run = spawnSync(join(repoRoot, process.env.WENDROSIL_BUILD ?? 'build', 'wendrosil_bench_sql'), [companyPath, file, String(runs)], {
    encoding: 'utf8',
    env: homeEnv(app.home),
    maxBuffer: 64 * 1024 * 1024,
  });
  rmSync(folder, { recursive: true, force: true });
  if (run.status !== 0) throw new Error(`wendrosil_bench_sql: ${run.stderr}`);
  return run.stdout
    .trim()
    .split('\n')
    .map((line) => (JSON.parse(line) as { ms: number }).ms);
}

// A timer of reads bare on the file, printed as their own line.
export function bareReader(app: RunningApp, companyPath: string, runs: number) {
  return (label: string, sql: string, params: unknown[] = []): number => {
    const [ms] = bareRuns(app, companyPath, [{ name: label, sql, params }], runs);
    printFigure(label, ms);
    return ms;
  };
}

export interface Floor {
  label: string;
  ms: number;
}

// The SQL a page function sends over the bridge in one run, caught on its
// way out (the page must already point at the app).
export async function pageSql(run: () => unknown): Promise<{ sql: string; params: unknown[] }[]> {
  const sent: { sql: string; params: unknown[] }[] = [];
  const onward = globalThis.fetch;
  vi.stubGlobal('fetch', (input: RequestInfo | URL, init?: RequestInit) => {
    if (String(input).includes(`/ipc/${encodeURIComponent('plugin:sql|select')}`) && typeof init?.body === 'string') {
      const { query, values } = JSON.parse(init.body) as { query: string; values?: unknown[] };
      sent.push({ sql: query, params: values ?? [] });
    }
    return onward(input, init);
  });
  try {
    resetDatabaseForTests();
    await run();
  } finally {
    vi.stubGlobal('fetch', onward);
  }
  return sent;
}

// The page's own queries of one run, each run bare on the file: the summed
// medians, printed as their own line. The same SQL without the bridge, the
// JSON and the page's work on the rows.
export async function barePage(app: RunningApp, companyPath: string, label: string, run: () => unknown, runs: number): Promise<number> {
  const queries = await pageSql(run);
  const ms = bareRuns(app, companyPath, queries.map((q, i) => ({ name: String(i), ...q })), runs).reduce((a, b) => a + b, 0);
  printFigure(`${label} (${queries.length} ${queries.length === 1 ? 'query' : 'queries'})`, ms);
  return ms;
}

export function printFigure(label: string, ms: number, ...floors: Floor[]): void {
  const beside = floors.map((floor) => `   ${(ms / floor.ms).toFixed(2).padStart(6)}x of ${floor.label} ${floor.ms.toFixed(1)} ms`).join(',');
  console.log(`${label.padEnd(52)} ${ms.toFixed(1).padStart(8)} ms${beside}`);
}

// Each run starts with a fresh database handle, as a page load would.
export async function timed(label: string, run: () => unknown, runs: number, ...floors: (Floor | undefined)[]): Promise<number> {
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    resetDatabaseForTests();
    const start = performance.now();
    await run();
    times.push(performance.now() - start);
  }
  const ms = median(times);
  printFigure(label, ms, ...floors.filter((floor): floor is Floor => floor !== undefined));
  return ms;
}

// A timer of page functions, each printed beside its own SQL run bare (and
// any other baselines given).
export function besidePageSql(app: RunningApp, companyPath: string, runs: number) {
  return async (label: string, run: () => unknown, ...floors: Floor[]): Promise<number> => {
    const own = await barePage(app, companyPath, `bare: the page's own SQL, ${label}`, run, runs);
    return timed(label, run, runs, { label: 'its SQL bare', ms: own }, ...floors);
  };
}
