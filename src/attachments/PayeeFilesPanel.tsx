import { useCallback, useEffect, useState } from 'react';
import { formatDate, fileSizeText } from '../format';
import { errorText } from '../shell';
import { ConfirmDialog, HelpDot, PaperclipIcon } from '../ui';
import { addPayeeFile, listPayeeFiles, openPayeeFile, pickOpenPaths, removePayeeFile, type PayeeFileRow } from './commands';
import { addInOrder } from './controllers';
import { useFileDrop } from './drops';
import './attachments.css';

export interface PayeeFilesPanelProps {
  payeeId: number;
  // What this kind of contact usually keeps, shown while there are no files.
  hint: string;
}

export const DROP_TO_KEEP = 'Drop to keep with this contact';

// The files a customer, vendor or employee keeps: W-9s, contracts, W-4s.
export function PayeeFilesPanel({ payeeId, hint }: PayeeFilesPanelProps) {
  const [files, setFiles] = useState<PayeeFileRow[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [removing, setRemoving] = useState<PayeeFileRow | null>(null);

  const reload = useCallback(async () => {
    try {
      setFiles(await listPayeeFiles(payeeId));
    } catch (e) {
      setError(errorText(e));
    }
  }, [payeeId]);

  useEffect(() => {
    void reload();
  }, [reload]);

  const addPaths = useCallback(
    async (paths: string[]) => {
      setError(null);
      setError(await addInOrder(paths, (path) => addPayeeFile(payeeId, path)));
      await reload();
    },
    [payeeId, reload],
  );

  const addDropped = useCallback((paths: string[]) => void addPaths(paths), [addPaths]);
  useFileDrop(DROP_TO_KEEP, addDropped);

  const pickAndAdd = async () => {
    try {
      const paths = await pickOpenPaths({ multiple: true });
      if (paths.length > 0) await addPaths(paths);
    } catch (e) {
      setError(errorText(e));
    }
  };

  const open = async (id: number) => {
    try {
      await openPayeeFile(id);
    } catch (e) {
      setError(errorText(e));
    }
  };

  const confirmRemove = async (file: PayeeFileRow) => {
    try {
      await removePayeeFile(file.id);
    } catch (e) {
      setError(errorText(e));
    }
    setRemoving(null);
    await reload();
  };

  return (
    <section className="notes-panel contacts-panel">
      <div className="attachments-head">
        <h3>Files</h3>
        <HelpDot guide="files-on-contacts" section="adding" icon>
          About files
        </HelpDot>
        {files.length > 0 && <span className="muted">{files.length}</span>}
        <button type="button" className="link-button" data-writes onClick={() => void pickAndAdd()}>
          + Add file
        </button>
      </div>
      {files.length === 0 ? (
        <p className="muted">{`${hint} Or drop files onto this window.`}</p>
      ) : (
        <ul className="attachment-list">
          {files.map((file) => (
            <li key={file.id}>
              <button type="button" className="link-button attachment-name" onClick={() => void open(file.id)}>
                <PaperclipIcon />
                {file.file_name}
              </button>
              <span className="muted">
                {`${fileSizeText(file.size)} · added ${formatDate(file.added_at.slice(0, 10))}`}
              </span>
              <button
                type="button"
                className="icon-button"
                aria-label={`Remove ${file.file_name}`}
                title="Remove"
                onClick={() => setRemoving(file)}
              >
                ×
              </button>
            </li>
          ))}
        </ul>
      )}
      {error && <p className="form-error">{error}</p>}
      <ConfirmDialog
        open={removing !== null}
        title={`Remove ${removing?.file_name ?? ''}?`}
        body="It's taken off this list. The file itself stays in the company's attachments folder, since backups may refer to it."
        confirmLabel="Remove"
        danger
        onConfirm={() => removing && void confirmRemove(removing)}
        onCancel={() => setRemoving(null)}
      />
    </section>
  );
}
