// The Expenses page's data: a period's expenses read in one query, then
// filtered, searched, totalled and paged in the page, and the CSV it exports.
import { getDatabase } from '../db';
import { formatDate, formatMoney } from '../format';
import { centsForCsv, safeFileName, type CsvValue } from '../ui';

export interface ExpenseRow {
  id: number;
  date: string;
  reference: string | null;
  memo: string | null;
  payee: string | null;
  paid_from_id: number | null;
  total: number;
  category_ids: string | null;
  attachments: number;
}

export const EXPENSES_PAGE_SIZE = 100;

// The paying line is the expense's first; a voided expense has no lines left
// and shows the account it was voided from.
export const EXPENSES_BETWEEN_SQL = `WITH e AS (
  SELECT t.id, t.date, t.reference, t.memo, t.voided_at, t.void_reason, t.void_account_id, t.payee_id,
    (SELECT MIN(s.id) FROM splits s WHERE s.transaction_id = t.id) AS first_split
  FROM transactions t
  WHERE t.kind = 'expense' AND t.date >= $1 AND t.date <= $2
)
SELECT e.id, e.date, e.reference,
  CASE WHEN e.voided_at IS NULL THEN e.memo WHEN COALESCE(TRIM(e.void_reason), '') = '' THEN 'VOID' ELSE 'VOID: ' || e.void_reason END AS memo,
  p.name AS payee,
  COALESCE((SELECT s.account_id FROM splits s WHERE s.id = e.first_split), e.void_account_id) AS paid_from_id,
  CASE WHEN e.voided_at IS NULL THEN -COALESCE((SELECT s.amount FROM splits s WHERE s.id = e.first_split), 0) ELSE 0 END AS total,
  (SELECT group_concat(DISTINCT s.account_id) FROM splits s WHERE s.transaction_id = e.id AND s.id <> e.first_split) AS category_ids,
  (SELECT COUNT(*) FROM attachments a WHERE a.transaction_id = e.id) AS attachments
FROM e
LEFT JOIN payees p ON p.id = e.payee_id
WHERE e.first_split IS NOT NULL OR e.voided_at IS NOT NULL
ORDER BY e.date DESC, e.id DESC`;

export async function expensesBetween(from: string, to: string): Promise<ExpenseRow[]> {
  const db = await getDatabase();
  return db.select<ExpenseRow>(EXPENSES_BETWEEN_SQL, [from, to]);
}

export interface ExpenseFilters {
  paidFrom: number | null;
  category: number | null;
  search: string;
}

export function categoryIdsOf(row: ExpenseRow): number[] {
  return (row.category_ids ?? '').split(',').filter(Boolean).map(Number);
}

export function categoryNames(row: ExpenseRow, accountName: (id: number) => string): string {
  return categoryIdsOf(row).map(accountName).join(', ');
}

export function filterExpenses(rows: readonly ExpenseRow[], filters: ExpenseFilters, accountName: (id: number) => string): ExpenseRow[] {
  const words = filters.search.toLowerCase().split(/\s+/).filter(Boolean);
  return rows.filter((row) => {
    if (filters.paidFrom !== null && row.paid_from_id !== filters.paidFrom) return false;
    if (filters.category !== null && !categoryIdsOf(row).includes(filters.category)) return false;
    if (words.length === 0) return true;
    const text = [row.payee ?? '', row.memo ?? '', row.reference ?? '', categoryNames(row, accountName), formatMoney(row.total)].join(' ').toLowerCase();
    return words.every((word) => text.includes(word));
  });
}

export interface ExpensePage {
  rows: ExpenseRow[];
  page: number;
  pages: number;
  total: number;
}

export function pageOfExpenses(rows: readonly ExpenseRow[], page: number): ExpensePage {
  const pages = Math.max(1, Math.ceil(rows.length / EXPENSES_PAGE_SIZE));
  const shown = Math.min(Math.max(0, page), pages - 1);
  return {
    rows: rows.slice(shown * EXPENSES_PAGE_SIZE, (shown + 1) * EXPENSES_PAGE_SIZE),
    page: shown,
    pages,
    total: rows.reduce((sum, row) => sum + row.total, 0),
  };
}

export function expenseCountText(n: number, from: string, to: string): string {
  return `${n} ${n === 1 ? 'expense' : 'expenses'}, ${formatDate(from)} – ${formatDate(to)}`;
}

export function rangeProblem(from: string, to: string): string | null {
  return from > to ? 'The start date is after the end date.' : null;
}

export function filterButtonLabel(filters: ExpenseFilters): string {
  const on = (filters.paidFrom !== null ? 1 : 0) + (filters.category !== null ? 1 : 0);
  return on === 0 ? 'Filter' : `Filter (${on} on)`;
}

export function expensesCsv(
  companyName: string,
  from: string,
  to: string,
  rows: readonly ExpenseRow[],
  accountName: (id: number) => string,
  accountLabel: (id: number) => string,
): { fileName: string; rows: CsvValue[][] } {
  const total = rows.reduce((sum, row) => sum + row.total, 0);
  return {
    fileName: safeFileName(`${companyName} - Expenses - ${from} to ${to}.csv`),
    rows: [
      [companyName],
      ['Expenses'],
      [`${from} to ${to}`],
      [],
      ['Date', 'No.', 'Vendor', 'Category', 'Paid from', 'Memo', 'Amount'],
      ...rows.map((row) => [
        row.date,
        row.reference ?? '',
        row.payee ?? '',
        categoryNames(row, accountName),
        row.paid_from_id === null ? '' : accountLabel(row.paid_from_id),
        row.memo ?? '',
        centsForCsv(row.total),
      ]),
      ['', '', '', '', '', 'Total', centsForCsv(total)],
    ],
  };
}
