import type { ReactNode } from 'react';
import { AttachmentsPanel, useTransactionAttachments } from '../attachments';

// What a transaction form needs of its attachments: the panel drawn under its
// fields, and attaching the files picked while it was new once it is saved
// (a failure is thrown for the form to show).
export interface FormAttachments {
  panel: ReactNode;
  saveFor: (transactionId: number) => Promise<void>;
  // The files picked or dropped while the transaction is new.
  pending: string[];
  removePending: (path: string) => void;
}

// The attachments area of a form; `transactionId` is null until it is saved.
export function useFormAttachments(transactionId: number | null): FormAttachments {
  const controller = useTransactionAttachments(transactionId);
  return {
    panel: <AttachmentsPanel controller={controller} />,
    saveFor: controller.saveFor,
    pending: controller.pending,
    removePending: controller.removePending,
  };
}
