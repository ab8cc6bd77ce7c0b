// The year's payments to vendors that may need a 1099: what each payee was
// paid from bank accounts (what counts) and by card (reported by the card
// company), who is marked for 1099s, and what a form still lacks.
import { getDatabase } from '../db';
import { formatMoney, reportYears } from '../format';
import { decryptFields, isEncryptedValue } from '../secure';
import { centsForCsv, COMPUTER_WORD, type CsvValue } from '../ui';

export interface Payments1099Row {
  id: number;
  name: string;
  track_1099: number;
  tax_id: string | null;
  address: string | null;
  bank_paid: number;
  card_paid: number;
}

export interface Tracked1099 extends Payments1099Row {
  needs1099: boolean;
  missing: string[];
}

export interface Classified1099 {
  threshold: number;
  tracked: Tracked1099[];
  toReview: Payments1099Row[];
}

// Money out of bank and card accounts per payee over the year's expenses,
// bill payments, deposits and card credits; money back in counts against it.
export const VENDOR_PAYMENTS_1099_SQL = `WITH paid AS (
  SELECT t.payee_id,
    -SUM(CASE WHEN a.subtype = 'bank' THEN s.amount ELSE 0 END) AS bank_paid,
    -SUM(CASE WHEN a.subtype = 'credit_card' THEN s.amount ELSE 0 END) AS card_paid
  FROM transactions t
  JOIN splits s ON s.transaction_id = t.id
  JOIN accounts a ON a.id = s.account_id
  WHERE t.kind IN ('expense', 'bill_payment', 'deposit', 'card_credit') AND t.date >= $1 AND t.date <= $2
    AND t.payee_id IS NOT NULL AND a.subtype IN ('bank', 'credit_card')
  GROUP BY t.payee_id
)
SELECT p.id, p.name, p.track_1099, p.tax_id, p.address, COALESCE(paid.bank_paid, 0) AS bank_paid, COALESCE(paid.card_paid, 0) AS card_paid
FROM payees p LEFT JOIN paid ON paid.payee_id = p.id
WHERE p.track_1099 = 1 OR COALESCE(paid.bank_paid, 0) > 0
ORDER BY p.name COLLATE NOCASE`;

export async function vendorPayments1099(from: string, to: string): Promise<Payments1099Row[]> {
  const db = await getDatabase();
  return decryptFields(await db.select<Payments1099Row>(VENDOR_PAYMENTS_1099_SQL, [from, to]), ['tax_id']);
}

export function threshold1099(year: number): number {
  return year < 2026 ? 60000 : 200000;
}

const blank = (text: string | null) => (text ?? '').trim() === '';
const byName = (a: { name: string }, b: { name: string }) => a.name.localeCompare(b.name, undefined, { sensitivity: 'base' });

export function classify1099(rows: readonly Payments1099Row[], year: number): Classified1099 {
  const threshold = threshold1099(year);
  const tracked = rows
    .filter((r) => r.track_1099 === 1)
    .map((r) => {
      const needs1099 = r.bank_paid >= threshold;
      const missing = needs1099 ? [...(blank(r.tax_id) ? ['tax ID'] : []), ...(blank(r.address) ? ['address'] : [])] : [];
      return { ...r, needs1099, missing };
    })
    .sort((a, b) => b.bank_paid - a.bank_paid || byName(a, b));
  const toReview = rows.filter((r) => r.track_1099 !== 1 && r.bank_paid >= threshold).sort((a, b) => b.bank_paid - a.bank_paid);
  return { threshold, tracked, toReview };
}

// The year the page opens on: last year until the forms are due, this year after.
export function default1099Year(today: string): number {
  const year = Number(today.slice(0, 4));
  return Number(today.slice(5, 7)) <= 3 ? year - 1 : year;
}

export async function firstTransactionDate(): Promise<string | null> {
  const db = await getDatabase();
  const [row] = await db.select<{ date: string | null }>('SELECT MIN(date) AS date FROM transactions');
  return row?.date ?? null;
}

export const years1099 = reportYears;

export function maskedTaxId(taxId: string | null): string {
  const digits = (taxId ?? '').replace(/\D/g, '');
  return (taxId ?? '').trim() === '' ? '' : `••${digits.slice(-4)}`;
}

export function status1099(row: Tracked1099, threshold: number): string {
  if (!row.needs1099) return `Under ${formatMoney(threshold)}`;
  return row.missing.length > 0 ? `Needs 1099 Missing ${row.missing.join(' and ')}` : 'Needs 1099';
}

export type Sort1099 = { column: 'vendor' | 'bank' | 'card' | 'form'; descending: boolean } | null;

// A header click: first the column's own direction, then reversed, then the
// order classify1099 gave.
export function nextSort1099(sort: Sort1099, column: NonNullable<Sort1099>['column']): Sort1099 {
  const first = column !== 'vendor';
  if (!sort || sort.column !== column) return { column, descending: first };
  return sort.descending === first ? { column, descending: !first } : null;
}

export function sorted1099(rows: readonly Tracked1099[], sort: Sort1099): Tracked1099[] {
  if (!sort) return [...rows];
  const key = (r: Tracked1099): number | string =>
    sort.column === 'vendor' ? r.name.toLowerCase() : sort.column === 'bank' ? r.bank_paid : sort.column === 'card' ? r.card_paid : r.needs1099 ? 1 + r.missing.length : 0;
  const sign = sort.descending ? -1 : 1;
  return [...rows].sort((a, b) => {
    const x = key(a);
    const y = key(b);
    return x < y ? -sign : x > y ? sign : 0;
  });
}

export function csvRows1099(rows: readonly Tracked1099[]): CsvValue[][] {
  const header: CsvValue[] = ['Vendor', 'Tax ID', 'Address', 'Paid from bank', 'Paid by card (not counted)', 'Needs 1099'];
  return [
    header,
    ...rows.map((r) => [
      r.name,
      isEncryptedValue(r.tax_id) ? `(locked on this ${COMPUTER_WORD})` : (r.tax_id ?? ''),
      r.address ?? '',
      centsForCsv(r.bank_paid),
      centsForCsv(r.card_paid),
      r.needs1099 ? 'Yes' : 'No',
    ]),
  ];
}

export function intro1099(threshold: number, year: number): string {
  return (
    `Vendors paid ${formatMoney(threshold)} or more in ${year} from your bank accounts usually need a 1099-NEC (services) or ` +
    `1099-MISC (rent and some other payments). Card payments aren't counted; the card company reports those. ` +
    `Check the IRS instructions for ${year} before filing.`
  );
}
