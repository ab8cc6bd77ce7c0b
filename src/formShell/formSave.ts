import { useState } from 'react';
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

// Attaches the files picked while a transaction was new to it, once saved;
// answers the failure's text, or null.
export async function attachPickedFiles(attachments: FormAttachments, transactionId: number): Promise<string | null> {
  try {
    await attachments.saveFor(transactionId);
    return null;
  } catch (e) {
    return errorText(e);
  }
}
