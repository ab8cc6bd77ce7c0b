// What an invoice form does besides saving: printing or e-mailing the saved
// invoice (its printed page does both), and making it recurring once saved.
import { useState, type ReactNode } from 'react';
import { MakeRecurringDialog } from '../recurring';
import { guardNavigation, type MenuOption } from '../ui';
import { RECURRING_SAVE_LABEL } from '../formShell';

// Where the form goes once a save went through.
export type AfterSave = 'close' | 'new' | 'print' | 'email' | 'recurring';

// Opens the printed page of a saved invoice; `email` makes it e-mail itself.
export type OpenPrintedInvoice = (invoiceId: number, email: boolean) => void;

export interface InvoiceOutput {
  headerActions: ReactNode;
  saveOptions: MenuOption[];
  // Takes over after a save for the print, e-mail and recurring choices;
  // false leaves closing (or a new form) to the form.
  afterSave: (after: AfterSave, invoiceId: number, message: string) => boolean;
  dialog: ReactNode;
}

export function useInvoiceOutput(
  invoice: boolean,
  editingId: number | null,
  save: (after: AfterSave) => void,
  onPrint: OpenPrintedInvoice | undefined,
  onClose: (message?: string) => void,
): InvoiceOutput {
  const [recurringFor, setRecurringFor] = useState<{ id: number; message: string } | null>(null);
  if (!invoice) return { headerActions: null, saveOptions: [], afterSave: () => false, dialog: null };
  const printing: MenuOption[] = onPrint
    ? [
        { label: 'Save and print / PDF', onSelect: () => save('print') },
        { label: 'Save and email PDF', onSelect: () => save('email') },
      ]
    : [];
  return {
    // The printed page shows the saved invoice: unsaved changes are asked about first.
    headerActions: editingId !== null && onPrint && (
      <button
        type="button"
        className="secondary"
        title="Print the saved invoice. Save first to include any changes."
        onClick={() => guardNavigation(() => onPrint(editingId, false))}
      >
        Print / PDF
      </button>
    ),
    saveOptions: [...printing, { label: RECURRING_SAVE_LABEL, onSelect: () => save('recurring') }],
    afterSave: (after, invoiceId, message) => {
      if ((after === 'print' || after === 'email') && onPrint) onPrint(invoiceId, after === 'email');
      else if (after === 'recurring') setRecurringFor({ id: invoiceId, message });
      else return false;
      return true;
    },
    dialog: recurringFor && (
      <MakeRecurringDialog
        transactionId={recurringFor.id}
        onClose={(text) => onClose(text ? `${recurringFor.message} ${text}` : recurringFor.message)}
      />
    ),
  };
}
