import type { ReactNode } from 'react';
import { AttachmentsPanel, useTransactionAttachments, type ReadRequest } from '../attachments';

// What a transaction form needs of its attachments: the panel drawn under its
// fields, adding dropped files, and attaching the files picked while it was
// new once it is saved (a failure is thrown for the form to show).
export interface FormAttachments {
  panel: ReactNode;
  addPaths: (paths: string[]) => Promise<void>;
  removePending: (path: string) => void;
  saveFor: (transactionId: number) => Promise<void>;
  // The files picked or dropped while the transaction is new.
  pending: string[];
}

// A form that fills itself from its files offers Autofill on those it reads.
export interface FormReading {
  onRead: (request: ReadRequest) => void;
  canRead?: (name: string) => boolean;
}

// The attachments area of a form; `transactionId` is null until it is saved.
export function useFormAttachments(transactionId: number | null, reading?: FormReading): FormAttachments {
  const controller = useTransactionAttachments(transactionId);
  return {
    panel: <AttachmentsPanel controller={controller} onRead={reading?.onRead} canRead={reading?.canRead} />,
    addPaths: controller.addPaths,
    removePending: controller.removePending,
    saveFor: controller.saveFor,
    pending: controller.pending,
  };
}
