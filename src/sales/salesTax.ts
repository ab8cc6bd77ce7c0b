// The company's sales-tax rates and the rows the filing periods are built from:
// tax and taxable sales per day, rate and state, and the payments of tax made
// to the agency. Failures are thrown as their sentence.
import { loadSettings, saveSetting } from '../companyData';
import { getDatabase, newRowId, SAVED_ID, type SqlValue, type Write } from '../db';
import { payeeByNameWrites, saveTransactions } from '../ledger';
import type { TaxActivityRow, TaxPaymentRow } from './returns';

export interface TaxRate {
  id: number;
  name: string;
  rate_ppm: number;
  account_id: number;
  account_name: string | null;
  is_active: number;
  is_auto: number;
  collected: number; // minus the sum of every split carrying the rate
}

export async function loadTaxRates(): Promise<TaxRate[]> {
  const db = await getDatabase();
  return db.select<TaxRate>(
    `SELECT r.id, r.name, r.rate_ppm, r.account_id, a.name AS account_name, r.is_active, r.is_auto,
            COALESCE((SELECT -SUM(s.amount) FROM splits s WHERE s.tax_rate_id = r.id), 0) AS collected
       FROM tax_rates r LEFT JOIN accounts a ON a.id = r.account_id
      ORDER BY r.name COLLATE NOCASE`,
  );
}

const DEFAULT_RATE_KEY = 'default_tax_rate_id';

export function defaultTaxRateIdOf(settings: Readonly<Record<string, string | undefined>>): number | null {
  const stored = settings[DEFAULT_RATE_KEY] ?? '';
  return /^\d+$/.test(stored) ? Number(stored) : null;
}

export async function defaultTaxRateId(): Promise<number | null> {
  return defaultTaxRateIdOf(await loadSettings());
}

export function setDefaultTaxRate(id: number | null): Promise<void> {
  return saveSetting(DEFAULT_RATE_KEY, id === null ? null : String(id));
}

export interface TaxRateInput {
  name: string;
  ratePpm: number;
  accountId: number;
  isActive: boolean;
}

// Adds or changes a rate; answers its id.
export async function saveTaxRate(id: number | null, rate: TaxRateInput): Promise<number> {
  const name = rate.name.trim();
  if (name === '') throw 'Give the tax rate a name.';
  const db = await getDatabase();
  const values: SqlValue[] = [name, rate.ratePpm, rate.accountId, rate.isActive ? 1 : 0];
  try {
    if (id === null) {
      const newId = await newRowId('tax_rates');
      await db.execute(
        'INSERT INTO tax_rates (id, name, rate_ppm, account_id, is_active) VALUES ($1, $2, $3, $4, $5)',
        [newId, ...values],
      );
      return newId;
    }
    await db.execute('UPDATE tax_rates SET name = $1, rate_ppm = $2, account_id = $3, is_active = $4 WHERE id = $5', [
      ...values,
      id,
    ]);
    return id;
  } catch (error) {
    if (String(error).includes('UNIQUE')) throw `There's already a tax rate named "${name}".`;
    throw error;
  }
}

// The one automatic rate (looked up by address): given an account it is made
// active on it, created when there is none; without one it is turned off.
export async function setAutomaticTaxRate(accountId: number | null): Promise<void> {
  const db = await getDatabase();
  const [existing] = await db.select<{ id: number }>('SELECT id FROM tax_rates WHERE is_auto = 1 ORDER BY id LIMIT 1');
  if (accountId === null) {
    if (existing) await db.execute('UPDATE tax_rates SET is_active = 0 WHERE id = $1', [existing.id]);
    return;
  }
  if (existing) {
    await db.execute('UPDATE tax_rates SET account_id = $1, is_active = 1 WHERE id = $2', [accountId, existing.id]);
    return;
  }
  const [taken] = await db.select<{ n: number }>(`SELECT COUNT(*) AS n FROM tax_rates WHERE name = 'Automatic'`);
  const name = taken && taken.n > 0 ? 'Automatic (by address)' : 'Automatic';
  await db.execute(
    'INSERT INTO tax_rates (id, name, rate_ppm, account_id, is_active, is_auto) VALUES ($1, $2, 0, $3, 1, 1)',
    [await newRowId('tax_rates'), name, accountId],
  );
}

// The ledger lines of the accrual basis: every split on its transaction's
// date. Callers wanting the cash basis pass the reports' cash-basis source.
export const ACCRUAL_LEDGER_LINES = `(SELECT s.id AS split_id, s.transaction_id, t.date, s.account_id, s.amount
  FROM splits s JOIN transactions t ON t.id = s.transaction_id)`;

// Per day, rate and state of invoices and credit memos: the tax (lines that
// carry the rate) and the taxable sales (lines marked taxable, under the rate
// of their document's tax line), both as collected (credit positive).
export async function taxActivityRows(ledgerLines: string = ACCRUAL_LEDGER_LINES): Promise<TaxActivityRow[]> {
  const db = await getDatabase();
  return db.select<TaxActivityRow>(
    `SELECT date, rate_id, state, SUM(taxable) AS taxable, SUM(tax) AS tax FROM (
       SELECT l.date AS date, t.tax_state AS state,
              COALESCE(s.tax_rate_id, (SELECT MIN(x.tax_rate_id) FROM splits x
                                        WHERE x.transaction_id = t.id AND x.tax_rate_id IS NOT NULL)) AS rate_id,
              CASE WHEN s.tax_rate_id IS NULL THEN -l.amount ELSE 0 END AS taxable,
              CASE WHEN s.tax_rate_id IS NULL THEN 0 ELSE -l.amount END AS tax
         FROM ${ledgerLines} l
         JOIN splits s ON s.id = l.split_id
         JOIN transactions t ON t.id = l.transaction_id
        WHERE t.kind IN ('invoice', 'credit_memo') AND (s.tax_rate_id IS NOT NULL OR s.taxable = 1))
      WHERE rate_id IS NOT NULL
      GROUP BY date, rate_id, state
      ORDER BY date`,
  );
}

export async function salesTaxPaymentRows(): Promise<TaxPaymentRow[]> {
  const db = await getDatabase();
  return db.select<TaxPaymentRow>(
    `SELECT p.period_start, t.date, t.id AS payment_id,
            COALESCE((SELECT SUM(s.amount) FROM splits s WHERE s.transaction_id = t.id AND s.amount > 0), 0) AS amount
       FROM sales_tax_payments p JOIN transactions t ON t.id = p.transaction_id
      ORDER BY t.date, t.id`,
  );
}

// The account the last payment of sales tax was paid from.
export async function lastTaxPaymentAccount(): Promise<number | null> {
  const db = await getDatabase();
  const [row] = await db.select<{ account_id: number }>(
    `SELECT s.account_id FROM sales_tax_payments p
       JOIN transactions t ON t.id = p.transaction_id
       JOIN splits s ON s.transaction_id = t.id AND s.amount < 0
      ORDER BY t.date DESC, t.id DESC, s.id LIMIT 1`,
  );
  return row?.account_id ?? null;
}

export interface SalesTaxPaymentInput {
  period: { start: string; end: string };
  date: string;
  bankId: number;
  taxAccountId: number;
  amount: number; // cents
  agency: string;
  reference: string;
}

// The agency paid, as a payee: the one of that name in any case, else a new
// one, added by the payment's own write; none for an empty name.
async function agencyPayee(agency: string): Promise<{ id: number; writes: Write[] } | null> {
  const name = agency.trim();
  if (name === '') return null;
  const db = await getDatabase();
  const [found] = await db.select<{ id: number }>('SELECT id FROM payees WHERE name = $1 COLLATE NOCASE ORDER BY id LIMIT 1', [name]);
  if (found) return { id: found.id, writes: [] };
  return payeeByNameWrites(name);
}

// A payment of sales tax: an expense from the bank account to the tax
// account, the row that says which period it paid and any new agency payee,
// saved in one write.
export async function recordSalesTaxPayment(payment: SalesTaxPaymentInput): Promise<number> {
  const payee = await agencyPayee(payment.agency);
  const payeeId = payee?.id ?? null;
  const reference = payment.reference.trim();
  const { start, end } = payment.period;
  const paymentRowId = await newRowId('sales_tax_payments');
  const [id] = await saveTransactions(
    [
      {
        txn: {
          kind: 'expense',
          date: payment.date,
          ...(reference ? { reference } : {}),
          memo: `Sales tax ${start} to ${end}`,
          payeeId,
          splits: [
            { accountId: payment.bankId, amount: -payment.amount },
            { accountId: payment.taxAccountId, amount: payment.amount },
          ],
        },
        also: [
          {
            sql: 'INSERT INTO sales_tax_payments (id, transaction_id, period_start, period_end) VALUES ($1, $2, $3, $4)',
            params: [paymentRowId, SAVED_ID, start, end],
          },
        ],
      },
    ],
    { before: payee?.writes ?? [] },
  );
  return id;
}
