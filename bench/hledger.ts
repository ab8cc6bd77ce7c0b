// hledger beside our statements: the books as a plain-text journal, a timed
// run of one report, and its total for every account, to check against ours
// before its time is printed beside our figure.
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { accountTotals } from '../src/reports';

export const HLEDGER_TYPES: Record<string, string> = { asset: 'A', liability: 'L', equity: 'E', income: 'R', expense: 'X' };

export const hledgerInstalled = () => spawnSync('hledger', ['--version'], { encoding: 'utf8' }).status === 0;

// The books as a plain-text journal, one entry per transaction; account
// names carry their id so totals can be matched, and each account is declared
// with its type so `is` and `bs` pick the same accounts as our statements.
export async function exportJournal(select: (sql: string) => Promise<Record<string, unknown>[]>, file: string): Promise<void> {
  const accounts = (await select('SELECT id, type FROM accounts ORDER BY id')) as { id: number; type: string }[];
  const rows = (await select(
    `SELECT t.id, t.date, s.account_id, s.amount FROM transactions t JOIN splits s ON s.transaction_id = t.id ORDER BY t.date, t.id, s.id`,
  )) as { id: number; date: string; account_id: number; amount: number }[];
  const out: string[] = accounts.map((a) => `account a${a.id}  ; type: ${HLEDGER_TYPES[a.type]}`);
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

export function hledger(args: string[]): { ms: number; out: string } {
  const start = performance.now();
  const run = spawnSync('hledger', args, { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024 });
  if (run.status !== 0) throw new Error(`hledger: ${run.stderr}`);
  return { ms: performance.now() - start, out: run.stdout };
}

const cents = (cell: string) => (cell === '0' || cell === '' ? 0 : Math.round(Number(cell.replace(/ USD$/, '').replace(/^USD ?/, '')) * 100));

// hledger's `balance` as CSV: each account's amount per column, and how long
// the run took.
export function hledgerTotals(args: string[]): { ms: number; totals: Map<number, number[]> } {
  const run = hledger([...args, '-O', 'csv', '--no-total']);
  const rows = run.out
    .trim()
    .split('\n')
    .slice(1)
    .map((line) => line.split('","').map((cell) => cell.replace(/"/g, '')));
  return { ms: run.ms, totals: new Map(rows.map(([account, ...amounts]) => [Number(account.slice(1)), amounts.map(cents)])) };
}

// Throws unless hledger's total for every account of a report equals ours,
// column by column ([from, to] per column); answers the accounts compared.
export async function checkTotals(
  report: string,
  ourAccounts: { id: number }[],
  theirs: Map<number, number[]>,
  periods: [string | null, string][],
  equal: (actual: unknown, expected: unknown, what: string) => void,
): Promise<number> {
  const ids = new Set(ourAccounts.map((a) => a.id));
  for (const id of theirs.keys()) if (!ids.has(id)) throw new Error(`${report}: hledger has account ${id}, which the report leaves out`);
  for (const [column, [from, to]] of periods.entries()) {
    const ours = new Map((await accountTotals(to, from, 'accrual')).map((a) => [a.id, a.balance]));
    equal(
      ourAccounts.map((a) => [a.id, ours.get(a.id) ?? 0]),
      ourAccounts.map((a) => [a.id, theirs.get(a.id)?.[column] ?? 0]),
      `${report}, ${from ?? 'start'} to ${to}`,
    );
  }
  return ourAccounts.length;
}
