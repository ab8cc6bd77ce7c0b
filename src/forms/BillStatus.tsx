import { Fragment } from 'react';
import { formatMoney, today } from '../format';
import { appliedPaymentLabel, billBalanceText, creditStatusText, creditUse, paymentsOfBill, scheduledPayments } from '../purchases';
import { DOCUMENT_STATUS_LABELS, documentStatus } from '../sales';
import { useQuery } from '../ui';

export interface BillStatusLineProps {
  billId: number;
  total: number;
  dueDate: string | null;
  onOpenTransaction: (id: number) => void;
  onPayBill?: () => void;
}

// A saved bill's standing: its status, what paid it, what it still owes and
// the payments planned for it.
export function BillStatusLine({ billId, total, dueDate, onOpenTransaction, onPayBill }: BillStatusLineProps) {
  const state = useQuery(async () => {
    const [payments, plans] = await Promise.all([paymentsOfBill(billId), scheduledPayments(billId)]);
    return { payments, plans };
  }, [billId]);
  if (state.status !== 'ok') return null;
  const { payments, plans } = state.data;
  const paid = payments.reduce((sum, p) => sum + p.amount, 0);
  const status = documentStatus(total, paid, dueDate, today());
  return (
    <p className="status-line" aria-label="Bill status">
      <span className={status === 'paid' ? 'badge muted' : status === 'overdue' ? 'badge danger' : 'badge'}>{DOCUMENT_STATUS_LABELS[status]}</span>{' '}
      {paid > 0 && (
        <>
          {`Paid ${formatMoney(paid)} of ${formatMoney(total)} (`}
          {payments.map((payment, i) => (
            <Fragment key={payment.id}>
              {i > 0 && ', '}
              <button type="button" className="link-button" onClick={() => onOpenTransaction(payment.id)}>
                {appliedPaymentLabel(payment)}
              </button>
            </Fragment>
          ))}
          {') · '}
        </>
      )}
      {billBalanceText(total, paid, plans)}
      {status !== 'paid' && onPayBill && (
        <button type="button" className="secondary small" onClick={onPayBill}>
          Pay bill
        </button>
      )}
      {payments.length === 1 && (
        <button type="button" className="secondary small" onClick={() => onOpenTransaction(payments[0].id)}>
          Edit payment
        </button>
      )}
    </p>
  );
}

export interface CreditStatusLineProps {
  creditId: number;
  total: number;
  onRecordRefund?: () => void;
  refundLabel?: string;
}

// A saved vendor credit or credit memo: what of it was applied or refunded, what is left.
export function CreditStatusLine({ creditId, total, onRecordRefund, refundLabel = 'Record refund' }: CreditStatusLineProps) {
  const state = useQuery(() => creditUse(creditId), [creditId]);
  if (state.status !== 'ok') return null;
  const available = total - state.data.applied - state.data.refunded;
  return (
    <p className="status-line" aria-label="Credit status">
      {creditStatusText(total, state.data)}
      {available > 0 && onRecordRefund && (
        <button type="button" className="secondary small" onClick={onRecordRefund}>
          {refundLabel}
        </button>
      )}
    </p>
  );
}
