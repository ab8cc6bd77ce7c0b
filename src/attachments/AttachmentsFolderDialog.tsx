import { useEffect, useState } from 'react';
import { listen } from '../shell';
import { Dialog, FILE_MANAGER_WORD } from '../ui';
import { showAttachmentsFolder } from './commands';

export const FOLDER_CREATED_EVENT = 'attachments-folder-created';

// Tells the user, the first time a company stores a file, where its files go
// and that the folder travels with the company file.
export function AttachmentsFolderDialog() {
  const [folder, setFolder] = useState<string | null>(null);

  useEffect(() => {
    let unlisten: (() => void) | null = null;
    let gone = false;
    void listen<string>(FOLDER_CREATED_EVENT, (payload) => setFolder(String(payload))).then((stop) => {
      if (gone) stop();
      else unlisten = stop;
    });
    return () => {
      gone = true;
      unlisten?.();
    };
  }, []);

  const close = () => setFolder(null);

  return (
    <Dialog open={folder !== null} onClose={close} className="dialog">
      <h2 className="dialog-title">Where attachments are saved</h2>
      <p>
        Attachments are copied into the <b>{folder}</b> folder, next to your company file.
      </p>
      <p className="muted">
        If you ever move or copy the company file, move that folder with it. Otherwise Wendrosil can still open your books,
        but not their attachments.
      </p>
      <div className="dialog-buttons">
        <button type="button" className="secondary" onClick={() => void showAttachmentsFolder().catch(() => undefined)}>
          {`Show in ${FILE_MANAGER_WORD}`}
        </button>
        <button type="button" className="primary" data-autofocus onClick={close}>
          OK
        </button>
      </div>
    </Dialog>
  );
}
