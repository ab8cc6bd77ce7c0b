// What the sales pages' dialogs share: a form dialog with Cancel and Save,
// a save whose failure stays in the dialog, and the line a page shows after
// a dialog saved something.
import { useState, type ReactNode } from 'react';
import { errorText } from '../shell';
import { Dialog, FormError } from '../ui';

export interface FormDialogProps {
  title: string;
  error: string | null;
  busy: boolean;
  onClose: () => void;
  onSave: () => void;
  saveDisabled?: boolean;
  // Buttons on the left, such as Delete; none when the dialog only shows.
  more?: ReactNode;
  readOnly?: boolean;
  children: ReactNode;
}

export function FormDialog({ title, error, busy, onClose, onSave, saveDisabled = false, more, readOnly = false, children }: FormDialogProps) {
  return (
    <Dialog open onClose={() => !busy && onClose()}>
      <form
        onSubmit={(e) => {
          e.preventDefault();
          onSave();
        }}
      >
        <h2 className="dialog-title">{title}</h2>
        <div className="dialog-body">
          {children}
          <FormError text={error} />
        </div>
        <div className="dialog-buttons">
          {more}
          {more && <span className="spacer" />}
          <button type="button" data-dismiss onClick={onClose}>
            Cancel
          </button>
          {!readOnly && (
            <button type="submit" className="primary" disabled={busy || saveDisabled}>
              Save
            </button>
          )}
        </div>
      </form>
    </Dialog>
  );
}

// Runs a dialog's action: its sentence goes to onDone, its failure stays in
// the dialog. An action answering null changes nothing (it set its own error).
export function useSaving(onDone: (message: string) => void) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = async (action: () => Promise<string | null>) => {
    setBusy(true);
    setError(null);
    try {
      const result = await action();
      if (result) onDone(result);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };
  return { busy, error, setError, run };
}

// The page's line after a dialog saved, and the count that reloads its data.
export function useSavedMessage() {
  const [message, setMessage] = useState<string | null>(null);
  const [reload, setReload] = useState(0);
  const saved = (text: string | null) => {
    if (!text) return;
    setMessage(text);
    setReload((n) => n + 1);
  };
  return { message, reload, saved };
}

export function PageMessage({ text }: { text: string | null }) {
  return text ? (
    <p className="page-message" role="status">
      {text}
    </p>
  ) : null;
}
