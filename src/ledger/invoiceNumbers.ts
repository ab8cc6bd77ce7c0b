// Invoice numbers: invoices and credit memos share one sequence of
// references, which the sales forms and recurring invoices continue.
import { selectRows as select } from '../db';

// The largest all-digit reference plus one; 1001 when there is none.
export function nextInvoiceNumber(references: readonly (string | null)[]): string {
  let largest: bigint | null = null;
  for (const reference of references) {
    if (reference === null || !/^\d+$/.test(reference)) continue;
    const value = BigInt(reference);
    if (largest === null || value > largest) largest = value;
  }
  return largest === null ? '1001' : String(largest + 1n);
}

export async function invoiceNumbers(): Promise<string[]> {
  const rows = await select<{ reference: string | null }>(
    "SELECT reference FROM transactions WHERE kind IN ('invoice', 'credit_memo') AND reference IS NOT NULL",
  );
  return rows.map((row) => row.reference as string);
}

// The next invoice number from the books in one read: the largest all-digit
// reference of the invoices and credit memos (compared as numbers of any
// length: longer without leading zeros is larger), plus one.
export async function nextInvoiceNumberInBooks(): Promise<string> {
  const rows = await select<{ reference: string }>(
    `SELECT reference FROM transactions
      WHERE kind IN ('invoice', 'credit_memo') AND reference <> '' AND reference NOT GLOB '*[^0-9]*'
      ORDER BY length(ltrim(reference, '0')) DESC, ltrim(reference, '0') DESC LIMIT 1`,
  );
  return nextInvoiceNumber(rows.map((row) => row.reference));
}
