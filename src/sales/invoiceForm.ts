// What the invoice, credit memo and estimate form works out apart from its
// screen: the customer's defaults, terms and due dates, the problems that
// stop a save (in the order the user sees them), the record it saves, the
// text beside the tax and the sentences it closes with. Pure.
import { addDays, daysBetween, formatMoney } from '../format';
import { automaticRateText } from './autoTax';
import type { DocumentSummary } from './lines';
import { formatRatePpm } from './rates';
import type { AutomaticTax } from './useAutomaticTax';
import type { ApplicationInput, SplitInput, TransactionInput } from './types';

export type SalesMode = 'invoice' | 'credit_memo' | 'estimate';

export interface AccountLike {
  id: number;
  type: string;
  subtype: string | null;
  code?: string | null;
  is_active: number;
}

export interface CustomerLike {
  id: number;
  name: string;
  terms_days: number | null;
  tax_exempt: number;
  tax_rate_id: number | null;
  default_account_id: number | null;
  ship_address: string | null;
}

export interface RateLike {
  id: number;
  name: string;
  rate_ppm: number;
  account_id: number;
  is_active: number;
  is_auto: number;
}

export function receivableAccountId(accounts: readonly AccountLike[]): number | null {
  return accounts.find((a) => a.subtype === 'receivable' && a.is_active === 1)?.id ?? null;
}

// The income account with code 4000, else the first active income account.
export function defaultIncomeAccountId(accounts: readonly AccountLike[]): number | null {
  const income = accounts.filter((a) => a.type === 'income' && a.is_active === 1);
  return (income.find((a) => a.code === '4000') ?? income[0])?.id ?? null;
}

export function customerCategory(customer: CustomerLike | null, fallback: number | null): number | null {
  return customer?.default_account_id ?? fallback;
}

// A new document's rate: none for a tax-exempt customer, else the customer's
// rate when active, else the default rate when active.
export function startingRateId(customer: CustomerLike | null, rates: readonly RateLike[], defaultRateId: number | null): number | null {
  if (customer?.tax_exempt) return null;
  const active = (id: number | null | undefined) => (id != null && rates.some((r) => r.id === id && r.is_active === 1) ? id : null);
  return active(customer?.tax_rate_id) ?? active(defaultRateId);
}

export const dueDateAfter = (date: string, terms: number) => addDays(date, terms);

// The terms of a typed due date; none when it falls before the date.
export function termsUntil(date: string, dueDate: string): number | null {
  const days = daysBetween(date, dueDate);
  return days < 0 ? null : days;
}

// For a credit memo the summary's "invoice" becomes "credit".
export function summaryErrors(summary: DocumentSummary, mode: SalesMode): string[] {
  return mode === 'credit_memo' ? summary.errors.map((e) => e.replace('invoice', 'credit')) : summary.errors;
}

// The sentence an automatic-tax problem gives when saving.
export function automaticTaxError(tax: AutomaticTax): string | null {
  if (!tax.isAuto || tax.problem === null || tax.problem === '' || tax.estimateSavesUntaxed) return null;
  if (tax.problem === 'Needs an address') return 'Enter a ship-to address (street, then City, ST ZIP) so sales tax can be looked up.';
  if (tax.problem === 'Needs your company address') return 'Add your company address under Sales tax → Automatic sales tax.';
  if (tax.lookup.status === 'error' && !tax.lookup.signedOut) return `Couldn't look up sales tax: ${tax.problem}`;
  return tax.problem.endsWith('.') ? tax.problem : `${tax.problem}.`;
}

export interface SaveCheck {
  mode: SalesMode;
  estimateName: string;
  customerId: number | null;
  number: string;
  summary: DocumentSummary;
  creditProblem: string | null;
  shipTo: string;
  delivery: string;
  tax: AutomaticTax;
}

export function saveProblems(check: SaveCheck): string[] {
  const problems: string[] = [];
  if (check.customerId === null) problems.push('Choose a customer.');
  if (check.mode !== 'credit_memo' && check.number.trim() === '')
    problems.push(check.mode === 'invoice' ? 'Enter an invoice number.' : `Enter the ${check.estimateName.toLowerCase()} number.`);
  problems.push(...summaryErrors(check.summary, check.mode));
  if (check.creditProblem) problems.push(check.creditProblem);
  if (check.mode !== 'credit_memo' && check.shipTo.trim() !== '' && check.delivery === '')
    problems.push("Choose how the goods get there (Delivery), since there's a ship-to address.");
  const taxError = automaticTaxError(check.tax);
  if (taxError) problems.push(taxError);
  return problems;
}

export interface RecordInput {
  mode: SalesMode;
  date: string;
  dueDate: string;
  number: string;
  memo: string;
  customerId: number;
  shipTo: string;
  delivery: string;
  reason: string;
  summary: DocumentSummary;
  tax: AutomaticTax;
  savedTaxState: string | null;
  applications: ApplicationInput[];
}

const trimmedOrNull = (text: string) => (text.trim() === '' ? null : text.trim());

export const negateSplits = (splits: readonly SplitInput[]): SplitInput[] => splits.map((s) => ({ ...s, amount: -s.amount }));

export function documentRecord(input: RecordInput): TransactionInput {
  const { summary, tax } = input;
  const credit = input.mode === 'credit_memo';
  let noTaxReason: string | null = null;
  if (summary.tax === 0) noTaxReason = tax.question.notCollectedIn && tax.isAuto ? 'not_collected' : trimmedOrNull(input.reason);
  let taxState: string | null = null;
  if (tax.isAuto && summary.tax !== 0) taxState = tax.keepSaved ? input.savedTaxState : tax.lookup.status === 'ok' ? tax.lookup.answer.state : null;
  const record: TransactionInput = {
    kind: credit ? 'credit_memo' : 'invoice',
    date: input.date,
    reference: credit ? trimmedOrNull(input.number) : input.number.trim(),
    memo: trimmedOrNull(input.memo),
    payeeId: input.customerId,
    shipTo: credit ? null : trimmedOrNull(input.shipTo),
    delivery: credit ? null : trimmedOrNull(input.delivery),
    noTaxReason,
    taxState,
    splits: credit ? negateSplits(summary.splits) : summary.splits,
  };
  if (credit) record.applications = input.applications;
  else record.dueDate = input.dueDate || null;
  return record;
}

// The text beside the tax amount.
export function taxRowText(rate: RateLike | null, summary: DocumentSummary, tax: AutomaticTax, savedState: string | null): string {
  if (!rate) return '';
  if (!tax.isAuto) return `${formatRatePpm(rate.rate_ppm)} of ${formatMoney(summary.taxableAmount)}`;
  if (tax.keepSaved) return `As saved · ${savedState ?? ''}`;
  if (tax.question.notCollectedIn) return `None · ${tax.question.notCollectedIn}`;
  if (tax.lookup.status === 'ok' && tax.rates) return automaticRateText(tax.rates, summary.taxableAmount, tax.lookup.answer.state);
  if (tax.lookup.status === 'loading') return 'Looking up…';
  if (tax.lookup.status === 'error') {
    if (tax.estimateSavesUntaxed) return 'Not looked up';
    return tax.lookup.signedOut ? 'Sign in to look up' : "Couldn't look up";
  }
  return tax.problem ?? '';
}

export interface OverpaidMove {
  moved: number;
  kept: number;
  targetNumber: string | null;
}

// The end of the saved sentence after payments were moved off the invoice.
export function overpaidNote(customer: string, move: OverpaidMove | null): string {
  if (!move) return '';
  if (move.moved > 0) {
    const rest = move.kept > 0 ? `; ${formatMoney(move.kept)} kept as ${customer}'s credit.` : '.';
    return ` ${formatMoney(move.moved)} of what was paid moved to invoice ${move.targetNumber ?? ''}${rest}`;
  }
  return move.kept > 0 ? ` ${formatMoney(move.kept)} of what was paid is kept as ${customer}'s credit.` : '';
}

export function invoiceSavedText(number: string, customer: string, total: number): string {
  return `Saved invoice ${number.trim()} for ${customer} (${formatMoney(total)}).`;
}

export function creditSavedText(customer: string, total: number, applied: number): string {
  return `Saved a ${formatMoney(total)} credit for ${customer}${applied > 0 ? `, ${formatMoney(applied)} applied to invoices` : ''}.`;
}

export function creditOfferText(customer: string, credit: number, total: number): string {
  const part = total < credit ? ` (${formatMoney(total)} of it; the rest stays)` : '';
  return `Apply ${customer}'s ${formatMoney(credit)} credit to this invoice${part}`;
}

export function documentTitle(mode: SalesMode, editing: boolean, number: string, estimateName: string, from?: string | null, copyOf?: string | null): string {
  if (mode === 'credit_memo') return editing ? `Credit memo ${number}`.trim() : 'New credit memo';
  const noun = mode === 'invoice' ? 'invoice' : estimateName.toLowerCase();
  if (editing) return `${mode === 'invoice' ? 'Invoice' : estimateName} ${number}`.trim();
  if (from !== undefined && from !== null) return `New invoice from ${from || 'estimate'}`;
  return `New ${noun}${copyOf ? ` (copy of ${copyOf})` : ''}`;
}
