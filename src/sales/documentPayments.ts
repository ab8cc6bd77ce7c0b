// The invoice-side operations that rewrite payments: moving what was overpaid
// on an edited invoice off its payments (onto another invoice, or left
// unapplied as the customer's credit), putting such a move back, and applying
// a customer's open credits to a new invoice. Each payment is its own save, so
// a failure part way saves back what had already changed.
import { loadTransaction, saveTransaction } from '../ledger';
import { paymentsOn } from './openDocuments';
import type { TransactionInput } from './types';

export interface PaymentStore {
  load: (id: number) => Promise<TransactionInput | null>;
  save: (txn: TransactionInput, id: number) => Promise<unknown>;
}

const LEDGER_STORE: PaymentStore = { load: loadTransaction, save: (txn, id) => saveTransaction(txn, id) };

export interface ChangedPayment {
  id: number;
  previous: TransactionInput;
}

export interface MoveTarget {
  invoiceId: number;
  open: number;
}

export interface MoveResult {
  changed: ChangedPayment[];
  moved: number; // onto the target
  kept: number; // left unapplied on the payments
}

// Saves each changed payment back as it was, newest change first. Every one
// is tried; the first failure is passed on once all were.
export async function restorePayments(changed: readonly ChangedPayment[], store: PaymentStore = LEDGER_STORE): Promise<void> {
  let failure: unknown = null;
  for (const payment of [...changed].reverse()) {
    try {
      await store.save(payment.previous, payment.id);
    } catch (error) {
      failure ??= error;
    }
  }
  if (failure !== null) throw failure;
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
export async function movePayments(
  invoiceId: number,
  excess: number,
  target: MoveTarget | null,
  store: PaymentStore = LEDGER_STORE,
  applications?: readonly { payment_id: number; amount: number }[],
): Promise<MoveResult> {
  const onInvoice = applications ?? (await paymentsOn(invoiceId));
  const newestFirst = [...onInvoice].reverse();
  const changed: ChangedPayment[] = [];
  let left = excess;
  let targetOpen = target?.open ?? 0;
  let moved = 0;
  try {
    for (const application of newestFirst) {
      if (left <= 0) break;
      const previous = await store.load(application.payment_id);
      if (!previous) continue;
      const taken = Math.min(application.amount, left);
      const onTarget = target ? Math.max(0, Math.min(taken, targetOpen)) : 0;
      const next = shiftApplications(previous, invoiceId, taken, target?.invoiceId ?? null, onTarget);
      await store.save(next, application.payment_id);
      changed.push({ id: application.payment_id, previous });
      left -= taken;
      targetOpen -= onTarget;
      moved += onTarget;
    }
  } catch (error) {
    await restorePayments(changed, store).catch(() => undefined);
    throw error;
  }
  return { changed, moved, kept: excess - left - moved };
}

export interface OpenCredit {
  id: number;
  open: number;
}

// Applies the customer's open credits (in the order given: by date, then id)
// to the invoice, up to `amount`; answers how much was applied.
export async function applyCredits(
  invoiceId: number,
  credits: readonly OpenCredit[],
  amount: number,
  store: PaymentStore = LEDGER_STORE,
): Promise<number> {
  let left = amount;
  for (const credit of credits) {
    if (left <= 0) break;
    const txn = await store.load(credit.id);
    if (!txn) continue;
    const applied = Math.min(credit.open, left);
    if (applied <= 0) continue;
    await store.save({ ...txn, applications: [...(txn.applications ?? []), { invoiceId, amount: applied }] }, credit.id);
    left -= applied;
  }
  return amount - left;
}
