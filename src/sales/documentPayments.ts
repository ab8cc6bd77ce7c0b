// The invoice-side changes to payments: moving what was overpaid on an edited
// invoice off its payments (onto another invoice, or left unapplied as the
// customer's credit), and applying a customer's open credits to a new
// invoice. Each is planned here as the payments saved again with their new
// applications; the invoice form saves them in the same write as the invoice,
// so the invoice and its payments change together or not at all.
import { loadTransaction, type TransactionSave } from '../ledger';
import { paymentsOn } from './openDocuments';
import type { TransactionInput } from './types';

export type LoadPayment = (id: number) => Promise<TransactionInput | null>;

export interface MoveTarget {
  invoiceId: number;
  open: number;
}

export interface PaymentMoves {
  // The payments saved again, before the invoice whose total drops.
  saves: TransactionSave[];
  moved: number; // onto the target
  kept: number; // left unapplied on the payments
}

// The payment's applications with `amount` taken off the one to `invoiceId`
// and `added` put on `targetId`.
function shiftApplications(
  txn: TransactionInput,
  invoiceId: number,
  amount: number,
  targetId: number | null,
  added: number,
): TransactionInput {
  const applications = (txn.applications ?? [])
    .map((a) => (a.invoiceId === invoiceId ? { ...a, amount: a.amount - amount } : a))
    .filter((a) => a.amount > 0);
  if (targetId !== null && added > 0) {
    const onTarget = applications.find((a) => a.invoiceId === targetId);
    if (onTarget) onTarget.amount += added;
    else applications.push({ invoiceId: targetId, amount: added });
  }
  return { ...txn, applications };
}

// Takes `excess` off the invoice's payments, newest payment first; with a
// target, as much of it as the target has open goes onto the target.
export async function planPaymentMoves(
  invoiceId: number,
  excess: number,
  target: MoveTarget | null,
  load: LoadPayment = loadTransaction,
  applications?: readonly { payment_id: number; amount: number }[],
): Promise<PaymentMoves> {
  const onInvoice = applications ?? (await paymentsOn(invoiceId));
  const newestFirst = [...onInvoice].reverse();
  const saves: TransactionSave[] = [];
  let left = excess;
  let targetOpen = target?.open ?? 0;
  let moved = 0;
  for (const application of newestFirst) {
    if (left <= 0) break;
    const previous = await load(application.payment_id);
    if (!previous) continue;
    const taken = Math.min(application.amount, left);
    const onTarget = target ? Math.max(0, Math.min(taken, targetOpen)) : 0;
    saves.push({ id: application.payment_id, txn: shiftApplications(previous, invoiceId, taken, target?.invoiceId ?? null, onTarget) });
    left -= taken;
    targetOpen -= onTarget;
    moved += onTarget;
  }
  return { saves, moved, kept: excess - left - moved };
}

export interface OpenCredit {
  id: number;
  open: number;
}

export interface CreditApplications {
  // The credits saved again after the invoice, each applying to it.
  saves: TransactionSave[];
  applied: number;
}

// Applies the customer's open credits (in the order given: by date, then id)
// to the invoice saved at `invoicePlace` of the same call, up to `amount`.
export async function planCreditApplications(
  credits: readonly OpenCredit[],
  amount: number,
  invoicePlace: number,
  load: LoadPayment = loadTransaction,
): Promise<CreditApplications> {
  const saves: TransactionSave[] = [];
  let left = amount;
  for (const credit of credits) {
    if (left <= 0) break;
    const txn = await load(credit.id);
    if (!txn) continue;
    const applied = Math.min(credit.open, left);
    if (applied <= 0) continue;
    saves.push({ id: credit.id, txn, appliesToSaved: [{ save: invoicePlace, amount: applied }] });
    left -= applied;
  }
  return { saves, applied: amount - left };
}
