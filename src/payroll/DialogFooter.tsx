import type { ReactNode } from 'react';

export interface DialogFooterProps {
  error: string | null;
  busy: boolean;
  label: string;
  busyLabel?: string;
  onCancel: () => void;
  // Without onSubmit the main button submits the dialog's form.
  onSubmit?: () => void;
  disabled?: boolean;
  // Buttons on the left, before the spacer.
  leading?: ReactNode;
}

// The payroll dialogs' last lines: the first problem found, then Cancel and
// the main button (which names what it is doing while busy).
export function DialogFooter({ error, busy, label, busyLabel = 'Saving…', onCancel, onSubmit, disabled = false, leading }: DialogFooterProps) {
  return (
    <>
      {error && (
        <p className="form-error" role="alert">
          {error}
        </p>
      )}
      <div className="dialog-buttons">
        {leading}
        <span className="spacer" />
        <button type="button" className="secondary" data-dismiss onClick={onCancel}>
          Cancel
        </button>
        <button type={onSubmit ? 'button' : 'submit'} className="primary" disabled={busy || disabled} onClick={onSubmit}>
          {busy ? busyLabel : label}
        </button>
      </div>
    </>
  );
}
