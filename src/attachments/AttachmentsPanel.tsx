import { useCallback, useRef, useState } from 'react';
import { fileSizeText } from '../format';
import { errorText } from '../shell';
import { PaperclipIcon } from '../ui';
import { pickOpenPaths, readAttachment, readDocument } from './commands';
import type { AttachmentsController } from './controllers';
import { useFileDrop } from './drops';
import { fileNameOfPath, isReadableDocument } from './fileNames';
import './attachments.css';

// A document handed to the form's Autofill: its name and its text, being read.
export interface ReadRequest {
  name: string;
  load: () => Promise<string>;
  // Where a file waiting to be attached lives (a saved one has none).
  path?: string;
}

export interface AttachmentsPanelProps {
  controller: AttachmentsController;
  acceptDrops?: boolean;
  // Offers Autofill on PDFs and photos; the form fills itself from the text.
  onRead?: (request: ReadRequest) => void;
  // Which files offer Autofill: PDFs and photos unless the form reads more.
  canRead?: (name: string) => boolean;
  // Offers a box per file to send it with the transaction's e-mail.
  emailLabel?: string;
}

export const DROP_TO_ATTACH = 'Drop to attach';

// A transaction's files: the saved ones, then those waiting for the
// transaction to be saved.
export function AttachmentsPanel({ controller, acceptDrops = true, onRead, canRead = isReadableDocument, emailLabel }: AttachmentsPanelProps) {
  const [pickError, setPickError] = useState<string | null>(null);
  // The drop target stays put while the controller changes from render to
  // render (a bank line's controller is made anew each time).
  const latest = useRef(controller);
  latest.current = controller;
  const addDropped = useCallback((paths: string[]) => void latest.current.addPaths(paths), []);
  useFileDrop(DROP_TO_ATTACH, addDropped, acceptDrops);

  const attach = async () => {
    setPickError(null);
    try {
      const paths = await pickOpenPaths({ multiple: true });
      if (paths.length > 0) await controller.addPaths(paths);
    } catch (e) {
      setPickError(errorText(e));
    }
  };

  const empty = controller.saved.length === 0 && controller.pending.length === 0;
  const error = controller.error ?? pickError;

  return (
    <section className="attachments-panel">
      <div className="attachments-head">
        <h3>Attachments</h3>
        <button type="button" className="link-button" onClick={() => void attach()}>
          Attach file…
        </button>
        {acceptDrops && empty && <span className="muted">or drop files onto this window</span>}
      </div>
      {!empty && (
        <ul className="attachment-list">
          {controller.saved.map((row) => (
            <li key={row.id}>
              <button type="button" className="link-button attachment-name" onClick={() => void controller.open(row.id)}>
                <PaperclipIcon />
                {row.file_name}
              </button>
              <span className="muted">{fileSizeText(row.size)}</span>
              <FileActions
                name={row.file_name}
                emailLabel={emailLabel}
                emailed={row.email_with === 1}
                onEmail={(on) => void controller.setEmail(row.id, on)}
                onRead={onRead && canRead(row.file_name) ? () => onRead({ name: row.file_name, load: () => readAttachment(row.id) }) : undefined}
                onRemove={() => void controller.remove(row.id)}
              />
            </li>
          ))}
          {controller.pending.map((path) => (
            <li key={path} className="attachment-pending">
              <span className="attachment-name">
                <PaperclipIcon />
                {fileNameOfPath(path)}
              </span>
              <FileActions
                name={fileNameOfPath(path)}
                emailLabel={emailLabel}
                emailed={controller.pendingEmail.includes(path)}
                onEmail={(on) => void controller.setEmail(path, on)}
                onRead={onRead && canRead(fileNameOfPath(path)) ? () => onRead({ name: fileNameOfPath(path), load: () => readDocument(path), path }) : undefined}
                onRemove={() => controller.removePending(path)}
              />
            </li>
          ))}
        </ul>
      )}
      {error && <p className="form-error">{error}</p>}
    </section>
  );
}

interface FileActionsProps {
  name: string;
  emailLabel?: string;
  emailed: boolean;
  onEmail: (on: boolean) => void;
  onRead?: () => void;
  onRemove: () => void;
}

function FileActions({ name, emailLabel, emailed, onEmail, onRead, onRemove }: FileActionsProps) {
  return (
    <>
      {emailLabel && (
        <label className="attachment-email" title="Attach it to the email along with the PDF">
          <input type="checkbox" checked={emailed} onChange={(event) => onEmail(event.target.checked)} />
          {emailLabel}
        </label>
      )}
      {onRead && (
        <button type="button" className="link-button" onClick={onRead}>
          Autofill
        </button>
      )}
      <button type="button" className="icon-button" aria-label={`Remove ${name}`} title="Remove" onClick={onRemove}>
        ×
      </button>
    </>
  );
}
