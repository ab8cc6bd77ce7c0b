// Figures for the ledger screens on big books, printed side by side: a
// company of 100,000 transactions with a bank account of about 100,000 lines
// and one of 10,000. For each account: opening its register (the count, the
// sums and the first page with its balances and cleared marks), the next and
// the last page, a search, two filters and the cash basis, each through the
// page's own queries over the bridge beside the same SQL run bare on the file,
// and beside reading every line of the account; then the growth from 10,000
// to 100,000 lines, the journal's first and last page of all transactions,
// and in Chromium the time to the register's first rows and the rows in the
// page. Prints figures only.
//   npx vitest run --config bench/vitest.config.ts
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, test } from 'vitest';
import { journalCountSql, journalPageSql, type QuerySql } from '../src/ledger/transactions';
import { REGISTER_ROW_COLUMNS, registerRowsSql } from '../src/reports/reportData';
import { DEFAULT_REGISTER_FILTER, type RegisterFilter } from '../src/register/registerModel';
import {
  REGISTER_PAGE_SIZE,
  registerClearedSql,
  registerPageSql,
  registerSummarySql,
  type RegisterCursor,
  type RegisterKey,
  type RegisterScope,
} from '../src/register/registerQueries';
import { launchBrowser, openPage, repoRoot, startApp, type RunningApp } from '../tests/e2e/harness';

const TRANSACTIONS = 100_000;
const BIG = 900_001;
const SMALL = 900_002;
const RECEIVABLE = 3;
const SALES = 11;
const RUNS = 5;

let app: RunningApp;
let db = '';
let companyPath = '';

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The loopback server closes a connection after a few requests; a request
// that meets a closing connection is sent again once.
async function call(name: string, args: unknown): Promise<unknown> {
  const answer = await app.call(name, args).catch(() => app.call(name, args));
  if (answer.status !== 200) throw new Error(`${name}: ${JSON.stringify(answer.body)}`);
  return answer.body;
}

const select = (q: QuerySql) => call('plugin:sql|select', { db, query: q.sql, values: q.params }) as Promise<Record<string, unknown>[]>;

// The queries of one screen action, each timed over the bridge (median of
// the runs); answers the summed time and the rows of the last run.
async function overBridge(queries: QuerySql[]): Promise<{ ms: number; rows: number[]; answers: Record<string, unknown>[][] }> {
  const times: number[] = [];
  let answers: Record<string, unknown>[][] = [];
  for (let i = 0; i < RUNS; i++) {
    const start = performance.now();
    answers = [];
    for (const query of queries) answers.push(await select(query));
    times.push(performance.now() - start);
  }
  return { ms: median(times), rows: answers.map((a) => a.length), answers };
}

// The same SQL bare on the file, with the program's own SQLite.
function bare(queries: QuerySql[]): number {
  const folder = mkdtempSync(join(tmpdir(), 'wendrosil-bench-sql-'));
  const file = join(folder, 'queries.json');
  writeFileSync(file, JSON.stringify(queries.map((q, i) => ({ name: String(i), sql: q.sql, params: q.params }))));
  const run = spawnSync(join(repoRoot, process.env.WENDROSIL_BUILD ?? 'build', 'wendrosil_bench_sql'), [companyPath, file, String(RUNS)], {
    encoding: 'utf8',
  });
  rmSync(folder, { recursive: true, force: true });
  if (run.status !== 0) throw new Error(`wendrosil_bench_sql: ${run.stderr}`);
  return run.stdout
    .trim()
    .split('\n')
    .map((line) => (JSON.parse(line) as { ms: number }).ms)
    .reduce((a, b) => a + b, 0);
}

const fmt = (ms: number) => ms.toFixed(1).padStart(9);
const lines: string[] = [];
function row(label: string, bridge: { ms: number; rows: number[] }, bareMs: number) {
  lines.push(`${label.padEnd(44)}${fmt(bridge.ms)} ms${fmt(bareMs)} ms ${(bridge.ms / bareMs).toFixed(2).padStart(7)}x   rows ${bridge.rows.join('+')}`);
}

async function seed(): Promise<void> {
  const writes = [
    { sql: "INSERT INTO accounts (id, code, name, type, subtype, detail) VALUES ($1, '1000', 'Big checking', 'asset', 'bank', 'checking')", params: [BIG] },
    { sql: "INSERT INTO accounts (id, code, name, type, subtype, detail) VALUES ($1, '1010', 'Small savings', 'asset', 'bank', 'savings')", params: [SMALL] },
    { sql: "INSERT INTO payees (id, name, is_customer) VALUES (900003, 'Ann Lee', 1)" },
    {
      sql: `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ${TRANSACTIONS - 1})
            INSERT INTO transactions (id, kind, date, reference, memo, payee_id)
            SELECT 10000000 + i,
                   CASE WHEN i % 100 = 1 THEN 'invoice' WHEN i % 100 = 2 THEN 'payment' WHEN i % 10 = 0 THEN 'transfer' ELSE 'deposit' END,
                   date('2015-01-01', '+' || (i / 30) || ' days'),
                   CASE WHEN i % 100 = 1 THEN 'INV' || i ELSE 'D' || i END,
                   'Takings ' || i,
                   CASE WHEN i % 100 IN (1, 2) THEN 900003 END
              FROM n`,
    },
    {
      sql: `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ${TRANSACTIONS - 1})
            INSERT INTO splits (id, transaction_id, account_id, amount)
            SELECT 20000000 + 2 * i, 10000000 + i,
                   CASE WHEN i % 100 = 1 THEN ${RECEIVABLE} ELSE ${BIG} END,
                   CASE WHEN i % 10 = 0 AND i % 100 NOT IN (1, 2) THEN -(100 + i % 5000) ELSE 100 + i % 5000 END
              FROM n`,
    },
    {
      sql: `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ${TRANSACTIONS - 1})
            INSERT INTO splits (id, transaction_id, account_id, amount)
            SELECT 20000000 + 2 * i + 1, 10000000 + i,
                   CASE WHEN i % 100 = 2 THEN ${RECEIVABLE} WHEN i % 10 = 0 THEN ${SMALL} ELSE ${SALES} END,
                   CASE WHEN i % 10 = 0 AND i % 100 NOT IN (1, 2) THEN 100 + i % 5000 ELSE -(100 + i % 5000) END
              FROM n`,
    },
    {
      sql: `WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 100 FROM n WHERE i + 100 < ${TRANSACTIONS})
            INSERT INTO payment_applications (payment_id, invoice_id, amount)
            SELECT 10000000 + i, 10000000 + i - 1, 100 + (i - 1) % 5000 FROM n`,
    },
    {
      sql: `WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i + 20 FROM n WHERE i + 20 < ${TRANSACTIONS})
            INSERT INTO bank_lines (id, account_id, external_id, date, amount, description, status, transaction_id)
            SELECT 30000000 + i, ${BIG}, 'csv:' || i, date('2015-01-01', '+' || (i / 30) || ' days'), 100 + i % 5000, 'Deposit', 'added', 10000000 + i FROM n`,
    },
  ];
  await call('save_together', { writes });
}

beforeAll(async () => {
  app = await startApp();
  const company = (await call('current_company', {})) as { url: string; path: string };
  db = company.url;
  companyPath = company.path;
  const start = performance.now();
  await seed();
  lines.push(`Seeded ${TRANSACTIONS.toLocaleString('en-US')} transactions in ${((performance.now() - start) / 1000).toFixed(1)} s`);
}, 600_000);

afterAll(async () => {
  await app?.stop();
  console.log(lines.join('\n'));
});

const keyOf = (r: Record<string, unknown>): RegisterKey => ({
  date: r.date as string,
  transactionId: r.transaction_id as number,
  sid: r.sid as number,
  rowKey: r.row_key as string,
});

// The open's queries bare, per account, and the journal's first page: the
// baselines of the Chromium figures.
const bareOpen: Record<number, number> = {};
let bareJournalFirst = 0;

async function registerAction(label: string, scope: RegisterScope, filter: RegisterFilter, cursor: RegisterCursor) {
  const summary = registerSummarySql(scope, filter);
  const [summaryRow] = await select(summary);
  const page = registerPageSql(scope, filter, cursor, summaryRow.matched as number);
  const pageRows = await select(page);
  const splitIds = pageRows.map((r) => r.split_id).filter((id): id is number => typeof id === 'number');
  const queries = [summary, page, registerClearedSql(scope.accountId, splitIds)];
  const bareMs = bare(queries);
  row(label, await overBridge(queries), bareMs);
  if (label.includes('open: count') && scope.basis === 'accrual') bareOpen[scope.accountId] = bareMs;
  return pageRows;
}

async function account(name: string, accountId: number): Promise<number> {
  const scope: RegisterScope = { accountId, from: null, to: null, basis: 'accrual', ascending: false };
  const count = (await select({ sql: 'SELECT COUNT(*) AS n FROM splits WHERE account_id = $1', params: [accountId] }))[0].n as number;
  lines.push('', `${name}: ${count.toLocaleString('en-US')} lines                  over the bridge     bare on the file   ratio`);
  const start = performance.now();
  const first = await registerAction('  open: count, sums, first page, cleared', scope, DEFAULT_REGISTER_FILTER, { at: 'first' });
  const openMs = performance.now() - start;
  await registerAction('  next page', scope, DEFAULT_REGISTER_FILTER, { after: keyOf(first[first.length - 1]) });
  await registerAction('  last page', scope, DEFAULT_REGISTER_FILTER, { at: 'last' });
  await registerAction('  search "takings 123"', scope, { ...DEFAULT_REGISTER_FILTER, search: 'takings 123' }, { at: 'first' });
  await registerAction('  search ">$49.00"', scope, { ...DEFAULT_REGISTER_FILTER, search: '>$49.00' }, { at: 'first' });
  await registerAction('  filter: type Transfer', scope, { ...DEFAULT_REGISTER_FILTER, kind: 'transfer' }, { at: 'first' });
  await registerAction('  filter: status Cleared', scope, { ...DEFAULT_REGISTER_FILTER, status: 'cleared' }, { at: 'first' });
  await registerAction('  cash basis: open', { ...scope, basis: 'cash' }, DEFAULT_REGISTER_FILTER, { at: 'first' });
  const every = [
    {
      sql: `SELECT ${REGISTER_ROW_COLUMNS}
              FROM (${registerRowsSql('accrual', { account: '$1', from: '$2', to: '$3' })}) r
              JOIN transactions t ON t.id = r.transaction_id LEFT JOIN payees p ON p.id = t.payee_id
             ORDER BY r.date, r.transaction_id, r.sid, r.row_key`,
      params: [accountId, null, null],
    },
  ];
  row('  reading every line of the account', await overBridge(every), bare(every));
  return openMs;
}

test('ledger screens on big books', async () => {
  const small = await account('Small savings', SMALL);
  const big = await account('Big checking', BIG);
  lines.push('', `Growth of opening the register from 10,000 to ${'about 100,000'} lines: ${(big / small).toFixed(2)}x`);

  lines.push('', 'Journal, all transactions                    over the bridge     bare on the file   ratio');
  const count = journalCountSql(true);
  const total = (await select(count))[0].n as number;
  for (const [label, cursor] of [
    ['  first page', { at: 'first' }],
    ['  last page', { at: 'last' }],
  ] as [string, { at: 'first' | 'last' }][]) {
    const built = journalPageSql(cursor, true, total);
    const queries = [count, built.rows, built.keys];
    const bareMs = bare(queries);
    row(label, await overBridge(queries), bareMs);
    if (cursor.at === 'first') bareJournalFirst = bareMs;
  }

  // In Chromium: from choosing the account in the chart to its first rows.
  const browser = await launchBrowser(app.home);
  const page = await openPage(browser, app);
  await page.waitForSelector('html[data-booted="1"]');
  const welcome = page.locator('dialog.welcome-dialog[open]');
  if ((await welcome.count()) > 0) {
    await page.getByLabel('I agree to the Terms of Service and Privacy Policy').check();
    await page.getByRole('button', { name: 'Continue without an account' }).click();
    await page.getByRole('button', { name: 'Just look around' }).click();
  }
  const nav = page.locator('nav[aria-label="Main"]');
  await nav.locator('button.nav-section-toggle', { hasText: 'Books' }).click();
  await nav.locator('button.nav-item', { hasText: 'Chart of Accounts' }).click();
  lines.push('', 'In Chromium                                  time to first rows   rows in the page   vs its queries bare');
  for (const [name, accountId] of [['Small savings', SMALL], ['Big checking', BIG]] as const) {
    await page.getByRole('row', { name: new RegExp(name) }).waitFor();
    const start = performance.now();
    await page.getByRole('row', { name: new RegExp(name) }).click();
    await page.locator('.register-table tbody tr').first().waitFor();
    const ms = performance.now() - start;
    const rows = await page.locator('.register-table tbody tr').count();
    lines.push(
      `  ${name.padEnd(42)}${fmt(ms)} ms   ${String(rows).padStart(8)} (page size ${REGISTER_PAGE_SIZE})   ${(ms / bareOpen[accountId]).toFixed(1)}x of ${bareOpen[accountId].toFixed(1)} ms`,
    );
    await page.getByRole('button', { name: '← Chart of Accounts' }).click();
  }
  // The journal of all transactions: from the switch to its first entries.
  await nav.locator('button.nav-item', { hasText: /^Journal$/ }).click();
  await page.locator('.journal-listing[aria-busy="false"]').waitFor();
  const start = performance.now();
  await page.getByRole('switch', { name: /Show all transactions/ }).click();
  await page.getByText(/^Page 1 of [\d,]+ · [\d,]+ transactions$/).waitFor();
  await page.locator('.journal-listing[aria-busy="false"] tbody.journal-entry').first().waitFor();
  const journalMs = performance.now() - start;
  const entries = await page.locator('.journal-listing tbody.journal-entry').count();
  const journalRows = await page.locator('.journal-listing tr').count();
  lines.push(
    `  ${'Journal, all transactions'.padEnd(42)}${fmt(journalMs)} ms   ${String(journalRows).padStart(8)} (${entries} entries)   ${(journalMs / bareJournalFirst).toFixed(1)}x of ${bareJournalFirst.toFixed(1)} ms`,
  );
  await browser.close();
});
