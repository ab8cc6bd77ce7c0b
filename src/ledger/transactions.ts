// The one module through which screens load, save, delete, void and re-date
// transactions, with the shared SQL about transactions: totals and open
// amounts, recent and searched transactions, the journal's pages and the
// days the bank saw a line. Reads go straight to the company database;
// every change goes through a back-end command.
import { lastPageSize, type PageCursor, type SqlValue, type Write, type WriteParam, selectRows as select, selectRow as selectOne } from '../db';
import { parseMoney } from '../format';
import { invoke } from '../shell';
import { clearedLinesSql } from './clearedLines';
import type { JournalListRow } from './journalLines';
import type { ApplicationInput, SplitInput, TransactionHeading, TransactionInput } from './types';
import { validationMessage } from './validate';
import { APPLYING_KINDS } from './vocabulary';

// The total of transaction `t`: for documents the absolute sum of its
// receivable and payable lines, for everything else the sum of its debits.
export function transactionTotalSql(t = 't'): string {
  return `(CASE WHEN ${t}.kind IN ('invoice', 'bill', 'credit_memo', 'vendor_credit')
    THEN ABS(COALESCE((SELECT SUM(ts.amount) FROM splits ts JOIN accounts ta ON ta.id = ts.account_id
                        WHERE ts.transaction_id = ${t}.id AND ta.subtype IN ('receivable', 'payable')), 0))
    ELSE COALESCE((SELECT SUM(ts.amount) FROM splits ts WHERE ts.transaction_id = ${t}.id AND ts.amount > 0), 0) END)`;
}

export const TRANSACTION_TOTAL_SQL = transactionTotalSql('t');

// One row per transaction of the given kinds with its total and what was
// applied to it and by it. Voided ones are not left out here.
export function documentsQuery(...kinds: string[]): string {
  const list = kinds.map((k) => `'${k.replace(/'/g, "''")}'`).join(', ');
  return `SELECT t.id, t.kind, t.payee_id, t.reference AS number, t.date, t.due_date, t.memo,
      ${TRANSACTION_TOTAL_SQL} AS total,
      COALESCE((SELECT SUM(a.amount) FROM payment_applications a WHERE a.invoice_id = t.id), 0)
        + COALESCE((SELECT SUM(a.amount) FROM payment_applications a WHERE a.payment_id = t.id), 0) AS paid
    FROM transactions t WHERE t.kind IN (${list})`;
}

export const CUSTOMER_CREDITS_SQL = documentsQuery('credit_memo', 'payment');
export const VENDOR_CREDITS_SQL = documentsQuery('vendor_credit');
export const INVOICES_SQL = documentsQuery('invoice');
export const BILLS_SQL = documentsQuery('bill');

export const EMPLOYEE_COLUMNS_SQL = `e.payee_id, e.first_name, e.middle_name, e.last_name, e.suffix, e.employee_number,
  e.job_title, e.ssn, e.birth_date, e.hire_date, e.release_date, e.pay_schedule, e.filing_status,
  e.dependents_amount, e.extra_withholding, e.work_state, e.deposit_routing, e.deposit_account, e.deposit_type,
  e.deposit_amount, e.deposit2_routing, e.deposit2_account, e.deposit2_type, e.emergency_name, e.emergency_phone,
  (SELECT i.kind FROM employee_pay_items i WHERE i.payee_id = p.id ORDER BY i.position, i.id LIMIT 1) AS pay_type,
  (SELECT i.rate FROM employee_pay_items i WHERE i.payee_id = p.id ORDER BY i.position, i.id LIMIT 1) AS pay_rate`;

export const TRANSACTION_LIST_SQL = `SELECT t.id, t.kind, p.name AS payee, t.date, t.reference, t.memo,
    (SELECT COALESCE(SUM(s.amount), 0) FROM splits s WHERE s.transaction_id = t.id AND s.amount > 0) AS total,
    (SELECT GROUP_CONCAT(a.name, ', ') FROM splits s JOIN accounts a ON a.id = s.account_id WHERE s.transaction_id = t.id) AS accounts
  FROM transactions t LEFT JOIN payees p ON p.id = t.payee_id
  WHERE EXISTS (SELECT 1 FROM splits s WHERE s.transaction_id = t.id)`;

export interface TransactionSummary extends TransactionHeading {
  total: number;
  accounts: string | null;
}

// A query as text with its bound values, for callers that run it elsewhere.
export interface QuerySql {
  sql: string;
  params: SqlValue[];
}

// Writes --------------------------------------------------------------------

function refuseInvalid(records: readonly TransactionInput[]): void {
  const message = validationMessage(records);
  if (message) throw new Error(message);
}

const sendWrites = (also: readonly Write[]) => also.map((w) => ({ sql: w.sql, params: (w.params ?? []) as WriteParam[] }));

export async function saveTransaction(txn: TransactionInput, id: number | null = null, also: readonly Write[] = []): Promise<number> {
  refuseInvalid([txn]);
  return invoke<number>('save_transaction', { id, txn, also: sendWrites(also) });
}

// A file picked for a transaction, stored with it as it is saved.
export interface AttachedFile {
  path: string;
  emailWith: boolean;
}

// One transaction of a save that stores several as one write. `also` runs
// after it is stored (SAVED_ID is its id, savedOf(k) the id of the call's
// transaction k); `appliesToSaved` applies it to transactions saved before
// it in the same call (a credit to the invoice it is saved with); the files
// are stored with it.
export interface TransactionSave {
  id?: number | null;
  txn: TransactionInput;
  also?: readonly Write[];
  appliesToSaved?: readonly { save: number; amount: number }[];
  attachments?: readonly AttachedFile[];
}

// What else one save call does: writes that go first (a payee the
// transactions name) and transactions it deletes, both before the saves.
export interface SaveAround {
  before?: readonly Write[];
  deleteIds?: readonly number[];
}

// Saves the transactions of one user action in one write: all of it is
// stored, or none. Answers the ids in the order of the saves.
export async function saveTransactions(saves: readonly TransactionSave[], around: SaveAround = {}): Promise<number[]> {
  refuseInvalid(saves.map((s) => s.txn));
  return invoke<number[]>('save_transactions', {
    saves: saves.map((s) => ({
      id: s.id ?? null,
      txn: s.txn,
      also: sendWrites(s.also ?? []),
      appliesToSaved: s.appliesToSaved ?? [],
      attachments: s.attachments ?? [],
    })),
    before: sendWrites(around.before ?? []),
    delete: around.deleteIds ?? [],
  });
}

export async function replaceTransactions(deleteIds: readonly number[], create: readonly TransactionInput[]): Promise<number[]> {
  refuseInvalid(create);
  return invoke<number[]>('replace_transactions', { delete: deleteIds, create });
}

// `before`: writes stored first in the same write (the payee the bill names).
export async function expenseToBill(
  id: number,
  bill: TransactionInput,
  payment: TransactionInput | null,
  before: readonly Write[] = [],
): Promise<number | null> {
  refuseInvalid(payment ? [bill, payment] : [bill]);
  return invoke<number | null>('expense_to_bill', { id, bill, payment, before: sendWrites(before) });
}

export const deleteTransaction = (id: number) => invoke<null>('delete_transaction', { id });

export function voidTransaction(id: number, reason: string): Promise<null> {
  const trimmed = reason.trim();
  return invoke<null>('void_transaction', { id, reason: trimmed === '' ? null : trimmed });
}

export const changeTransactionDates = (ids: readonly number[], date: string) =>
  invoke<unknown>('change_transaction_dates', { ids, date });

// Loading a transaction into a form ---------------------------------------------

interface HeaderRow {
  kind: string;
  date: string;
  reference: string | null;
  memo: string | null;
  payee_id: number | null;
  due_date: string | null;
  ship_to: string | null;
  delivery: string | null;
  no_tax_reason: string | null;
  tax_state: string | null;
}

interface LineRow {
  id: number;
  account_id: number;
  amount: number;
  memo: string | null;
  quantity: number | null;
  unit_price: number | null;
  taxable: number | null;
  tax_rate_id: number | null;
  product_id: number | null;
  project_id: number | null;
  track1_id: number | null;
  track2_id: number | null;
  billable_customer_id: number | null;
  billed_invoice_id: number | null;
  billed_cost_id: number | null;
  po_line_id: number | null;
  po_quantity: number | null;
  billed_time_id: number | null;
}

function splitOf(row: LineRow): SplitInput {
  const split: SplitInput = {
    id: row.id,
    accountId: row.account_id,
    amount: row.amount,
    quantity: row.quantity,
    unitPrice: row.unit_price,
    taxable: row.taxable === null ? null : row.taxable === 1,
    taxRateId: row.tax_rate_id,
    productId: row.product_id,
    projectId: row.project_id,
    track1Id: row.track1_id,
    track2Id: row.track2_id,
    billableCustomerId: row.billable_customer_id,
    billedInvoiceId: row.billed_invoice_id,
    billedCostId: row.billed_cost_id,
    billedTimeId: row.billed_time_id,
    poLineId: row.po_line_id,
    poQuantity: row.po_quantity,
  };
  if (row.memo !== null) split.memo = row.memo;
  return split;
}

// The transaction as forms edit it, without the cost lines the stock engine
// writes (those are never loaded into a form nor sent back by one).
export async function loadTransaction(id: number): Promise<TransactionInput | null> {
  const header = await selectOne<HeaderRow>(
    'SELECT kind, date, reference, memo, payee_id, due_date, ship_to, delivery, no_tax_reason, tax_state FROM transactions WHERE id = $1',
    [id],
  );
  if (!header) return null;
  const [lines, applications, billed] = await Promise.all([
    select<LineRow>(
      `SELECT id, account_id, amount, memo, quantity, unit_price, taxable, tax_rate_id, product_id, project_id,
              track1_id, track2_id, billable_customer_id, billed_invoice_id, billed_cost_id, po_line_id, po_quantity,
              billed_time_id
         FROM splits WHERE transaction_id = $1 AND stock_cost = 0 ORDER BY id`,
      [id],
    ),
    APPLYING_KINDS.includes(header.kind)
      ? select<ApplicationInput>('SELECT invoice_id AS invoiceId, amount FROM payment_applications WHERE payment_id = $1', [id])
      : Promise.resolve(null),
    header.kind === 'invoice'
      ? select<{ id: number }>('SELECT id FROM splits WHERE billed_invoice_id = $1 ORDER BY id', [id])
      : Promise.resolve(null),
  ]);
  const txn: TransactionInput = {
    kind: header.kind,
    date: header.date,
    payeeId: header.payee_id,
    dueDate: header.due_date,
    shipTo: header.ship_to,
    delivery: header.delivery,
    noTaxReason: header.no_tax_reason,
    taxState: header.tax_state,
    splits: lines.map(splitOf),
  };
  if (header.reference !== null) txn.reference = header.reference;
  if (header.memo !== null) txn.memo = header.memo;
  if (applications) txn.applications = applications;
  if (billed) txn.billedLines = billed.map((row) => row.id);
  return txn;
}

export async function loadSplitIds(id: number): Promise<number[]> {
  const rows = await select<{ id: number }>('SELECT id FROM splits WHERE transaction_id = $1 AND stock_cost = 0 ORDER BY id', [id]);
  return rows.map((row) => row.id);
}

export interface VoidInfo {
  kind: string;
  date: string;
  reference: string | null;
  payee: string | null;
  voided_at: string;
  reason: string | null;
  amount: number | null;
  account: string | null;
}

export function loadVoidInfo(id: number): Promise<VoidInfo | null> {
  return selectOne<VoidInfo>(
    `SELECT t.kind, t.date, t.reference, p.name AS payee, t.voided_at, t.void_reason AS reason,
            t.void_amount AS amount, a.name AS account
       FROM transactions t LEFT JOIN payees p ON p.id = t.payee_id LEFT JOIN accounts a ON a.id = t.void_account_id
      WHERE t.id = $1 AND t.voided_at IS NOT NULL`,
    [id],
  );
}

export async function transactionKind(id: number): Promise<string | null> {
  return (await selectOne<{ kind: string }>('SELECT kind FROM transactions WHERE id = $1', [id]))?.kind ?? null;
}

// The journal's pages -------------------------------------------------------------

export const JOURNAL_PAGE_SIZE = 25;

export interface JournalKey {
  date: string;
  id: number;
}

// Where a page starts: the newest entries, the oldest (the last page), or
// next to a key of the page before or after it. Pages are found by their
// keys on (date, id), so paging never reads the entries it skips.
export type JournalCursor = PageCursor<JournalKey>;

export interface JournalPage {
  rows: JournalListRow[];
  total: number;
  first: JournalKey | null;
  last: JournalKey | null;
}

export async function countJournal(allKinds: boolean): Promise<number> {
  const built = journalCountSql(allKinds);
  return (await selectOne<{ n: number }>(built.sql, built.params))?.n ?? 0;
}

// The ids of one page, newest first, and their lines with a non-zero amount
// (debits before credits). A page runs newest first, so "after" a key means
// older than it. `count` (the listing's total) sizes the last page.
export function journalPageSql(cursor: JournalCursor, allKinds: boolean, count: number): { rows: QuerySql; keys: QuerySql } {
  const kindFilter = allKinds ? '' : "kind = 'journal'";
  const where = (extra: string) => {
    const parts = [kindFilter, extra].filter(Boolean);
    return parts.length > 0 ? `WHERE ${parts.join(' AND ')}` : '';
  };
  let pageSql: string;
  const params: SqlValue[] = [];
  if ('after' in cursor) {
    pageSql = `SELECT id, date FROM transactions ${where('(date, id) < ($1, $2)')} ORDER BY date DESC, id DESC LIMIT ${JOURNAL_PAGE_SIZE}`;
    params.push(cursor.after.date, cursor.after.id);
  } else if ('before' in cursor) {
    pageSql = `SELECT id, date FROM transactions ${where('(date, id) > ($1, $2)')} ORDER BY date, id LIMIT ${JOURNAL_PAGE_SIZE}`;
    params.push(cursor.before.date, cursor.before.id);
  } else if (cursor.at === 'last') {
    pageSql = `SELECT id, date FROM transactions ${where('')} ORDER BY date, id LIMIT ${lastPageSize(count, JOURNAL_PAGE_SIZE)}`;
  } else {
    pageSql = `SELECT id, date FROM transactions ${where('')} ORDER BY date DESC, id DESC LIMIT ${JOURNAL_PAGE_SIZE}`;
  }
  return {
    rows: {
      sql: `WITH page AS (${pageSql})
       SELECT t.id AS transaction_id, t.kind, p.name AS payee, t.date, t.reference, t.memo,
              s.id AS split_id, a.code AS account_code, a.name AS account_name, s.amount, s.memo AS split_memo
         FROM page JOIN transactions t ON t.id = page.id
         JOIN splits s ON s.transaction_id = t.id AND s.amount <> 0
         JOIN accounts a ON a.id = s.account_id
         LEFT JOIN payees p ON p.id = t.payee_id
        ORDER BY t.date DESC, t.id DESC, s.amount < 0, s.id`,
      params,
    },
    keys: { sql: `SELECT date, id FROM (${pageSql}) ORDER BY date DESC, id DESC`, params },
  };
}

export const journalCountSql = (allKinds: boolean): QuerySql => ({
  sql: `SELECT COUNT(*) AS n FROM transactions${allKinds ? '' : " WHERE kind = 'journal'"}`,
  params: [],
});

export async function loadJournalPage(cursor: JournalCursor, allKinds: boolean, total?: number): Promise<JournalPage> {
  const count = total ?? (await countJournal(allKinds));
  const built = journalPageSql(cursor, allKinds, count);
  const [rows, keys] = await Promise.all([select<JournalListRow>(built.rows.sql, built.rows.params), select<JournalKey>(built.keys.sql, built.keys.params)]);
  return { rows, total: count, first: keys[0] ?? null, last: keys[keys.length - 1] ?? null };
}

export async function journalReferences(prefix: string): Promise<string[]> {
  const escaped = prefix.replace(/[\\%_]/g, (c) => `\\${c}`);
  const rows = await select<{ reference: string }>(
    "SELECT reference FROM transactions WHERE kind = 'journal' AND reference LIKE $1 ESCAPE '\\'",
    [`${escaped}%`],
  );
  return rows.map((row) => row.reference);
}

// Recent and searched transactions -------------------------------------------------

// For each kind, the bank or card account of its most recently created
// transaction that had one.
export async function lastMoneyAccounts(): Promise<Record<string, number>> {
  const rows = await select<{ kind: string; account_id: number }>(
    `WITH latest AS (
       SELECT t.kind, t.id, ROW_NUMBER() OVER (PARTITION BY t.kind ORDER BY t.created_at DESC, t.id DESC) AS n
         FROM transactions t
        WHERE EXISTS (SELECT 1 FROM splits s JOIN accounts a ON a.id = s.account_id
                       WHERE s.transaction_id = t.id AND a.subtype IN ('bank', 'credit_card')))
     SELECT latest.kind,
            (SELECT s.account_id FROM splits s JOIN accounts a ON a.id = s.account_id
              WHERE s.transaction_id = latest.id AND a.subtype IN ('bank', 'credit_card') ORDER BY s.id LIMIT 1) AS account_id
       FROM latest WHERE n = 1`,
  );
  return Object.fromEntries(rows.map((row) => [row.kind, row.account_id]));
}

export async function lastDepositAccount(customerId: number): Promise<number | null> {
  const row = await selectOne<{ account_id: number }>(
    `SELECT s.account_id FROM transactions t JOIN splits s ON s.transaction_id = t.id JOIN accounts a ON a.id = s.account_id
      WHERE t.kind = 'payment' AND t.payee_id = $1 AND a.subtype = 'bank' AND a.is_active = 1
      ORDER BY t.created_at DESC, t.id DESC, s.id LIMIT 1`,
    [customerId],
  );
  return row?.account_id ?? null;
}

export function recentTransactions(limit = 10): Promise<TransactionSummary[]> {
  return select<TransactionSummary>(`${TRANSACTION_LIST_SQL} ORDER BY t.id DESC LIMIT $1`, [limit]);
}

// The typed text is matched literally: % and _ in it are not wildcards.
export function likePattern(text: string): string {
  return `%${text.replace(/[\\%_]/g, (c) => `\\${c}`)}%`;
}

export function searchTransactions(text: string, limit = 20): Promise<TransactionSummary[]> {
  const amount = parseMoney(text);
  return select<TransactionSummary>(
    `SELECT * FROM (${TRANSACTION_LIST_SQL}
        AND (t.memo LIKE $1 ESCAPE '\\' OR p.name LIKE $1 ESCAPE '\\' OR t.reference LIKE $1 ESCAPE '\\'
             OR t.date LIKE $1 ESCAPE '\\'
             OR EXISTS (SELECT 1 FROM splits s JOIN accounts a ON a.id = s.account_id
                         WHERE s.transaction_id = t.id AND (a.name LIKE $1 ESCAPE '\\' OR s.memo LIKE $1 ESCAPE '\\'))
             OR ($2 IS NOT NULL AND (SELECT COALESCE(SUM(s.amount), 0) FROM splits s
                                      WHERE s.transaction_id = t.id AND s.amount > 0) = ABS($2))))
      ORDER BY date DESC, id DESC LIMIT $3`,
    [likePattern(text), amount, limit],
  );
}

export interface CategorySuggestion {
  accountId: number;
  source: 'default' | 'last';
}

export async function suggestedCategory(payeeId: number, kind: string): Promise<CategorySuggestion | null> {
  const payee = await selectOne<{ default_account_id: number | null }>('SELECT default_account_id FROM payees WHERE id = $1', [payeeId]);
  if (payee?.default_account_id) return { accountId: payee.default_account_id, source: 'default' };
  const last = await selectOne<{ account_id: number }>(
    `SELECT s.account_id FROM transactions t JOIN splits s ON s.transaction_id = t.id
      WHERE t.payee_id = $1 AND t.kind = $2
        AND s.id > (SELECT MIN(f.id) FROM splits f WHERE f.transaction_id = t.id)
      ORDER BY t.date DESC, t.id DESC, s.id LIMIT 1`,
    [payeeId, kind],
  );
  return last ? { accountId: last.account_id, source: 'last' } : null;
}

export async function firstTransactionDate(): Promise<string | null> {
  return (await selectOne<{ first: string | null }>('SELECT MIN(date) AS first FROM transactions'))?.first ?? null;
}

// The day the bank saw each line of an account that is tied to bank lines
// whose amounts add up to the lines' (see clearedLines).
export async function loadBankDates(accountId: number): Promise<Map<number, string>> {
  const rows = await select<{ split_id: number; bank_date: string }>(clearedLinesSql('$1', null), [accountId]);
  return new Map(rows.map((row) => [row.split_id, row.bank_date]));
}
