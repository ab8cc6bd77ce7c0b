// Saving from the invoice form, less its screen. An invoice or credit memo
// is one write with everything that goes with it: the payments an edited
// invoice's lower total moves off it, the customer's ship-to address, the
// estimate it fills, the customer's open credit applied to it and the files
// picked for it. Either all of that is stored or none of it, so there is no
// save that half went through to explain. An estimate has its own save.
import { loadSettings } from '../companyData';
import { formatDate, formatMoney } from '../format';
import {
  saveTransactions,
  shipAddressWrite,
  type AttachedFile,
  type PayeeRow,
  type TransactionInput,
  type TransactionSave,
} from '../ledger';
import {
  creditSavedText,
  estimateInvoicedWrites,
  invoiceSavedText,
  openInvoicesOf,
  overpaidNote,
  planCreditApplications,
  planPaymentMoves,
  saveEstimate,
  type LoadPayment,
  type OpenCredit,
  type OpenDocument,
  type SalesMode,
} from '../sales';
import type { Write } from '../db';

// Where what an edited invoice was paid beyond its new total goes.
export type OverpaidChoice = 'apply' | 'move' | 'keep';

export interface OverpaidPlan {
  excess: number;
  // The other invoice it is applied to, for the choice "apply".
  target: OpenDocument | null;
}

export interface InvoiceSaveInput {
  mode: Exclude<SalesMode, 'estimate'>;
  editingId: number | null;
  record: TransactionInput;
  customer: PayeeRow | null;
  total: number;
  // What a credit memo applies to invoices.
  applied: number;
  shipTo: string;
  rememberShipTo: boolean;
  // The estimate this invoice fills, marked invoiced by the same save.
  estimateId: number | null;
  // The customer's open credits and how much of them to apply.
  creditOffer: { credits: readonly OpenCredit[]; amount: number } | null;
  overpaid: OverpaidPlan | null;
  files: AttachedFile[];
}

// The customer's saved ship-to follows the box: ticked keeps the current
// one; unticked clears it only when it is the current one. None when that
// changes nothing.
export function shipAddressChange(customer: PayeeRow, shipTo: string, remember: boolean): Write | null {
  const saved = customer.ship_address ?? '';
  const current = shipTo.trim();
  const next = remember ? current : saved === current ? '' : saved;
  return next === saved ? null : shipAddressWrite(customer.id, next);
}

// The invoice's own writes: the ship-to it changes and the estimate it fills.
async function invoiceWrites(input: InvoiceSaveInput): Promise<Write[]> {
  if (input.mode === 'credit_memo') return [];
  const writes: Write[] = [];
  const ship = input.customer ? shipAddressChange(input.customer, input.shipTo, input.rememberShipTo) : null;
  if (ship) writes.push(ship);
  if (input.estimateId !== null) writes.push(...(await estimateInvoicedWrites(input.estimateId, input.record.reference ?? null)));
  return writes;
}

// A credit dated in a closed period takes no new application: said before
// anything is saved, naming the credit, since the invoice's own date is fine.
async function refuseClosedCredits(credits: readonly TransactionSave[], customer: string): Promise<void> {
  if (credits.length === 0) return;
  const closing = (await loadSettings()).closing_date?.trim();
  const closed = closing ? credits.find((c) => c.txn.date <= closing) : undefined;
  if (closed)
    throw new Error(`${customer}'s credit from ${formatDate(closed.txn.date)} is in the closed period, so it can't be applied: untick it, or move the closing date in Company settings first.`);
}

// Saves the invoice or credit memo as one write; answers its id and the
// sentence that says what was saved.
export async function saveInvoice(input: InvoiceSaveInput, load?: LoadPayment): Promise<{ id: number; text: string }> {
  const moves = input.overpaid && input.editingId !== null
    ? await planPaymentMoves(input.editingId, input.overpaid.excess, input.overpaid.target ? { invoiceId: input.overpaid.target.id, open: input.overpaid.target.open } : null, load)
    : null;
  // The payments go before the invoice whose lower total they make room for;
  // the credits after the invoice they apply to.
  const place = moves?.saves.length ?? 0;
  const offer = input.mode === 'invoice' && input.creditOffer && input.creditOffer.amount > 0 && input.total > 0 ? input.creditOffer : null;
  const credits = offer ? await planCreditApplications(offer.credits, offer.amount, place, load) : null;
  await refuseClosedCredits(credits?.saves ?? [], input.customer?.name ?? '');
  const document: TransactionSave = { id: input.editingId, txn: input.record, also: await invoiceWrites(input), attachments: input.files };
  const ids = await saveTransactions([...(moves?.saves ?? []), document, ...(credits?.saves ?? [])]);
  const name = input.customer?.name ?? '';
  if (input.mode === 'credit_memo') return { id: ids[place], text: creditSavedText(name, input.total, input.applied) };
  const moved = moves ? { moved: moves.moved, kept: moves.kept, targetNumber: input.overpaid?.target?.number ?? null } : null;
  let text = invoiceSavedText(input.record.reference ?? '', name, input.total) + overpaidNote(name, moved);
  if (credits && credits.applied > 0) text += ` ${formatMoney(credits.applied)} of their credit applied.`;
  return { id: ids[place], text };
}

// An estimate changes no books: its own table and timeline, in one batch.
export async function saveEstimateFromForm(
  record: TransactionInput,
  editing: { id: number; txn: TransactionInput } | null,
  payeeName: (id: number | null | undefined) => string,
  estimateName: string,
  customer: string,
  total: number,
): Promise<string> {
  await saveEstimate(record, editing?.id ?? null, editing?.txn ?? null, payeeName);
  return `Saved ${estimateName.toLowerCase()} ${(record.reference ?? '').trim()} for ${customer} (${formatMoney(total)}).`;
}

// What the overpaid dialog starts with: the customer's other open invoices,
// the first one chosen when there is one, else a move to a new invoice.
export async function overpaidChoices(customerId: number | null, editingId: number): Promise<{ others: OpenDocument[]; choice: OverpaidChoice; targetId: number | null }> {
  const others = customerId === null ? [] : (await openInvoicesOf(customerId, null).catch(() => [])).filter((d) => d.id !== editingId);
  return { others, choice: others.length > 0 ? 'apply' : 'move', targetId: others[0]?.id ?? null };
}
