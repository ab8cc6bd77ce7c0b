// What a printed invoice or estimate shows, from its saved splits: the
// lines, the totals, and the words beside the pay link.
import { termsLabel } from './lines';
import { formatRatePpm } from './rates';
import type { SplitInput } from './types';
import { daysBetween } from '../format';

export interface PrintedLine {
  productName: string | null;
  description: string;
  quantity: number;
  rate: number; // cents
  amount: number; // cents
  taxable: boolean;
}

// The description drops a first memo line that only repeats the product's
// name (any case, outer spaces ignored).
export function printedLines(splits: readonly SplitInput[], productName: (id: number) => string | null): PrintedLine[] {
  return splits
    .slice(1)
    .filter((s) => s.taxRateId == null)
    .map((s) => {
      const name = s.productId != null ? productName(s.productId) : null;
      const memoLines = (s.memo ?? '').split('\n');
      const repeatsName = name !== null && memoLines[0].trim().toLowerCase() === name.trim().toLowerCase();
      return {
        productName: name,
        description: (repeatsName ? memoLines.slice(1) : memoLines).join('\n'),
        quantity: s.quantity ?? 1,
        rate: s.unitPrice ?? -s.amount,
        amount: -s.amount,
        taxable: s.taxable ?? true,
      };
    });
}

export interface PrintedTotals {
  subtotal: number;
  tax: number | null; // none when the document has no tax line
  taxRateId: number | null;
  total: number;
  payments: number;
  balance: number;
}

export function printedTotals(splits: readonly SplitInput[], payments: number): PrintedTotals {
  const taxSplit = splits.find((s) => s.taxRateId != null) ?? null;
  const total = splits[0]?.amount ?? 0;
  const tax = taxSplit ? -taxSplit.amount : null;
  return { subtotal: total - (tax ?? 0), tax, taxRateId: taxSplit?.taxRateId ?? null, total, payments, balance: total - payments };
}

// "Sales tax (State, 7.25%)" for a manual rate; "Sales tax (TX)" for tax
// looked up by address.
export function salesTaxLabel(rate: { name: string; rate_ppm: number; is_auto: number } | null, taxState: string | null): string {
  if (rate && !rate.is_auto) return `Sales tax (${rate.name}, ${formatRatePpm(rate.rate_ppm)})`;
  return taxState ? `Sales tax (${taxState})` : 'Sales tax';
}

// The terms between the date and the due date, when it is not before.
export function printedTerms(date: string, dueDate: string | null | undefined): string | null {
  if (!dueDate) return null;
  const days = daysBetween(date, dueDate);
  return days >= 0 ? termsLabel(days) : null;
}

export function payOnlineText(options: { card: boolean; bank: boolean }, showsLink: boolean, showsCode: boolean): string {
  const ways = options.card && options.bank ? 'By card or bank account' : options.card ? 'By card' : 'By bank account';
  if (showsCode && showsLink) return `${ways}, or scan the code`;
  if (showsCode) return `${ways}: scan the code`;
  return ways;
}
