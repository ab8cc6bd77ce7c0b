// What the company calls its estimates, and reading one back as the invoice it
// would become. Estimates are kept in their own table, their lines as the
// invoice form's splits in JSON; they never touch the books.
import { getDatabase } from '../db';
import type { SplitInput, TransactionInput } from './types';

export const ESTIMATE_NAMES = ['Estimate', 'Quote', 'Proposal', 'Bid'] as const;

export interface EstimateNaming {
  name: string; // "Estimate", "Quote", "Proposal" or "Bid"
  plural: string;
  prefix: string; // of the numbers: E-1001, Q-1001…
  expiryDays: number;
}

// From the company settings: a stored name outside the four reads as
// "Estimate"; the expiry is a positive number of days, else 30.
export function estimateNaming(settings: Readonly<Record<string, string | undefined>>): EstimateNaming {
  const stored = settings.estimate_name ?? '';
  const name = (ESTIMATE_NAMES as readonly string[]).includes(stored) ? stored : 'Estimate';
  const days = Number(settings.estimate_expiry_days);
  const expiryDays = /^\d+$/.test(settings.estimate_expiry_days ?? '') && days > 0 ? days : 30;
  return { name, plural: `${name}s`, prefix: name[0], expiryDays };
}

// The number after the largest "{prefix}-{digits}" in use (the prefix in any
// case), counting from 1001: with "Q-1004" and "q-1010" the next quote is Q-1011.
export function nextEstimateNumber(numbers: ReadonlyArray<string | null>, prefix: string): string {
  const pattern = new RegExp(`^${prefix}-(\\d+)$`, 'i');
  let largest = 1000;
  for (const number of numbers) {
    const match = pattern.exec(number ?? '');
    if (match) largest = Math.max(largest, Number(match[1]));
  }
  return `${prefix}-${largest + 1}`;
}

export interface EstimateAsInvoice {
  id: number;
  status: string;
  invoiceId: number | null;
  txn: TransactionInput;
}

interface EstimateRow {
  id: number;
  number: string;
  payee_id: number | null;
  date: string;
  expires: string | null;
  status: string;
  memo: string | null;
  splits: string;
  invoice_id: number | null;
  ship_to: string | null;
  delivery: string | null;
  tax_state: string | null;
}

function parsedSplits(text: string): SplitInput[] {
  try {
    const splits: unknown = JSON.parse(text);
    return Array.isArray(splits) ? (splits as SplitInput[]) : [];
  } catch {
    return [];
  }
}

// The estimate as a new invoice transaction (its number as the reference, its
// expiry as the due date), or null when there is no such estimate.
export async function estimateAsInvoice(id: number): Promise<EstimateAsInvoice | null> {
  const db = await getDatabase();
  const [row] = await db.select<EstimateRow>(
    `SELECT id, number, payee_id, date, expires, status, memo, splits, invoice_id, ship_to, delivery, tax_state
       FROM estimates WHERE id = $1`,
    [id],
  );
  if (!row) return null;
  return {
    id: row.id,
    status: row.status,
    invoiceId: row.invoice_id,
    txn: {
      kind: 'invoice',
      date: row.date,
      reference: row.number,
      memo: row.memo,
      payeeId: row.payee_id,
      dueDate: row.expires,
      shipTo: row.ship_to,
      delivery: row.delivery,
      taxState: row.tax_state,
      splits: parsedSplits(row.splits),
    },
  };
}

export async function estimateNumbers(): Promise<string[]> {
  const db = await getDatabase();
  const rows = await db.select<{ number: string }>('SELECT number FROM estimates');
  return rows.map((row) => row.number);
}
