// What the customer or vendor page says about the payee: the lines of its
// header, each activity row's balance and status, and the contact checks.
// Pure.
import { formatMoney } from '../format';
import type { PartyRow, PayeeContact, PayeeTransaction } from '../ledger';
import { DOCUMENT_STATUS_LABELS, documentStatus, termsLabel } from '../sales';
import { maskedNumber } from '../secure';

// A number still protected on this computer shows its stored hint; one
// protected without a hint shows no digits at all.
const masked = (value: string) => maskedNumber(value) || '••••';

export function contactLine(row: PartyRow): string[] {
  return [
    row.email,
    row.phone,
    row.mobile ? `Mobile ${row.mobile}` : null,
    row.fax ? `Fax ${row.fax}` : null,
    row.other_phone ? `Other ${row.other_phone}` : null,
    row.website,
  ].filter((part): part is string => Boolean(part));
}

export function detailLine(row: PartyRow, customFields: Record<string, string>): string[] {
  const parts: string[] = [];
  if (row.terms_days !== null && row.terms_days !== undefined) parts.push(`Terms: ${termsLabel(row.terms_days)}`);
  if (row.tax_exempt) parts.push('Tax exempt');
  if (row.credit_limit !== null && row.credit_limit !== undefined) parts.push(`Credit limit $${formatMoney(row.credit_limit)}`);
  if (row.account_number) parts.push(`Account no. ${row.account_number}`);
  if (row.track_1099) parts.push(`1099${row.tax_id ? ` · Tax ID ${masked(row.tax_id)}` : ' · no tax ID yet'}`);
  if (row.bank_account) parts.push(`ACH: account ${masked(row.bank_account)}`);
  for (const [name, value] of Object.entries(customFields)) if (value) parts.push(`${name}: ${value}`);
  return parts;
}

export interface ActivityCells {
  balance: string;
  status: string;
}

// Balance is total − paid where paid is known (a payment whose whole amount
// is applied shows none); documents show their status, a payment with an
// unapplied part "Credit".
export function activityCells(row: PayeeTransaction, today: string): ActivityCells {
  const known = row.paid !== null && row.paid !== undefined;
  const open = known ? row.total - (row.paid as number) : 0;
  let status = '';
  if (row.kind === 'invoice' || row.kind === 'bill') status = DOCUMENT_STATUS_LABELS[documentStatus(row.total, row.paid ?? 0, row.due_date, today)];
  else if (row.kind === 'payment' && open > 0) status = 'Credit';
  const balance = !known || (row.kind === 'payment' && open === 0) ? '' : formatMoney(open);
  return { balance, status };
}

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export function contactProblem(contact: Pick<PayeeContact, 'name' | 'email'>): string | null {
  if (contact.name.trim() === '') return 'Give the contact a name.';
  const email = (contact.email ?? '').trim();
  if (email !== '' && !EMAIL.test(email)) return "That email doesn't look right.";
  return null;
}
