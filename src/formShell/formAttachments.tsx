import type { ReactNode } from 'react';
import { AttachmentsPanel, useTransactionAttachments, type ReadRequest } from '../attachments';
import type { AttachedFile } from '../ledger';

// What a transaction form needs of its attachments: the panel drawn under its
// fields, adding dropped files, and the files picked while it is new, which
// its save stores with the transaction in the same write.
export interface FormAttachments {
  panel: ReactNode;
  addPaths: (paths: string[]) => Promise<void>;
  removePending: (path: string) => void;
  // The files picked or dropped while the transaction is new.
  pending: string[];
  // Those files with their e-mail marks, as the save sends them.
  filesToSave: () => AttachedFile[];
  // After the save stored them.
  clearPending: () => void;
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
    pending: controller.pending,
    filesToSave: controller.filesToSave,
    clearPending: controller.clearPending,
  };
}
