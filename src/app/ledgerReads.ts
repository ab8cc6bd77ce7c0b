// The ledger reads the frame needs for the go-to search and for opening
// transactions by id.
import { getDatabase } from '../db';
import type { PayeeRow } from './nav/goTo';

export const TRANSACTION_KIND_LABELS: Readonly<Record<string, string>> = {
  journal: 'Journal entry',
  transfer: 'Transfer',
  expense: 'Expense',
  deposit: 'Deposit',
  card_credit: 'Credit card credit',
  invoice: 'Invoice',
  payment: 'Payment',
  bill: 'Bill',
  bill_payment: 'Bill payment',
  credit_memo: 'Credit memo',
  refund: 'Refund',
  vendor_credit: 'Vendor credit',
  vendor_refund: 'Vendor refund',
  paycheck: 'Paycheck',
  build: 'Build',
  stock_adjustment: 'Stock adjustment',
};

export interface TransactionSummary {
  id: number;
  kind: string;
  payee: string | null;
  date: string;
  reference: string | null;
  memo: string | null;
  total: number;
  accounts: string | null;
}

export async function loadPayees(): Promise<PayeeRow[]> {
  const db = await getDatabase();
  return db.select<PayeeRow>(
    `SELECT p.*, COUNT(t.id) AS transaction_count, MAX(t.date) AS last_used
       FROM payees p LEFT JOIN transactions t ON t.payee_id = p.id
      GROUP BY p.id
      ORDER BY p.name COLLATE NOCASE`,
  );
}

const SUMMARY_COLUMNS = `t.id, t.kind, p.name AS payee, t.date, t.reference, t.memo,
  (SELECT COALESCE(SUM(s.amount), 0) FROM splits s WHERE s.transaction_id = t.id AND s.amount > 0) AS total,
  (SELECT GROUP_CONCAT(a.name, ', ') FROM splits s JOIN accounts a ON a.id = s.account_id WHERE s.transaction_id = t.id) AS accounts`;

export async function recentTransactions(limit = 10): Promise<TransactionSummary[]> {
  const db = await getDatabase();
  return db.select<TransactionSummary>(
    `SELECT ${SUMMARY_COLUMNS} FROM transactions t LEFT JOIN payees p ON p.id = t.payee_id ORDER BY t.id DESC LIMIT $1`,
    [limit],
  );
}

// The typed text is matched literally: % and _ in it are not wildcards.
export function likePattern(text: string): string {
  return `%${text.replace(/[\\%_]/g, (c) => `\\${c}`)}%`;
}

export async function searchTransactions(text: string, cents: number, limit = 20): Promise<TransactionSummary[]> {
  const db = await getDatabase();
  return db.select<TransactionSummary>(
    `SELECT ${SUMMARY_COLUMNS} FROM transactions t LEFT JOIN payees p ON p.id = t.payee_id
      WHERE t.memo LIKE $1 ESCAPE '\\' OR p.name LIKE $1 ESCAPE '\\' OR t.reference LIKE $1 ESCAPE '\\'
         OR t.date LIKE $1 ESCAPE '\\'
         OR EXISTS (SELECT 1 FROM splits s JOIN accounts a ON a.id = s.account_id
                     WHERE s.transaction_id = t.id AND (a.name LIKE $1 ESCAPE '\\' OR s.memo LIKE $1 ESCAPE '\\'))
         OR (SELECT COALESCE(SUM(s.amount), 0) FROM splits s WHERE s.transaction_id = t.id AND s.amount > 0) = $2
      ORDER BY t.date DESC, t.id DESC LIMIT $3`,
    [likePattern(text), cents, limit],
  );
}

export async function transactionKind(id: number): Promise<string | null> {
  const db = await getDatabase();
  const rows = await db.select<{ kind: string }>('SELECT kind FROM transactions WHERE id = $1', [id]);
  return rows[0]?.kind ?? null;
}

export async function payRunOfPaycheck(transactionId: number): Promise<number | null> {
  const db = await getDatabase();
  const rows = await db.select<{ pay_run_id: number | null }>('SELECT pay_run_id FROM paychecks WHERE transaction_id = $1', [transactionId]);
  return rows[0]?.pay_run_id ?? null;
}

export function transactionLabel(row: TransactionSummary): string {
  const kind = TRANSACTION_KIND_LABELS[row.kind] ?? row.kind;
  return row.reference ? `${kind} ${row.reference}` : kind;
}
