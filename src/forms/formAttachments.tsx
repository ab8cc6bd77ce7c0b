import type { ReactNode } from 'react';

// What a transaction form needs of its attachments: the panel drawn under its
// fields, and attaching the files picked while it was new once it is saved
// (a failure is thrown for the form to show).
export interface FormAttachments {
  panel: ReactNode;
  saveFor: (transactionId: number) => Promise<void>;
}

// The attachments area of a form. Attachments are not part of the books
// yet, so forms have nothing to draw or attach.
export function useFormAttachments(_transactionId: number | null): FormAttachments {
  return { panel: null, saveFor: async () => undefined };
}
