import { useState } from 'react';
import { saveTransactions, type SaveAround, type TransactionSave } from '../ledger';
import { errorText } from '../shell';
import type { FormAttachments } from './formAttachments';
import type { FormMessage } from './TransactionFormShell';

// A form's save in progress and its message: the action runs with the form
// marked as saving, and a failure becomes the form's error message.
export function useFormSave() {
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState<FormMessage | null>(null);
  const attempt = async (action: () => Promise<boolean>): Promise<boolean> => {
    setSaving(true);
    setMessage(null);
    try {
      return await action();
    } catch (e) {
      setMessage({ kind: 'error', text: errorText(e) });
      return false;
    } finally {
      setSaving(false);
    }
  };
  return { saving, message, setMessage, attempt };
}

// Saves a form's transaction in one write with what goes with it and, for a
// new one, the files picked while it was new; answers its id. Nothing of it
// is stored when any part fails.
export async function saveFormTransaction(attachments: FormAttachments, save: TransactionSave, around: SaveAround = {}): Promise<number> {
  const isNew = (save.id ?? null) === null;
  const [id] = await saveTransactions([{ ...save, attachments: isNew ? attachments.filesToSave() : [] }], around);
  if (isNew) attachments.clearPending();
  return id;
}
