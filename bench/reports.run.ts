// Figures for the statements on big books: a company of 100,000 transactions
// (invoices, bills, full and partial payments with their applications,
// credit memos, expenses and journals; about 250,000 splits) served by
// `wendrosil --serve`. Each report is loaded as its page loads it (the
// page's own function over the SQL plugin, on the company file as the
// application opens it) and printed beside (a) one hand-written GROUP BY of
// the same splits and bounds, run bare on the file through the SQLite C API
// (wendrosil_bench_sql, in this run), and (b) hledger on the same books
// exported as a journal, report for report with the same bounds (`is` for
// the P&L, `bs` for the balance sheet, `balance` for the trial balance),
// once hledger's total for every account of each report is checked equal to
// ours. Then the books are
// protected and encrypted as a whole file (encrypt_company_file) and the
// trial balance is loaded again, on the encrypted file. Prints figures only.
//   npx vitest run --config bench/vitest.config.ts bench/reports.run.ts
import { xchacha20poly1305 } from '@noble/ciphers/chacha.js';
import { argon2id } from '@noble/hashes/argon2.js';
import { randomBytes } from '@noble/hashes/utils.js';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { expect, test } from 'vitest';
import { DEFAULT_REPORT_CUSTOMIZATION } from '../src/ui/statements/reportColumns';
import { accountTotals, loadBalanceSheet, loadProfitLoss, loadTrialBalance, type Basis } from '../src/reports';
import { settleChangedDocuments } from '../src/reports/reportData';
import { startApp } from '../tests/e2e/harness';
import { pointPageAt } from '../tests/e2e/page';
import { booksWrites, SCALE, type Ids } from './bigBooks';
import { checkTotals, exportJournal, hledger, hledgerTotals } from './hledger';
import { barePage, bareRuns, caller, median, printFigure, timed } from './timing';

const RUNS = 5;
const YEAR = { from: '2025-01-01', to: '2025-12-31' };
const bareAggregate = (bounds: string) =>
  `SELECT s.account_id, SUM(s.amount) AS balance FROM splits s JOIN transactions t ON t.id = s.transaction_id WHERE ${bounds} GROUP BY s.account_id`;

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

// The median of hledger's runs of one report.
const hledgerMs = (args: string[]) => median(Array.from({ length: RUNS }, () => hledger(args).ms));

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
    // Every document's cash-basis rows written, as the first cash reading
    // has them written: the figures are those of the readings after it, and
    // the bare runs read the same rows.
    await settleChangedDocuments();
    const options = { ...DEFAULT_REPORT_CUSTOMIZATION };
    const bare = (sql: string, params: unknown[]) => bareRuns(app, company.path, [{ name: 'aggregate', sql, params }], RUNS)[0];
    const yearBare = bare(bareAggregate('t.date >= $1 AND t.date <= $2'), [YEAR.from, YEAR.to]);
    const asOfBare = bare(bareAggregate('t.date <= $1'), [YEAR.to]);
    const months: [string, string][] = Array.from({ length: 12 }, (_, m) => [`2025-${String(m + 1).padStart(2, '0')}-01`, `2025-${String(m + 1).padStart(2, '0')}-28`]);
    const monthsBare = months.reduce((sum, [from]) => sum + bare(bareAggregate('t.date >= $1 AND t.date <= $2'), [from, from.replace(/-01$/, '-31')]), 0);

    // hledger on the same books, report for report with the same bounds,
    // after checking its total for every account of the report equals ours.
    const journal = join(folder, 'books.journal');
    await exportJournal(select, journal);
    const f = ['-f', journal];
    const end = '2026-01-01';
    const accounts = (await accountTotals(YEAR.to, null, 'accrual')).map((a) => ({ id: a.id, type: a.type }));
    const typed = (types: string[]) => accounts.filter((a) => types.includes(a.type));
    const checked = (report: string, ourAccounts: { id: number }[], args: string[], periods: [string | null, string][]) =>
      checkTotals(report, ourAccounts, hledgerTotals([...f, 'balance', ...args]).totals, periods, (actual, expected, what) => expect(actual, what).toEqual(expected));
    const monthEnds: [string, string][] = months.map(([from]) => [from, new Date(Date.UTC(2025, Number(from.slice(5, 7)), 0)).toISOString().slice(0, 10)]);
    const ledgerFigures: Record<string, { ms: number; accounts: number; command: string }> = {
      'P&L for 2025': {
        accounts: await checked('P&L for 2025', typed(['income', 'expense']), ['-b', YEAR.from, '-e', end, 'type:RX'], [[YEAR.from, YEAR.to]]),
        ms: hledgerMs([...f, 'is', '-b', YEAR.from, '-e', end]),
        command: `is -b ${YEAR.from} -e ${end}`,
      },
      'Balance sheet at 2025-12-31': {
        accounts: await checked('Balance sheet', typed(['asset', 'liability', 'equity']), ['-e', end, 'type:ALE'], [[null, YEAR.to]]),
        ms: hledgerMs([...f, 'bs', '-e', end]),
        command: `bs -e ${end}`,
      },
      'Trial balance at 2025-12-31': {
        accounts: await checked('Trial balance', accounts, ['-e', end], [[null, YEAR.to]]),
        ms: hledgerMs([...f, 'balance', '-e', end]),
        command: `balance -e ${end}`,
      },
      'P&L for 2025 by month': {
        accounts: await checked('P&L by month', typed(['income', 'expense']), ['-M', '-b', YEAR.from, '-e', end, 'type:RX'], monthEnds),
        ms: hledgerMs([...f, 'is', '-M', '-b', YEAR.from, '-e', end]),
        command: `is -M -b ${YEAR.from} -e ${end}`,
      },
    };
    for (const figure of Object.values(ledgerFigures))
      printFigure(`hledger ${figure.command} (${figure.accounts} accounts' totals equal ours)`, figure.ms);

    const figures: Record<string, Record<Basis, number>> = {};
    const report = async (name: string, floor: number, run: (basis: Basis) => Promise<unknown>) => {
      figures[name] = { accrual: 0, cash: 0 };
      for (const basis of ['accrual', 'cash'] as const) {
        // Beside the hand-written aggregate and the page's own SQL, both bare.
        const own = await barePage(app, company.path, `bare: the page's own SQL, ${name}, ${basis}`, () => run(basis), RUNS);
        figures[name][basis] = await timed(`${name}, ${basis}`, () => run(basis), RUNS, { label: 'bare GROUP BY', ms: floor }, { label: 'its SQL bare', ms: own });
      }
    };
    await report('P&L for 2025', yearBare, (basis) => loadProfitLoss(YEAR.from, YEAR.to, options, basis, 1, {}));
    // The balance sheet sums the splits to the day, and from the year's start
    // to the day for the year's earnings: both aggregates.
    await report('Balance sheet at 2025-12-31', asOfBare + yearBare, (basis) => loadBalanceSheet(YEAR.to, options, basis, 1));
    await report('Trial balance at 2025-12-31', asOfBare, (basis) => loadTrialBalance(YEAR.to, basis, false));
    await report('P&L for 2025 by month', monthsBare, (basis) => loadProfitLoss(YEAR.from, YEAR.to, { ...options, columnsBy: 'month' }, basis, 1, {}));

    lines.push('', 'report                          accrual   cash    bare     hledger   accrual/bare  hledger/accrual  cash/accrual');
    const floors: Record<string, number> = { 'P&L for 2025': yearBare, 'Balance sheet at 2025-12-31': asOfBare + yearBare, 'Trial balance at 2025-12-31': asOfBare, 'P&L for 2025 by month': monthsBare };
    for (const [name, { accrual, cash }] of Object.entries(figures)) {
      lines.push(
        `${name.padEnd(30)}${accrual.toFixed(1).padStart(8)}${cash.toFixed(1).padStart(8)}${floors[name].toFixed(1).padStart(8)}${ledgerFigures[name].ms.toFixed(0).padStart(10)}` +
          `${(accrual / floors[name]).toFixed(2).padStart(12)}x${(ledgerFigures[name].ms / accrual).toFixed(0).padStart(15)}x${(cash / accrual).toFixed(2).padStart(13)}x`,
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
        `  encrypted / plain               ${(encrypted.accrual / plain.accrual).toFixed(2).padStart(7)}x${(encrypted.cash / plain.cash).toFixed(2).padStart(7)}x`,
      ].join('\n'),
    );
  } finally {
    rmSync(folder, { recursive: true, force: true });
    await app.stop();
  }
}, 1_800_000 * SCALE);
