import { useState } from 'react';
import { addDays, formatMoney } from '../format';
import type { Write } from '../db';
import { expenseToBill, isBankOrCard, markAsVendorWrite, type AccountRow, type TransactionInput } from '../ledger';
import {
  changedToBillText,
  changeToBillHint,
  changeToBillProblem,
  DEFAULT_TERMS_DAYS,
  expenseToBillRecords,
  type ExpenseRecord,
} from '../purchases';
import { errorText } from '../shell';
import { AccountPicker, DateField, Dialog } from '../ui';

// The payee the bill is owed to, with the write that adds it when the form
// named a new one.
export interface BillPayee {
  id: number;
  name: string;
  termsDays: number | null;
  writes: Write[];
}

export interface ChangeToBillDialogProps {
  expenseId: number;
  record: ExpenseRecord;
  payee: BillPayee | null;
  accounts: AccountRow[];
  onCancel: () => void;
  onDone: (message: string) => void;
}

// Turns a saved expense into a bill owed to its payee, and, when it was
// already paid, the bill payment that settles it; the cost keeps its date.
export function ChangeToBillDialog({ expenseId, record, payee, accounts, onCancel, onDone }: ChangeToBillDialogProps) {
  const total = -(record.splits[0]?.amount ?? 0);
  const payableId = accounts.find((a) => a.subtype === 'payable' && a.is_active === 1)?.id ?? null;
  const [dueDate, setDueDate] = useState(addDays(record.date, payee?.termsDays ?? DEFAULT_TERMS_DAYS));
  const [paid, setPaid] = useState(false);
  const [paidOn, setPaidOn] = useState(record.date);
  const [paidFrom, setPaidFrom] = useState<number | null>(record.splits[0]?.accountId ?? null);
  const [checkNo, setCheckNo] = useState(record.reference ?? '');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const paidFromName = accounts.find((a) => a.id === paidFrom)?.name ?? null;
  const name = payee?.name ?? '';

  const change = async () => {
    const problem = changeToBillProblem(payableId, dueDate, paid ? { date: paidOn, accountId: paidFrom } : null);
    if (problem) {
      setError(problem);
      return;
    }
    setBusy(true);
    setError(null);
    try {
      const { bill, payment } = expenseToBillRecords(
        expenseId,
        record,
        payableId!,
        dueDate,
        paid ? { date: paidOn, accountId: paidFrom!, reference: checkNo } : null,
      );
      const before = payee ? [...payee.writes, markAsVendorWrite(payee.id, true)] : [];
      await expenseToBill(expenseId, bill as TransactionInput, payment as TransactionInput | null, before);
      onDone(changedToBillText(expenseId, name, total, paid));
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };

  return (
    <Dialog open onClose={() => !busy && onCancel()} className="dialog change-to-bill-dialog">
      <h2 className="dialog-title">Change to bill</h2>
      <div className="dialog-body">
        <p>{`${name} · ${formatMoney(total)}. The lines, attachments and history stay with the bill.`}</p>
        <label className="field">
          <span>Due date</span>
          <DateField value={dueDate} onChange={(e) => setDueDate(e.target.value)} />
        </label>
        <fieldset className="field">
          <legend>Has it been paid?</legend>
          <label className="check-field">
            <input type="radio" name="paid" checked={!paid} onChange={() => setPaid(false)} />
            <span>Not yet: it stays owed until you pay it from Pay bills (where you can also schedule it)</span>
          </label>
          <label className="check-field">
            <input type="radio" name="paid" checked={paid} onChange={() => setPaid(true)} />
            <span>Yes: record the payment too</span>
          </label>
        </fieldset>
        {paid && (
          <div className="field-row">
            <label className="field narrow">
              <span>Paid on</span>
              <DateField value={paidOn} onChange={(e) => setPaidOn(e.target.value)} />
            </label>
            <label className="field">
              <span>Paid from</span>
              <AccountPicker accounts={accounts} value={paidFrom} onChange={setPaidFrom} filter={isBankOrCard} ariaLabel="Paid from" />
            </label>
            <label className="field narrow">
              <span>Check #</span>
              <input value={checkNo} placeholder="Optional" onChange={(e) => setCheckNo(e.target.value)} />
            </label>
          </div>
        )}
        <p className="muted">{changeToBillHint(record.date, total, paid ? { date: paidOn, account: paidFromName } : null)}</p>
        {error && (
          <p className="form-error" role="alert">
            {error}
          </p>
        )}
      </div>
      <div className="dialog-buttons">
        <button type="button" className="secondary" disabled={busy} onClick={onCancel}>
          Cancel
        </button>
        <button type="button" className="primary" disabled={busy} onClick={() => void change()}>
          {busy ? 'Working…' : 'Change to bill'}
        </button>
      </div>
    </Dialog>
  );
}
