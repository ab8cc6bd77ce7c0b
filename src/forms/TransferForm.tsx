import { useState } from 'react';
import {
  deleteTransaction,
  isBalanceSheetType,
  transferSides,
  transferSplits,
  type AccountRow,
  type SavedTransaction,
} from '../ledger';
import { MakeRecurringDialog } from '../recurring';
import { AccountPicker, DateField, dropTopForm } from '../ui';
import { today } from '../format';
import { EntryEffects, RECURRING_SAVE_LABEL, saveFormTransaction, TransactionFormShell, useFormAttachments, useFormSave } from '../formShell';

export interface TransferFormProps {
  accounts: AccountRow[];
  editing: SavedTransaction | null;
  onClose: (message?: string) => void;
  onSaveAndNew: (message: string) => void;
}

type After = 'close' | 'recurring' | 'new';

// Money moved from one balance-sheet account to another.
export function TransferForm({ accounts, editing, onClose, onSaveAndNew }: TransferFormProps) {
  const start = transferSides(editing?.txn.splits ?? []);
  const savedId = editing?.id ?? null;
  const [date, setDate] = useState(editing?.txn.date ?? today());
  const [fromId, setFromId] = useState<number | null>(start.fromAccountId);
  const [toId, setToId] = useState<number | null>(start.toAccountId);
  const [amount, setAmount] = useState(start.amount);
  const [memo, setMemo] = useState(editing?.txn.memo ?? '');
  const { saving, message, setMessage, attempt } = useFormSave();
  const [recurringFor, setRecurringFor] = useState<{ id: number; message: string } | null>(null);
  // Counts the fresh starts after Save and new, each a new clean point.
  const [fresh, setFresh] = useState(0);
  const attachments = useFormAttachments(savedId);

  const sides = { fromAccountId: fromId, toAccountId: toId, amount };
  const { splits } = transferSplits(sides);
  const snapshot = JSON.stringify([date, fromId, toId, amount, memo]);

  const save = async (after: After): Promise<boolean> => {
    const built = transferSplits(sides);
    if (built.errors.length > 0) {
      setMessage({ kind: 'error', text: built.errors[0] });
      return false;
    }
    return attempt(async () => {
      const trimmed = memo.trim();
      const id = await saveFormTransaction(attachments, {
        id: savedId,
        txn: { kind: 'transfer', date, ...(trimmed ? { memo: trimmed } : {}), splits: built.splits },
      });
      const wasNew = savedId === null;
      const text = wasNew ? `Saved transfer #${id}.` : `Saved changes to transfer #${id}.`;
      if (after === 'recurring') {
        dropTopForm();
        setRecurringFor({ id, message: text });
      } else if (after === 'new') {
        if (wasNew) {
          setAmount('');
          setMemo('');
          setFresh((n) => n + 1);
          setMessage({ kind: 'ok', text });
        } else {
          dropTopForm();
          onSaveAndNew(text);
        }
      } else {
        onClose(text);
      }
      return true;
    });
  };

  const pickerAccounts = accounts.filter(isBalanceSheetType);
  return (
    <>
      <TransactionFormShell
        title={savedId === null ? 'New transfer' : 'Edit transfer'}
        editingId={savedId}
        noun="transfer"
        saving={saving}
        message={message}
        onSubmit={() => save('close')}
        saveAndNew={() => save('new')}
        saveOptions={[{ label: RECURRING_SAVE_LABEL, onSelect: () => void save('recurring') }]}
        onCancel={() => onClose()}
        onDelete={async () => {
          await deleteTransaction(savedId!);
          onClose(`Deleted transfer #${savedId}.`);
        }}
        attachments={attachments.panel}
        snapshot={snapshot}
        resetKey={fresh}
      >
        <div className="field-row">
          <label className="field">
            <span>From account</span>
            <AccountPicker
              accounts={pickerAccounts}
              value={fromId}
              onChange={setFromId}
              ariaLabel="From account"
              autoFocus={savedId === null}
            />
          </label>
          <label className="field">
            <span>To account</span>
            <AccountPicker accounts={pickerAccounts} value={toId} onChange={setToId} ariaLabel="To account" />
          </label>
        </div>
        <div className="field-row">
          <label className="field narrow">
            <span>Amount</span>
            <input inputMode="decimal" placeholder="0.00" value={amount} onChange={(e) => setAmount(e.target.value)} />
          </label>
          <label className="field narrow">
            <span>Date</span>
            <DateField value={date} onChange={(e) => setDate(e.target.value)} required />
          </label>
        </div>
        <label className="field">
          <span>Memo</span>
          <input placeholder="Optional" value={memo} onChange={(e) => setMemo(e.target.value)} />
        </label>
        <EntryEffects title="What this transfer does" accounts={accounts} splits={splits} />
      </TransactionFormShell>
      {recurringFor && (
        <MakeRecurringDialog
          transactionId={recurringFor.id}
          onClose={(text) => onClose(text ? `${recurringFor.message} ${text}` : recurringFor.message)}
        />
      )}
    </>
  );
}
