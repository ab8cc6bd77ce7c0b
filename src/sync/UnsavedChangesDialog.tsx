import { useCallback, useEffect, useState } from 'react';
import { today } from '../format';
import { loadPayees, saveTransaction } from '../ledger';
import { errorText } from '../shell';
import { COMPUTER_WORD, DateField, Dialog, HelpDot } from '../ui';
import { dismissUndoneChange, listUndoneChanges, type UndoneChange } from './syncNotes';
import { entryOnDate, maySaveAgain, undoneEntry, undoneRowText } from './undoneText';
import './sync.css';

export interface UnsavedChangesDialogProps {
  onClose: () => void;
  openTransaction: (id: number) => void;
}

// This computer's records that sync took back, one by one: save a new one
// again on an open date, open a changed one to redo the change, or let it go.
export function UnsavedChangesDialog({ onClose, openTransaction }: UnsavedChangesDialogProps) {
  const [rows, setRows] = useState<UndoneChange[] | null>(null);
  const [payees, setPayees] = useState<Map<number, string>>(new Map());
  const [busyRow, setBusyRow] = useState<number | null>(null);
  const [failures, setFailures] = useState<Record<number, string>>({});

  const load = useCallback(async () => {
    const [changes, people] = await Promise.all([listUndoneChanges(), loadPayees()]);
    setRows(changes);
    setPayees(new Map(people.map((payee) => [payee.id, payee.name])));
  }, []);

  useEffect(() => {
    load().catch(() => setRows([]));
  }, [load]);

  const act = async (row: UndoneChange, action: () => Promise<unknown>) => {
    setBusyRow(row.id);
    setFailures(({ [row.id]: _, ...rest }) => rest);
    try {
      await action();
      await load();
    } catch (e) {
      setFailures((was) => ({ ...was, [row.id]: errorText(e) }));
    } finally {
      setBusyRow(null);
    }
  };

  const saveAgain = (row: UndoneChange, date: string) =>
    act(row, async () => {
      const entry = undoneEntry(row);
      if (!entry) return;
      await saveTransaction(entryOnDate(entry, date));
      await dismissUndoneChange(row.id);
    });

  return (
    <Dialog open onClose={onClose} className="dialog sync-undone-dialog" saved>
      <h2 className="dialog-title">Records that weren't saved</h2>
      <p className="muted">
        Entered or changed on this {COMPUTER_WORD} while it was offline. <HelpDot guide="people" section="not-saved">More about this</HelpDot>
      </p>
      {rows !== null && rows.length === 0 && <p>Nothing left to review.</p>}
      {rows !== null && rows.length > 0 && (
        <ul className="undone-rows">
          {rows.map((row) => (
            <UndoneRow
              key={row.id}
              row={row}
              payeeName={(id) => payees.get(id)}
              busy={busyRow !== null}
              failure={failures[row.id] ?? null}
              onSaveAgain={(date) => void saveAgain(row, date)}
              onOpen={() => {
                onClose();
                openTransaction(row.transaction_id!);
              }}
              onDismiss={() => void act(row, () => dismissUndoneChange(row.id))}
            />
          ))}
        </ul>
      )}
      <div className="dialog-buttons">
        <button type="button" className="primary" data-autofocus onClick={onClose}>
          Done
        </button>
      </div>
    </Dialog>
  );
}

interface UndoneRowProps {
  row: UndoneChange;
  payeeName: (id: number) => string | undefined;
  busy: boolean;
  failure: string | null;
  onSaveAgain: (date: string) => void;
  onOpen: () => void;
  onDismiss: () => void;
}

function UndoneRow({ row, payeeName, busy, failure, onSaveAgain, onOpen, onDismiss }: UndoneRowProps) {
  const [date, setDate] = useState(today());
  const { title, detail } = undoneRowText(row, payeeName);
  const mayOpen = row.action !== 'new' && row.current !== null && row.transaction_id !== null;
  return (
    <li className="undone-row">
      <div className="undone-text">
        <strong>{title}</strong>
        <span className="muted">{detail}</span>
      </div>
      <div className="undone-actions">
        {maySaveAgain(row) && (
          <>
            <DateField aria-label="Date to save it on" value={date} onChange={(event) => setDate(event.target.value)} />
            <button type="button" className="primary" disabled={busy || date === ''} onClick={() => onSaveAgain(date)}>
              Save again
            </button>
          </>
        )}
        {mayOpen && (
          <button type="button" className="secondary" disabled={busy} onClick={onOpen}>
            Open
          </button>
        )}
        <button type="button" className="secondary" disabled={busy} onClick={onDismiss}>
          Dismiss
        </button>
      </div>
      {failure && (
        <p className="form-error" role="alert">
          {failure}
        </p>
      )}
    </li>
  );
}
