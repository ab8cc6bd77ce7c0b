// The controllers behind an Attachments panel: one for a transaction form
// (saved files, and files waiting for the transaction to be saved) and one
// for a bank line, whose files wait until its transaction is made.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { AttachedFile } from '../ledger';
import { errorText } from '../shell';
import {
  addAttachment,
  listAttachments,
  openAttachment,
  removeAttachment,
  setAttachmentEmail,
  type AttachmentRow,
} from './commands';

export interface AttachmentsController {
  // Files already attached to the saved transaction.
  saved: AttachmentRow[];
  // Picked or dropped paths waiting for the transaction to be saved.
  pending: string[];
  // The pending paths ticked to go with the transaction's e-mail.
  pendingEmail: string[];
  error: string | null;
  addPaths: (paths: string[]) => Promise<void>;
  // A saved row's id, or a pending path.
  setEmail: (key: number | string, on: boolean) => Promise<void>;
  remove: (id: number) => Promise<void>;
  removePending: (path: string) => void;
  open: (id: number) => Promise<void>;
  // The pending files as a save sends them, to be stored with the
  // transaction in the same write.
  filesToSave: () => AttachedFile[];
  // After that save: the files are the transaction's now.
  clearPending: () => void;
}

// Adds the files one by one in order, stopping at the first that fails.
// Answers that failure's text, or null when every file was added.
export async function addInOrder(paths: string[], add: (path: string) => Promise<unknown>): Promise<string | null> {
  try {
    for (const path of paths) await add(path);
    return null;
  } catch (e) {
    return errorText(e);
  }
}

function withoutPath(paths: string[], path: string): string[] {
  return paths.filter((p) => p !== path);
}

function withNewPaths(paths: string[], added: string[]): string[] {
  const next = [...paths];
  for (const path of added) if (!next.includes(path)) next.push(path);
  return next;
}

// The controller of a transaction form; `transactionId` is null until the
// transaction is saved.
export function useTransactionAttachments(transactionId: number | null): AttachmentsController {
  const [saved, setSaved] = useState<AttachmentRow[]>([]);
  const [pending, setPending] = useState<string[]>([]);
  const [pendingEmail, setPendingEmail] = useState<string[]>([]);
  const [error, setError] = useState<string | null>(null);
  // The latest pending lists, for a save right after a change.
  const lists = useRef({ pending, pendingEmail });
  lists.current = { pending, pendingEmail };

  const reload = useCallback(async () => {
    if (transactionId === null) {
      setSaved([]);
      return;
    }
    try {
      setSaved(await listAttachments(transactionId));
    } catch {
      setSaved([]);
    }
  }, [transactionId]);

  useEffect(() => {
    void reload();
  }, [reload]);

  const addPaths = useCallback(
    async (paths: string[]) => {
      setError(null);
      if (transactionId === null) {
        setPending((current) => withNewPaths(current, paths));
        return;
      }
      setError(await addInOrder(paths, (path) => addAttachment(transactionId, path)));
      await reload();
    },
    [transactionId, reload],
  );

  const setEmail = useCallback(
    async (key: number | string, on: boolean) => {
      if (typeof key === 'string') {
        setPendingEmail((current) => (on ? withNewPaths(current, [key]) : withoutPath(current, key)));
        return;
      }
      try {
        await setAttachmentEmail(key, on);
      } catch (e) {
        setError(errorText(e));
      }
      await reload();
    },
    [reload],
  );

  const remove = useCallback(
    async (id: number) => {
      await removeAttachment(id).catch(() => undefined);
      await reload();
    },
    [reload],
  );

  const removePending = useCallback((path: string) => {
    setPending((current) => withoutPath(current, path));
    setPendingEmail((current) => withoutPath(current, path));
  }, []);

  const open = useCallback(async (id: number) => {
    try {
      await openAttachment(id);
    } catch (e) {
      setError(errorText(e));
    }
  }, []);

  const filesToSave = useCallback(() => {
    const { pending: paths, pendingEmail: emailed } = lists.current;
    return paths.map((path) => ({ path, emailWith: emailed.includes(path) }));
  }, []);

  const clearPending = useCallback(() => {
    lists.current = { pending: [], pendingEmail: [] };
    setPending([]);
    setPendingEmail([]);
  }, []);

  return useMemo(
    () => ({ saved, pending, pendingEmail, error, addPaths, setEmail, remove, removePending, open, filesToSave, clearPending }),
    [saved, pending, pendingEmail, error, addPaths, setEmail, remove, removePending, open, filesToSave, clearPending],
  );
}

const doNothing = async () => undefined;

// Holds only pending paths that its caller keeps (a bank line's files, before
// the line becomes a transaction). Saved-file operations do nothing.
export function pendingAttachmentsController(paths: string[], setPaths: (paths: string[]) => void): AttachmentsController {
  return {
    saved: [],
    pending: paths,
    pendingEmail: [],
    error: null,
    addPaths: async (added) => setPaths(withNewPaths(paths, added)),
    setEmail: doNothing,
    remove: doNothing,
    removePending: (path) => setPaths(withoutPath(paths, path)),
    open: doNothing,
    filesToSave: () => paths.map((path) => ({ path, emailWith: false })),
    clearPending: () => setPaths([]),
  };
}

