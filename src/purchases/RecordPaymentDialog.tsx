import { useState } from 'react';
import { saveTransaction, type AccountRow, type TransactionInput } from '../ledger';
import { errorText } from '../shell';
import { DateField, Dialog } from '../ui';
import {
  methodReference,
  payableNow,
  payMethod,
  recordDate,
  recordPaymentText,
  recordScheduledGroup,
  scheduledPaymentRecord,
  type ScheduledGroup,
} from './scheduled';

export interface RecordPaymentDialogProps {
  group: ScheduledGroup;
  accounts: readonly AccountRow[];
  // The closing sentence once recorded; null when canceled.
  onClose: (message: string | null) => void;
}

// Records the bill payment a scheduled group planned, for what its bills
// still owe.
export function RecordPaymentDialog({ group, accounts, onClose }: RecordPaymentDialogProps) {
  const method = payMethod(group.first.method);
  const payableId = accounts.find((a) => a.subtype === 'payable' && a.is_active === 1)?.id ?? null;
  const [date, setDate] = useState(() => recordDate(group));
  const [reference, setReference] = useState(methodReference(method));
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const accountName = accounts.find((a) => a.id === group.first.pay_from_account_id)?.name ?? '';
  const amount = group.items.reduce((sum, item) => sum + payableNow(item), 0);
  // A group whose bills were paid another way has nothing left to record.
  const nothingLeft = amount === 0 ? (scheduledPaymentRecord(group.items, payableId, date, '') as string) : null;

  const record = async () => {
    setSaving(true);
    setError(null);
    try {
      const text = await recordScheduledGroup(
        group,
        payableId,
        date,
        reference,
        (txn, also) => saveTransaction(txn as TransactionInput, null, also),
      );
      onClose(text);
    } catch (e) {
      setError(errorText(e));
      setSaving(false);
    }
  };

  return (
    <Dialog open onClose={() => !saving && onClose(null)} className="dialog record-payment-dialog">
      <h2 className="dialog-title">Record payment</h2>
      <div className="dialog-body">
        <p>{recordPaymentText(group, accountName)}</p>
        <div className="field-row">
          <label className="field narrow">
            <span>Payment date</span>
            <DateField value={date} onChange={(e) => setDate(e.target.value)} required />
          </label>
          <label className="field narrow">
            <span>{method === 'check' ? 'Check # / reference' : 'Reference'}</span>
            <input value={reference} placeholder="Optional" onChange={(e) => setReference(e.target.value)} />
          </label>
        </div>
        {(error ?? nothingLeft) && (
          <p className="form-error" role="alert">
            {error ?? nothingLeft}
          </p>
        )}
      </div>
      <div className="dialog-buttons">
        <button type="button" className="secondary" disabled={saving} onClick={() => onClose(null)}>
          Cancel
        </button>
        <button type="button" className="primary" disabled={saving || amount === 0} onClick={() => void record()}>
          Record payment
        </button>
      </div>
    </Dialog>
  );
}
