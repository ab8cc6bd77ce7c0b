// Figures for the statements on big books: a company of 100,000 transactions
// (invoices, bills, full and partial payments with their applications,
// credit memos, expenses and journals; about 250,000 splits) served by
// `wendrosil --serve`. Each report is loaded as its page loads it (the
// page's own function over the SQL plugin, on the company file as the
// application opens it) and printed beside (a) one hand-written GROUP BY of
// the same splits and bounds, run bare on the file through the SQLite C API,
// and (b) hledger's `balance` on the same books exported as a journal, once
// hledger's account totals are checked equal to ours. Then the books are
// protected and encrypted as a whole file (encrypt_company_file) and the
// trial balance is loaded again, on the encrypted file. Prints figures only.
//   npx vitest run --config bench/vitest.config.ts bench/reports.run.ts
import { xchacha20poly1305 } from '@noble/ciphers/chacha.js';
import { argon2id } from '@noble/hashes/argon2.js';
import { randomBytes } from '@noble/hashes/utils.js';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { expect, test } from 'vitest';
import { DEFAULT_REPORT_CUSTOMIZATION } from '../src/ui/statements/reportColumns';
import { accountTotals, loadBalanceSheet, loadProfitLoss, loadTrialBalance, type Basis } from '../src/reports';
import { repoRoot, startApp } from '../tests/e2e/harness';
import { pointPageAt } from '../tests/e2e/page';
import { caller, series, timed } from './timing';

const RUNS = 5;
const YEAR = { from: '2025-01-01', to: '2025-12-31' };
// WENDROSIL_BENCH_REPORTS_SCALE=10 makes the same books ten times over (a
// million transactions over the same five years).
const SCALE = Number(process.env.WENDROSIL_BENCH_REPORTS_SCALE ?? 1);
const COUNTS = Object.fromEntries(
  Object.entries({ invoices: 25_000, fullPayments: 15_000, partPayments: 5_000, creditMemos: 2_000, bills: 15_000, billPayments: 10_000, expenses: 25_000, journals: 3_000 }).map(
    ([kind, count]) => [kind, count * SCALE],
  ),
) as Record<'invoices' | 'fullPayments' | 'partPayments' | 'creditMemos' | 'bills' | 'billPayments' | 'expenses' | 'journals', number>;
const CUSTOMERS = 200;
const VENDORS = 100;

const day = (i: string, spread: number) => `date('2021-01-01', '+' || (${i} * 1825 / ${spread}) || ' days')`;

interface Ids {
  base: number;
  checking: number;
  receivable: number;
  payable: number;
  sales: number;
  services: number;
  supplies: number;
  rent: number;
  equity: number;
}

// The books written table by table, a statement per kind of transaction.
function booksWrites(ids: Ids): string[] {
  const { base, checking, receivable, payable, sales, services, supplies, rent, equity } = ids;
  const at = (offset: number) => (i: string) => `${base} + ${offset * SCALE} + ${i}`;
  const invoice = at(1_000);
  const payment = at(100_000);
  const memo = at(200_000);
  const bill = at(300_000);
  const billPayment = at(400_000);
  const expense = at(500_000);
  const journal = at(600_000);
  const amount = (i: string) => `(3000 + (${i} % 997) * 37)`;
  const customer = (i: string) => `${base} + (${i} % ${CUSTOMERS})`;
  const vendor = (i: string) => `${base} + ${CUSTOMERS} + (${i} % ${VENDORS})`;
  const c = COUNTS;
  const payments = c.fullPayments + c.partPayments;
  return [
    `INSERT INTO payees (id, name, is_customer) ${series(CUSTOMERS)} SELECT ${base} + i, 'Customer ' || i, 1 FROM n`,
    `INSERT INTO payees (id, name, is_vendor) ${series(VENDORS)} SELECT ${base} + ${CUSTOMERS} + i, 'Vendor ' || i, 1 FROM n`,
    `INSERT INTO transactions (id, kind, date, due_date, reference, payee_id) ${series(c.invoices)}
      SELECT ${invoice('i')}, 'invoice', ${day('i', c.invoices)}, date(${day('i', c.invoices)}, '+30 days'), 'INV' || i, ${customer('i')} FROM n`,
    // An invoice owes its amount; two income lines, a third on every other one.
    `INSERT INTO splits (transaction_id, account_id, amount) ${series(c.invoices * 4)}
      SELECT ${invoice('(i / 4)')},
             CASE i % 4 WHEN 0 THEN ${receivable} WHEN 1 THEN ${sales} ELSE ${services} END,
             CASE i % 4 WHEN 0 THEN ${amount('(i / 4)')} WHEN 1 THEN -(${amount('(i / 4)')} - 1000)
                        WHEN 2 THEN CASE WHEN (i / 4) % 2 = 0 THEN -1000 ELSE -600 END ELSE -400 END
        FROM n WHERE i % 4 < 3 OR (i / 4) % 2 = 1`,
    `INSERT INTO transactions (id, kind, date, payee_id) ${series(payments)}
      SELECT ${payment('i')}, 'payment', date(${day('i', c.invoices)}, '+20 days'), ${customer('i')} FROM n`,
    `INSERT INTO splits (transaction_id, account_id, amount) ${series(payments * 2)}
      SELECT ${payment('(i / 2)')}, CASE i % 2 WHEN 0 THEN ${checking} ELSE ${receivable} END,
             (CASE i % 2 WHEN 0 THEN 1 ELSE -1 END) * (CASE WHEN (i / 2) < ${c.fullPayments} THEN ${amount('(i / 2)')} ELSE ${amount('(i / 2)')} / 2 END) FROM n`,
    `INSERT INTO payment_applications (payment_id, invoice_id, amount) ${series(payments)}
      SELECT ${payment('i')}, ${invoice('i')}, CASE WHEN i < ${c.fullPayments} THEN ${amount('i')} ELSE ${amount('i')} / 2 END FROM n`,
    `INSERT INTO transactions (id, kind, date, payee_id, reference) ${series(c.creditMemos)}
      SELECT ${memo('i')}, 'credit_memo', date(${day(`(${payments} + i)`, c.invoices)}, '+5 days'), ${customer(`(${payments} + i)`)}, 'CM' || i FROM n`,
    `INSERT INTO splits (transaction_id, account_id, amount) ${series(c.creditMemos * 2)}
      SELECT ${memo('(i / 2)')}, CASE i % 2 WHEN 0 THEN ${receivable} ELSE ${sales} END, CASE i % 2 WHEN 0 THEN -1000 ELSE 1000 END FROM n`,
    `INSERT INTO payment_applications (payment_id, invoice_id, amount) ${series(c.creditMemos)}
      SELECT ${memo('i')}, ${invoice(`(${payments} + i)`)}, 1000 FROM n`,
    `INSERT INTO transactions (id, kind, date, due_date, reference, payee_id) ${series(c.bills)}
      SELECT ${bill('i')}, 'bill', ${day('i', c.bills)}, date(${day('i', c.bills)}, '+30 days'), 'B' || i, ${vendor('i')} FROM n`,
    `INSERT INTO splits (transaction_id, account_id, amount) ${series(c.bills * 2)}
      SELECT ${bill('(i / 2)')}, CASE i % 2 WHEN 0 THEN ${payable} ELSE ${supplies} END, (CASE i % 2 WHEN 0 THEN -1 ELSE 1 END) * ${amount('(i / 2)')} FROM n`,
    `INSERT INTO transactions (id, kind, date, payee_id) ${series(c.billPayments)}
      SELECT ${billPayment('i')}, 'bill_payment', date(${day('i', c.bills)}, '+25 days'), ${vendor('i')} FROM n`,
    `INSERT INTO splits (transaction_id, account_id, amount) ${series(c.billPayments * 2)}
      SELECT ${billPayment('(i / 2)')}, CASE i % 2 WHEN 0 THEN ${checking} ELSE ${payable} END, (CASE i % 2 WHEN 0 THEN -1 ELSE 1 END) * ${amount('(i / 2)')} FROM n`,
    `INSERT INTO payment_applications (payment_id, invoice_id, amount) ${series(c.billPayments)} SELECT ${billPayment('i')}, ${bill('i')}, ${amount('i')} FROM n`,
    `INSERT INTO transactions (id, kind, date, payee_id) ${series(c.expenses)} SELECT ${expense('i')}, 'expense', ${day('i', c.expenses)}, ${vendor('i')} FROM n`,
    `INSERT INTO splits (transaction_id, account_id, amount) ${series(c.expenses * 2)}
      SELECT ${expense('(i / 2)')}, CASE i % 2 WHEN 0 THEN ${checking} ELSE ${rent} END, (CASE i % 2 WHEN 0 THEN -1 ELSE 1 END) * (500 + (i / 2) % 311) FROM n`,
    `INSERT INTO transactions (id, kind, date, memo) ${series(c.journals)} SELECT ${journal('i')}, 'journal', ${day('i', c.journals)}, 'Adjustment ' || i FROM n`,
    `INSERT INTO splits (transaction_id, account_id, amount) ${series(c.journals * 3)}
      SELECT ${journal('(i / 3)')}, CASE i % 3 WHEN 0 THEN ${equity} WHEN 1 THEN ${receivable} ELSE ${services} END,
             CASE i % 3 WHEN 0 THEN -700 WHEN 1 THEN 1000 ELSE -300 END FROM n`,
  ];
}

// The same SQL bare on the file through the SQLite C API: median ms.
function bare(companyPath: string, sql: string, params: unknown[]): number {
  const folder = mkdtempSync(join(tmpdir(), 'wendrosil-bench-sql-'));
  const file = join(folder, 'queries.json');
  writeFileSync(file, JSON.stringify([{ name: 'aggregate', sql, params }]));
  const run = spawnSync(join(repoRoot, process.env.WENDROSIL_BUILD ?? 'build', 'wendrosil_bench_sql'), [companyPath, file, String(RUNS)], { encoding: 'utf8' });
  rmSync(folder, { recursive: true, force: true });
  if (run.status !== 0) throw new Error(`wendrosil_bench_sql: ${run.stderr}`);
  return (JSON.parse(run.stdout.trim().split('\n')[0]) as { ms: number }).ms;
}

const bareAggregate = (bounds: string) => `SELECT s.account_id, SUM(s.amount) AS balance FROM splits s JOIN transactions t ON t.id = s.transaction_id WHERE ${bounds} GROUP BY s.account_id`;

// The books as a plain-text journal, one entry per transaction; account
// names carry their id so totals can be matched.
async function exportJournal(select: (sql: string) => Promise<Record<string, unknown>[]>, file: string): Promise<void> {
  const rows = (await select(
    `SELECT t.id, t.date, s.account_id, s.amount FROM transactions t JOIN splits s ON s.transaction_id = t.id ORDER BY t.date, t.id, s.id`,
  )) as { id: number; date: string; account_id: number; amount: number }[];
  const out: string[] = [];
  let current = -1;
  for (const r of rows) {
    if (r.id !== current) {
      out.push('', `${r.date} t${r.id}`);
      current = r.id;
    }
    const cents = Math.abs(r.amount);
    out.push(`    a${r.account_id}  ${r.amount < 0 ? '-' : ''}${Math.floor(cents / 100)}.${String(cents % 100).padStart(2, '0')} USD`);
  }
  writeFileSync(file, out.join('\n') + '\n');
}

// The back end's fixed key-check text: a protection written here must unlock there.
const KEY_CHECK_TEXT = 'Wendrosil key check v1';
const base64 = (bytes: Uint8Array) => Buffer.from(bytes).toString('base64');

function seal(key: Uint8Array, plaintext: Uint8Array): Uint8Array {
  const nonce = randomBytes(24);
  const sealed = xchacha20poly1305(key, nonce).encrypt(plaintext);
  const out = new Uint8Array(nonce.length + sealed.length);
  out.set(nonce);
  out.set(sealed, nonce.length);
  return out;
}

// A company key with one password holder, made as the back end makes them
// (Argon2id, 64 MiB, 3 passes, one lane; XChaCha20-Poly1305).
function protection(password: string) {
  const key = randomBytes(32);
  const salt = randomBytes(16);
  const derived = argon2id(new TextEncoder().encode(password), salt, { t: 3, m: 65536, p: 1, dkLen: 32 });
  return {
    keyId: base64(randomBytes(12)).replace(/[+/=]/g, ''),
    check: base64(seal(key, new TextEncoder().encode(KEY_CHECK_TEXT))),
    salt: base64(salt),
    wrapped: base64(seal(derived, key)),
  };
}

function hledger(args: string[]): { ms: number; out: string } {
  const start = performance.now();
  const run = spawnSync('hledger', args, { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024 });
  if (run.status !== 0) throw new Error(`hledger: ${run.stderr}`);
  return { ms: performance.now() - start, out: run.stdout };
}

test(`statements on ${(100_000 * SCALE).toLocaleString('en-US')} transactions`, async () => {
  const app = await startApp();
  const lines: string[] = [];
  const folder = mkdtempSync(join(tmpdir(), 'wendrosil-bench-reports-'));
  try {
    const call = caller(app);
    const company = (await call('current_company')) as { url: string; path: string };
    const select = async (sql: string, values: unknown[] = []) => (await call('plugin:sql|select', { db: company.url, query: sql, values })) as Record<string, unknown>[];
    const base = (await call('new_row_id', { table: 'payees' })) as number;
    const ids: Ids = { base, checking: base + 900, receivable: 3, payable: 5, sales: 11, services: base + 901, supplies: base + 902, rent: 18, equity: 8 };
    const setupStart = performance.now();
    await call('save_together', {
      writes: [
        { sql: "INSERT INTO accounts (id, name, type, subtype) VALUES ($1, 'Bench Checking', 'asset', 'bank')", params: [ids.checking] },
        { sql: "INSERT INTO accounts (id, name, type) VALUES ($1, 'Bench Services', 'income')", params: [ids.services] },
        { sql: "INSERT INTO accounts (id, name, type, cost_of_sales) VALUES ($1, 'Bench Supplies', 'expense', 1)", params: [ids.supplies] },
      ],
    });
    for (const sql of booksWrites(ids)) await call('save_together', { writes: [{ sql }] });
    const [counted] = (await select('SELECT COUNT(*) AS transactions, (SELECT COUNT(*) FROM splits) AS splits FROM transactions')) as { transactions: number; splits: number }[];
    console.log(`\n${counted.transactions} transactions, ${counted.splits} splits (set up in ${((performance.now() - setupStart) / 1000).toFixed(1)} s); median of ${RUNS} runs:`);

    pointPageAt(app);
    const options = { ...DEFAULT_REPORT_CUSTOMIZATION };
    const yearBare = bare(company.path, bareAggregate('t.date >= $1 AND t.date <= $2'), [YEAR.from, YEAR.to]);
    const asOfBare = bare(company.path, bareAggregate('t.date <= $1'), [YEAR.to]);
    const months: [string, string][] = Array.from({ length: 12 }, (_, m) => [`2025-${String(m + 1).padStart(2, '0')}-01`, `2025-${String(m + 1).padStart(2, '0')}-28`]);
    const monthsBare = months.reduce((sum, [from]) => sum + bare(company.path, bareAggregate('t.date >= $1 AND t.date <= $2'), [from, from.replace(/-01$/, '-31')]), 0);

    // hledger on the same books, after checking its totals equal ours.
    const journal = join(folder, 'books.journal');
    await exportJournal(select, journal);
    const ledgerRun = hledger(['-f', journal, 'balance', '-e', '2026-01-01', '-O', 'csv', '--no-total']);
    const theirs = new Map(
      ledgerRun.out
        .trim()
        .split('\n')
        .slice(1)
        .map((line) => line.split(',').map((cell) => cell.replace(/"/g, '')))
        .map(([account, amount]) => [Number(account.slice(1)), Math.round(Number(amount.replace(/ USD$/, '').replace(/^USD ?/, '')) * 100)]),
    );
    const ours = (await accountTotals(YEAR.to, null, 'accrual')).filter((a) => a.balance !== 0);
    expect(ours.map((a) => [a.id, a.balance])).toEqual(ours.map((a) => [a.id, theirs.get(a.id)]));
    const ledgerTimes = [ledgerRun.ms, ...Array.from({ length: RUNS - 1 }, () => hledger(['-f', journal, 'balance', '-e', '2026-01-01']).ms)].sort((a, b) => a - b);
    const ledgerMs = ledgerTimes[Math.floor(ledgerTimes.length / 2)];
    console.log(`hledger balance (totals equal ours for ${ours.length} accounts)   ${ledgerMs.toFixed(1)} ms`);

    const figures: Record<string, Record<Basis, number>> = {};
    const report = async (name: string, floor: number, run: (basis: Basis) => Promise<unknown>) => {
      figures[name] = { accrual: 0, cash: 0 };
      for (const basis of ['accrual', 'cash'] as const) {
        figures[name][basis] = await timed(`${name}, ${basis}`, () => run(basis), RUNS, { label: 'bare GROUP BY', ms: floor });
      }
    };
    await report('P&L for 2025', yearBare, (basis) => loadProfitLoss(YEAR.from, YEAR.to, options, basis, 1, {}));
    await report('Balance sheet at 2025-12-31', asOfBare * 2, (basis) => loadBalanceSheet(YEAR.to, options, basis, 1));
    await report('Trial balance at 2025-12-31', asOfBare, (basis) => loadTrialBalance(YEAR.to, basis, false));
    await report('P&L for 2025 by month', monthsBare, (basis) => loadProfitLoss(YEAR.from, YEAR.to, { ...options, columnsBy: 'month' }, basis, 1, {}));

    lines.push('', 'report                          accrual   cash    bare     hledger   accrual/bare  hledger/accrual  cash/accrual');
    const floors: Record<string, number> = { 'P&L for 2025': yearBare, 'Balance sheet at 2025-12-31': asOfBare * 2, 'Trial balance at 2025-12-31': asOfBare, 'P&L for 2025 by month': monthsBare };
    for (const [name, { accrual, cash }] of Object.entries(figures)) {
      lines.push(
        `${name.padEnd(30)}${accrual.toFixed(1).padStart(8)}${cash.toFixed(1).padStart(8)}${floors[name].toFixed(1).padStart(8)}${ledgerMs.toFixed(0).padStart(10)}` +
          `${(accrual / floors[name]).toFixed(2).padStart(12)}x${(ledgerMs / accrual).toFixed(0).padStart(15)}x${(cash / accrual).toFixed(2).padStart(13)}x`,
      );
    }
    console.log(lines.join('\n'));

    // The same books, protected and encrypted as a whole file.
    const password = 'bench password 10';
    const made = protection(password);
    const execute = (query: string, values: unknown[]) => call('plugin:sql|execute', { db: company.url, query, values });
    await execute("INSERT INTO key_holders (kind, salt, wrapped_key) VALUES ('password', $1, $2)", [made.salt, made.wrapped]);
    await execute('UPDATE company SET key_id = $1, key_check = $2 WHERE id = 1', [made.keyId, made.check]);
    await call('secure_unlock', { secret: password });
    const encryptStart = performance.now();
    await call('encrypt_company_file');
    const encryptMs = performance.now() - encryptStart;
    const encrypted: Record<Basis, number> = { accrual: 0, cash: 0 };
    for (const basis of ['accrual', 'cash'] as const) {
      encrypted[basis] = await timed(`Trial balance at 2025-12-31 (encrypted file), ${basis}`, () => loadTrialBalance(YEAR.to, basis, false), RUNS);
    }
    const plain = figures['Trial balance at 2025-12-31'];
    console.log(
      [
        '',
        `encrypt_company_file on these books: ${(encryptMs / 1000).toFixed(1)} s`,
        'trial balance at 2025-12-31        accrual   cash',
        `  plain file                      ${plain.accrual.toFixed(1).padStart(8)}${plain.cash.toFixed(1).padStart(8)}`,
        `  encrypted file                  ${encrypted.accrual.toFixed(1).padStart(8)}${encrypted.cash.toFixed(1).padStart(8)}`,
      ].join('\n'),
    );
  } finally {
    rmSync(folder, { recursive: true, force: true });
    await app.stop();
  }
}, 1_800_000 * SCALE);
