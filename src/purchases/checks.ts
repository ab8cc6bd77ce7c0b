// Checks that wait to be printed, and their numbers. A queued check takes its
// number (its reference) only once the user says it printed right; the back
// end numbers a whole printed set at once or none of it.
import { readStored, writeStored } from '../companyData';
import { getDatabase, SAVED_ID, type Write } from '../db';
import { invoke } from '../shell';

export interface CheckNumber {
  id: number;
  number: string;
}

export interface WaitingCheck {
  id: number;
  kind: string;
  date: string;
  reference: string | null;
  payee: string;
  account_id: number;
  amount: number;
}

export interface StubBill {
  number: string;
  date: string;
  paid: number;
  total: number;
}

export interface PaycheckLine {
  type: 'earning' | 'reimbursement' | 'employee_tax' | 'employer_tax' | 'deduction';
  code: string;
  label: string;
  payItemId?: number | null;
  hours?: number | null;
  amount: number;
}

export interface StubLine {
  label: string;
  hours: number | null;
  amount: number;
  yearToDate: number;
}

export interface PayStub {
  earnings: StubLine[];
  taxes: StubLine[];
  deductions: StubLine[];
  gross: number;
  grossYearToDate: number;
  net: number;
  netYearToDate: number;
}

export type CheckStub =
  | { kind: 'bills'; bills: StubBill[] }
  | { kind: 'lines'; lines: { account: string; memo: string | null; amount: number }[] }
  | { kind: 'pay'; periodStart: string | null; periodEnd: string | null; stub: PayStub };

export interface CheckToPrint extends WaitingCheck {
  memo: string | null;
  address: string | null;
  account_name: string;
  stub: CheckStub;
}

export const PRINT_LATER_KEY = 'wendrosil.printLater';
const CHECK_KINDS = "('expense', 'bill_payment', 'paycheck')";

// The money a transaction sends out of bank accounts, summed over the
// transactions named by `which` only, so the queue never sums every split of
// the books.
function bankOutflowSql(which: string): string {
  return `SELECT s.transaction_id, MIN(s.account_id) AS account_id, -SUM(s.amount) AS amount
    FROM splits s JOIN accounts a ON a.id = s.account_id
    WHERE s.amount < 0 AND a.subtype = 'bank' AND s.transaction_id IN (${which})
    GROUP BY s.transaction_id`;
}

const CHECK_COLUMNS = `t.id, t.kind, t.date, t.reference,
  COALESCE(NULLIF(TRIM(p.check_name), ''), p.name, '') AS payee, o.account_id, o.amount`;

export const CHECKS_WAITING_SQL = `SELECT ${CHECK_COLUMNS}
FROM checks_to_print q
JOIN transactions t ON t.id = q.transaction_id
JOIN (${bankOutflowSql('SELECT transaction_id FROM checks_to_print')}) o ON o.transaction_id = t.id
LEFT JOIN payees p ON p.id = t.payee_id
WHERE t.voided_at IS NULL
ORDER BY t.date, t.id`;

function checksOfIdsSql(ids: string): string {
  return `SELECT ${CHECK_COLUMNS}, t.memo, p.address, ac.name AS account_name, t.payee_id
FROM transactions t
JOIN (${bankOutflowSql(ids)}) o ON o.transaction_id = t.id
JOIN accounts ac ON ac.id = o.account_id
LEFT JOIN payees p ON p.id = t.payee_id
WHERE t.id IN (${ids}) AND t.kind IN ${CHECK_KINDS} AND t.voided_at IS NULL`;
}

// The largest all-digit number of 1 to 12 digits among the checks written
// from the account; the next check number follows it.
export const LAST_CHECK_NUMBER_SQL = `SELECT TRIM(t.reference) AS reference
FROM splits s
JOIN transactions t ON t.id = s.transaction_id
WHERE s.account_id = $1 AND s.amount < 0 AND t.kind IN ${CHECK_KINDS}
  AND LENGTH(TRIM(t.reference)) BETWEEN 1 AND 12 AND TRIM(t.reference) NOT GLOB '*[^0-9]*'
ORDER BY CAST(TRIM(t.reference) AS INTEGER) DESC, LENGTH(TRIM(t.reference)) DESC
LIMIT 1`;

// The number k checks after an all-digit number, its width kept ("0099", 2
// gives "0101"); any other text is every check's reference as it is.
export function nextCheckNumber(number: string, k: number): string {
  if (!/^\d+$/.test(number)) return number;
  const next = (BigInt(number) + BigInt(k)).toString();
  return next.padStart(number.length, '0');
}

export async function nextCheckNumberFor(bankAccountId: number): Promise<string> {
  const db = await getDatabase();
  const rows = await db.select<{ reference: string }>(LAST_CHECK_NUMBER_SQL, [bankAccountId]);
  return rows.length === 0 ? '' : nextCheckNumber(rows[0].reference, 1);
}

export async function checksWaiting(): Promise<WaitingCheck[]> {
  const db = await getDatabase();
  return db.select<WaitingCheck>(CHECKS_WAITING_SQL);
}

export async function checkToPrint(id: number): Promise<WaitingCheck | null> {
  const db = await getDatabase();
  const rows = await db.select<WaitingCheck>(checksOfIdsSql('$1'), [id]);
  return rows[0] ?? null;
}

export async function isQueued(id: number): Promise<boolean> {
  const db = await getDatabase();
  const rows = await db.select('SELECT 1 FROM checks_to_print WHERE transaction_id = $1', [id]);
  return rows.length > 0;
}

const QUEUE_ADD = 'INSERT INTO checks_to_print (transaction_id) VALUES ($1) ON CONFLICT (transaction_id) DO NOTHING';
const QUEUE_REMOVE = 'DELETE FROM checks_to_print WHERE transaction_id = $1';

// Rides along with a transaction save, naming the saved transaction.
export function checkQueueWrite(on: boolean): Write {
  return { sql: on ? QUEUE_ADD : QUEUE_REMOVE, params: [SAVED_ID] };
}

export async function setQueued(id: number, on: boolean): Promise<void> {
  const db = await getDatabase();
  await db.execute(on ? QUEUE_ADD : QUEUE_REMOVE, [id]);
}

export const markPrintLater = setQueued;

export async function numberChecks(checks: CheckNumber[]): Promise<void> {
  await invoke('number_checks', { checks });
}

// The last Print later choice made on this computer, for new forms.
export function rememberedPrintLater(): boolean {
  return readStored(PRINT_LATER_KEY) === '1';
}

export function rememberPrintLater(on: boolean): void {
  writeStored(PRINT_LATER_KEY, on ? '1' : '0');
}

type StubKey = Pick<PaycheckLine, 'type' | 'code' | 'label'>;
const stubKey = (line: StubKey) => `${line.type}\u0000${line.code}\u0000${line.label}`;
const sum = (lines: PaycheckLine[], types: PaycheckLine['type'][]) =>
  lines.filter((l) => types.includes(l.type)).reduce((total, l) => total + l.amount, 0);

// A pay stub: this check's lines with their year-to-date sums. Employer taxes
// are the company's cost and never show on the employee's stub.
export function payStub(lines: PaycheckLine[], yearLines: PaycheckLine[]): PayStub {
  const year = new Map<string, number>();
  for (const line of yearLines) year.set(stubKey(line), (year.get(stubKey(line)) ?? 0) + line.amount);
  const group = (types: PaycheckLine['type'][]) =>
    lines
      .filter((l) => types.includes(l.type))
      .map((l) => ({ label: l.label, hours: l.hours ?? null, amount: l.amount, yearToDate: year.get(stubKey(l)) ?? l.amount }));
  const pay: PaycheckLine['type'][] = ['earning', 'reimbursement'];
  const withheld: PaycheckLine['type'][] = ['employee_tax', 'deduction'];
  return {
    earnings: group(pay),
    taxes: group(['employee_tax']),
    deductions: group(['deduction']),
    gross: sum(lines, pay),
    grossYearToDate: sum(yearLines, pay),
    net: sum(lines, pay) - sum(lines, withheld),
    netYearToDate: sum(yearLines, pay) - sum(yearLines, withheld),
  };
}

const placeholders = (count: number, from = 1) => Array.from({ length: count }, (_, i) => `$${i + from}`).join(', ');

// Every paycheck line of the employee's unvoided paychecks from January 1 up
// to this check (same day: ids not above it).
export const YEAR_TO_DATE_LINES_SQL = `SELECT l.type, l.code, l.label, SUM(l.amount) AS amount
FROM transactions t
JOIN paycheck_lines l ON l.transaction_id = t.id
WHERE t.kind = 'paycheck' AND t.voided_at IS NULL AND t.payee_id = $1
  AND t.date >= $2 AND (t.date < $3 OR (t.date = $3 AND t.id <= $4))
GROUP BY l.type, l.code, l.label`;

interface CheckRow extends WaitingCheck {
  memo: string | null;
  address: string | null;
  account_name: string;
  payee_id: number | null;
}

// The checks to print for the ids, in the order given; an id that no longer
// qualifies (deleted, voided, no bank outflow) is skipped.
export async function checksForPrinting(ids: number[]): Promise<CheckToPrint[]> {
  if (ids.length === 0) return [];
  const db = await getDatabase();
  const list = placeholders(ids.length);
  const rows = await db.select<CheckRow>(checksOfIdsSql(list), ids);
  const byId = new Map(rows.map((row) => [row.id, row]));
  const bills = await db.select<StubBill & { payment_id: number }>(
    `SELECT pa.payment_id, COALESCE(b.reference, '') AS number, b.date, pa.amount AS paid,
       (SELECT COALESCE(SUM(s.amount), 0) FROM splits s WHERE s.transaction_id = b.id AND s.amount > 0) AS total
     FROM payment_applications pa JOIN transactions b ON b.id = pa.invoice_id
     WHERE pa.payment_id IN (${list}) ORDER BY b.date, b.id`,
    ids,
  );
  const lines = await db.select<{ transaction_id: number; account: string; memo: string | null; amount: number }>(
    `SELECT s.transaction_id, a.name AS account, s.memo, s.amount FROM splits s JOIN accounts a ON a.id = s.account_id
     WHERE s.transaction_id IN (${list}) AND s.amount > 0 ORDER BY s.id`,
    ids,
  );
  const result: CheckToPrint[] = [];
  for (const id of ids) {
    const row = byId.get(id);
    if (!row) continue;
    const { payee_id: payeeId, ...check } = row;
    let stub: CheckStub;
    if (row.kind === 'bill_payment') {
      stub = { kind: 'bills', bills: bills.filter((b) => b.payment_id === id).map(({ payment_id: _, ...bill }) => bill) };
    } else if (row.kind === 'paycheck') {
      stub = await paycheckStub(row, payeeId);
    } else {
      stub = { kind: 'lines', lines: lines.filter((l) => l.transaction_id === id).map(({ transaction_id: _, ...line }) => line) };
    }
    result.push({ ...check, stub });
  }
  return result;
}

async function paycheckStub(check: CheckRow, payeeId: number | null): Promise<CheckStub> {
  const db = await getDatabase();
  const [run] = await db.select<{ period_start: string | null; period_end: string | null }>(
    'SELECT r.period_start, r.period_end FROM paychecks p JOIN pay_runs r ON r.id = p.pay_run_id WHERE p.transaction_id = $1',
    [check.id],
  );
  const lines = await db.select<PaycheckLine>(
    'SELECT type, code, label, pay_item_id AS payItemId, hours, amount FROM paycheck_lines WHERE transaction_id = $1 ORDER BY position',
    [check.id],
  );
  const yearLines = await db.select<PaycheckLine>(YEAR_TO_DATE_LINES_SQL, [payeeId, `${check.date.slice(0, 4)}-01-01`, check.date, check.id]);
  return { kind: 'pay', periodStart: run?.period_start ?? null, periodEnd: run?.period_end ?? null, stub: payStub(lines, yearLines) };
}
