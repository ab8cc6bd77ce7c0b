import { useEffect, useRef, useState } from 'react';
import { bankLinesOfTransactions, unmatchBankLine } from '../banking';
import {
  deleteTransaction,
  loadPayees,
  loadSplitIds,
  loadTransaction,
  namedPayeeForSave,
  saveTransactions,
  type AccountRow,
  type PayeeRow,
  type TransactionInput,
} from '../ledger';
import { errorText } from '../shell';
import { AccountPicker, type BankMatch, ConfirmDialog, DateField, guardNavigation, PayeeField, useQuery, useUnsavedChanges } from '../ui';
import { applyRowEdit, categoryChoices, otherLineIndex, registerEditFields, rowMemo } from './registerEditing';
import type { RegisterEntry } from './registerModel';

export interface RegisterRowEditorProps {
  entry: RegisterEntry;
  accountId: number;
  compact: boolean;
  accounts: AccountRow[];
  onCancel: () => void;
  onSaved: (message?: string) => void;
  onOpen: () => void;
}

const CHANGED_TEXT = 'This transaction has changed. Reopen the register to see it.';

interface Loaded {
  txn: TransactionInput;
  index: number;
  payees: PayeeRow[];
  bankLine: BankMatch | null;
}

async function loadStrip(entry: RegisterEntry, accountId: number): Promise<Loaded> {
  const [txn, splitIds, payees, bankLines] = await Promise.all([
    loadTransaction(entry.transactionId),
    loadSplitIds(entry.transactionId),
    loadPayees(),
    bankLinesOfTransactions([entry.transactionId]),
  ]);
  const index = entry.splitId === null ? -1 : splitIds.indexOf(entry.splitId);
  if (!txn || index < 0) throw new Error(CHANGED_TEXT);
  const own = bankLines.filter((line) => line.account_id === accountId);
  const bankLine = own.find((line) => line.status === 'matched') ?? own.find((line) => line.status === 'added') ?? null;
  return { txn, index, payees, bankLine };
}

const withoutErrorWord = (text: string) => text.replace(/^Error: /, '');

// Loads what the strip under a register line needs, then shows it.
export function RegisterRowEditor(props: RegisterRowEditorProps) {
  const state = useQuery(() => loadStrip(props.entry, props.accountId), [props.entry.key]);
  const colSpan = props.compact ? 7 : 9;
  if (state.status === 'loading') {
    return (
      <tr className="edit-strip-row">
        <td colSpan={colSpan} className="muted">
          Opening…
        </td>
      </tr>
    );
  }
  if (state.status === 'error') {
    return (
      <tr className="edit-strip-row">
        <td colSpan={colSpan} className="form-error">
          {state.error}
        </td>
      </tr>
    );
  }
  return <RegisterEditStrip {...props} loaded={state.data} colSpan={colSpan} />;
}

function RegisterEditStrip({ entry, accounts, compact, onCancel, onSaved, onOpen, loaded, colSpan }: RegisterRowEditorProps & { loaded: Loaded; colSpan: number }) {
  const { txn, index, payees, bankLine } = loaded;
  const fields = registerEditFields(txn, index, accounts, entry.reconciled);
  const other = otherLineIndex(txn, index);
  const [date, setDate] = useState(txn.date);
  const [payee, setPayee] = useState(payees.find((p) => p.id === txn.payeeId)?.name ?? '');
  const [memo, setMemo] = useState(rowMemo(txn, index));
  const [category, setCategory] = useState<number | null>(other === null ? null : txn.splits[other].accountId);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [asking, setAsking] = useState(false);
  const stripRef = useRef<HTMLTableRowElement>(null);
  const snapshot = JSON.stringify([date, payee.trim(), memo.trim(), category]);
  const start = useRef(snapshot);

  useEffect(() => {
    stripRef.current?.querySelector<HTMLInputElement>('input:not([disabled])')?.focus();
  }, []);

  const save = async (): Promise<boolean> => {
    if (snapshot === start.current) {
      onCancel();
      return true;
    }
    if (!date) {
      setError('Enter a date.');
      return false;
    }
    setBusy(true);
    setError(null);
    try {
      // A payee typed new is added by the same write as the change.
      const named = fields.payee ? await namedPayeeForSave(payee, txn.kind, payees) : null;
      const payeeId = fields.payee ? (named?.id ?? null) : (txn.payeeId ?? null);
      await saveTransactions(
        [{ id: entry.transactionId, txn: applyRowEdit(txn, index, { date, payeeId, memo, categoryId: fields.category ? category : null }) }],
        { before: named?.writes ?? [] },
      );
      onSaved('Saved.');
      return true;
    } catch (e) {
      setError(withoutErrorWord(errorText(e)));
      return false;
    } finally {
      setBusy(false);
    }
  };
  useUnsavedChanges(snapshot, save);

  const undoMatch = async () => {
    if (!bankLine) return;
    setBusy(true);
    try {
      if (bankLine.status === 'added') await deleteTransaction(entry.transactionId);
      else await unmatchBankLine(bankLine.id);
      onSaved('Sent back to review.');
    } catch (e) {
      setError(withoutErrorWord(errorText(e)));
      setAsking(false);
    } finally {
      setBusy(false);
    }
  };

  const notes = [
    compact && entry.reference ? `Ref ${entry.reference}` : null,
    entry.reconciled ? 'Reconciled, so its date stays until that reconciliation is undone.' : null,
  ].filter(Boolean);
  const added = bankLine?.status === 'added';

  return (
    <tr className="edit-strip-row" ref={stripRef}>
      <td colSpan={colSpan}>
        <div
          className="edit-strip"
          onKeyDown={(e) => {
            if (e.key === 'Escape') guardNavigation(onCancel);
          }}
        >
          <div className="field-row">
            {fields.date && (
              <label className="field narrow">
                <span>Date</span>
                <DateField value={date} onChange={(e) => setDate(e.target.value)} />
              </label>
            )}
            {fields.payee && (
              <label className="field">
                <span>Payee</span>
                <PayeeField payees={payees} value={payee} onChange={setPayee} placeholder="Payee" />
              </label>
            )}
            {fields.category && (
              <label className="field">
                <span>{txn.kind === 'transfer' ? 'Other account' : 'Category'}</span>
                <AccountPicker
                  accounts={accounts}
                  value={category}
                  onChange={setCategory}
                  filter={categoryChoices(txn, index)}
                  allowCreate={false}
                  ariaLabel={txn.kind === 'transfer' ? 'Other account' : 'Category'}
                />
              </label>
            )}
            {fields.memo && (
              <label className="field">
                <span>Memo</span>
                <input placeholder="Memo" value={memo} onChange={(e) => setMemo(e.target.value)} />
              </label>
            )}
          </div>
          <div className="form-actions">
            {error ? (
              <p className="form-message error" role="alert">
                {error}
              </p>
            ) : (
              notes.length > 0 && <p className="muted">{notes.join(' · ')}</p>
            )}
            <span className="spacer" />
            {bankLine && (
              <button type="button" className="secondary" disabled={busy} onClick={() => setAsking(true)}>
                Undo bank match
              </button>
            )}
            <button type="button" className="secondary" onClick={onOpen}>
              Open full transaction
            </button>
            <button type="button" className="secondary" disabled={busy} onClick={() => guardNavigation(onCancel)}>
              Cancel
            </button>
            <button type="button" className="primary" disabled={busy} onClick={() => void save()}>
              {busy ? 'Saving…' : 'Save'}
            </button>
          </div>
        </div>
        <ConfirmDialog
          open={asking}
          danger={added}
          busy={busy}
          title="Send this back to review?"
          confirmLabel="Undo"
          body={
            added
              ? "The bank line goes back to Banking's For review, and this transaction comes out of your books until you add it again."
              : "The bank line goes back to Banking's For review. This transaction stays in your books."
          }
          onConfirm={() => void undoMatch()}
          onCancel={() => setAsking(false)}
        />
      </td>
    </tr>
  );
}
