import { useContext, useState, type FormEvent, type ReactNode } from 'react';
import { useReadOnly } from '../companyData';
import { HistoryDialog } from '../audit';
import { bankLinesOfTransactions } from '../banking';
import { voidTransaction } from '../ledger';
import { errorText } from '../shell';
import { BankMatchPanel, ConfirmDialog, Dialog, guardNavigation, SaveMenu, useUnsavedChanges, type MenuOption } from '../ui';
import { RECURRING_SAVE_LABEL, RecurringFirstContext, SaveAndNewContext } from './formContexts';
import '../ui/screens.css';
import './forms.css';

export interface FormMessage {
  kind: 'error' | 'ok';
  text: string;
}

export interface TransactionFormShellProps {
  title: string;
  subtitle?: ReactNode;
  editingId?: number | null;
  noun: string;
  submitLabel?: string;
  saving?: boolean;
  message?: FormMessage | null;
  onSubmit: () => Promise<boolean> | boolean;
  onCancel: () => void;
  onDelete?: () => Promise<void>;
  headerActions?: ReactNode;
  saveOptions?: MenuOption[];
  saveAndNew?: () => Promise<boolean> | boolean;
  attachments?: ReactNode;
  snapshot: string;
  resetKey?: unknown;
  bankIds?: number[];
  history?: boolean;
  deleteNote?: string;
  aboveForm?: ReactNode;
  insteadOfForm?: ReactNode;
  onVoided?: () => void;
  voidNote?: string;
  children: ReactNode;
}

const DEFAULT_DELETE_NOTE =
  'This permanently removes the {noun} and updates account balances and reports. This can\'t be undone.';

// The frame of every transaction form: the heading, the bank lines of an
// edited transaction, the fields, and the action row with its save menu, the
// Void and Delete confirmations and the History dialog.
export function TransactionFormShell(props: TransactionFormShellProps) {
  const {
    title,
    subtitle,
    editingId = null,
    noun,
    submitLabel,
    saving = false,
    message,
    onSubmit,
    onCancel,
    onDelete,
    headerActions,
    saveOptions = [],
    saveAndNew,
    attachments,
    snapshot,
    resetKey,
    bankIds,
    history = true,
    deleteNote = DEFAULT_DELETE_NOTE,
    aboveForm,
    insteadOfForm,
    onVoided,
    voidNote,
    children,
  } = props;
  const { readOnly, why } = useReadOnly();
  const saveAndNewState = useContext(SaveAndNewContext);
  const recurringFirstAsked = useContext(RecurringFirstContext);
  const editing = editingId !== null;
  const recurringOption = saveOptions.find((o) => o.label === RECURRING_SAVE_LABEL);
  const recurringFirst = recurringFirstAsked && !editing && Boolean(recurringOption);
  const saveAndNewMode = saveAndNewState.on && Boolean(saveAndNew) && !editing && !recurringFirst;

  const [showHistory, setShowHistory] = useState(false);
  const [deleting, setDeleting] = useState<{ busy: boolean; error: string | null } | null>(null);
  const [voiding, setVoiding] = useState<{ reason: string; busy: boolean; error: string | null } | null>(null);

  const plainSave = async () => {
    const saved = await onSubmit();
    if (saved) markClean();
    return saved;
  };
  const { markClean } = useUnsavedChanges(snapshot, plainSave, resetKey);

  const saveAndNewAction = async () => {
    if (!saveAndNew) return;
    saveAndNewState.set(true);
    if (await saveAndNew()) markClean();
  };

  const submit = (event?: FormEvent) => {
    event?.preventDefault();
    if (saving) return;
    if (recurringFirst && recurringOption) recurringOption.onSelect();
    else if (saveAndNewMode) void saveAndNewAction();
    else void plainSave();
  };

  const menu: MenuOption[] = recurringFirst
    ? [{ label: 'Save without repeating', onSelect: () => void plainSave() }, ...saveOptions.filter((o) => o !== recurringOption)]
    : [
        ...(saveAndNew
          ? [
              saveAndNewMode
                ? { label: 'Save and close', onSelect: () => void plainSave() }
                : { label: 'Save and new', onSelect: () => void saveAndNewAction() },
            ]
          : []),
        ...saveOptions,
      ];

  let primaryLabel: string;
  if (saving) primaryLabel = 'Saving…';
  else if (editing) primaryLabel = 'Save changes';
  else if (recurringFirst) primaryLabel = RECURRING_SAVE_LABEL;
  else if (saveAndNewMode) primaryLabel = 'Save and new';
  else primaryLabel = submitLabel ?? `Save ${noun}`;

  const confirmDelete = async () => {
    if (!onDelete) return;
    setDeleting({ busy: true, error: null });
    try {
      await onDelete();
      setDeleting(null);
    } catch (e) {
      setDeleting({ busy: false, error: errorText(e) });
    }
  };

  const confirmVoid = async () => {
    if (!voiding || editingId === null) return;
    setVoiding({ ...voiding, busy: true, error: null });
    try {
      await voidTransaction(editingId, voiding.reason);
      markClean();
      setVoiding(null);
      onVoided?.();
    } catch (e) {
      setVoiding({ ...voiding, busy: false, error: errorText(e) });
    }
  };

  return (
    <div className="transaction-form">
      <div className="page-header">
        <div>
          <h1 className="page-title">{title}</h1>
          {subtitle && <p className="muted form-subtitle">{subtitle}</p>}
        </div>
        <span className="spacer" />
        {editing && history && (
          <button type="button" className="secondary" onClick={() => setShowHistory(true)}>
            History
          </button>
        )}
        {editing && headerActions}
      </div>
      {aboveForm}
      {insteadOfForm}
      <form
        className={editing ? 'card entry-form is-editing' : 'card entry-form'}
        hidden={Boolean(insteadOfForm)}
        data-enter-submits
        onSubmit={submit}
      >
        {editing && <BankMatchPanel transactionIds={bankIds ?? [editingId!]} readMatches={bankLinesOfTransactions} />}
        <fieldset className="form-fields" disabled={readOnly}>
          {children}
          {attachments}
        </fieldset>
        <div className="form-actions">
          {message && (
            <p className={`form-message ${message.kind}`} role={message.kind === 'error' ? 'alert' : 'status'}>
              {message.text}
            </p>
          )}
          {readOnly && why && <p className="muted">{why}</p>}
          <span className="spacer" />
          {editing && !readOnly && onVoided && (
            <button type="button" className="secondary" disabled={saving} onClick={() => setVoiding({ reason: '', busy: false, error: null })}>
              Void…
            </button>
          )}
          {editing && !readOnly && onDelete && (
            <button type="button" className="secondary" disabled={saving} onClick={() => setDeleting({ busy: false, error: null })}>
              Delete…
            </button>
          )}
          <button type="button" className="secondary" disabled={saving} onClick={() => guardNavigation(onCancel)}>
            {editing && !readOnly ? 'Cancel' : 'Close'}
          </button>
          {!readOnly && (
            <>
              <button type="submit" className="primary" disabled={saving}>
                {primaryLabel}
              </button>
              {menu.length > 0 && <SaveMenu options={menu} disabled={saving} />}
            </>
          )}
        </div>
      </form>
      {showHistory && editingId !== null && <HistoryDialog txnId={editingId} title={title} onClose={() => setShowHistory(false)} />}
      <ConfirmDialog
        open={deleting !== null}
        danger
        title={`Delete this ${noun}?`}
        confirmLabel={`Delete ${noun}`}
        busy={deleting?.busy ?? false}
        body={
          <>
            <p>{deleteNote.replace(/\{noun\}/g, noun)}</p>
            {deleting?.error && (
              <p className="form-error" role="alert">
                {deleting.error}
              </p>
            )}
          </>
        }
        onConfirm={() => void confirmDelete()}
        onCancel={() => setDeleting(null)}
      />
      {voiding && (
        <Dialog open onClose={() => !voiding.busy && setVoiding(null)} className="dialog void-dialog" saved>
          <h2 className="dialog-title">{`Void this ${noun}?`}</h2>
          <div className="dialog-body">
            <p>
              For a check that was lost, never cashed, or written by mistake. It stays in your books with its number and
              payee, marked VOID, but moves no money.{voidNote ? ` ${voidNote}` : ''}
            </p>
            <p className="muted">If the money already left the bank, don't void it: record it as a refund due.</p>
            <label className="field">
              <span>Why (optional)</span>
              <input
                value={voiding.reason}
                placeholder="e.g. Lost in the mail"
                onChange={(e) => setVoiding({ ...voiding, reason: e.target.value })}
              />
            </label>
            {voiding.error && (
              <p className="form-error" role="alert">
                {voiding.error}
              </p>
            )}
          </div>
          <div className="dialog-buttons">
            <button type="button" className="secondary" data-autofocus disabled={voiding.busy} onClick={() => setVoiding(null)}>
              Cancel
            </button>
            <button type="button" className="danger" disabled={voiding.busy} onClick={() => void confirmVoid()}>
              {voiding.busy ? 'Working…' : `Void ${noun}`}
            </button>
          </div>
        </Dialog>
      )}
    </div>
  );
}
