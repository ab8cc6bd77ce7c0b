import { useEffect, useRef, useState } from 'react';
import { errorText } from '../shell';
import { COMPUTER_WORD } from '../format';
import { saveRecoveryKeyFile } from './recoveryKeyFile';
import './secure.css';

const COPIED_FOR_MS = 2500;

// What the step shows when protection is on but encrypting the whole file
// failed: the company stays protected, and Settings can encrypt it later.
export const encryptLaterText = (failure: string) =>
  `Protected, but the file couldn't be encrypted yet: ${failure} Try again from Settings → Books → Protection.`;

export interface RecoveryKeyStepProps {
  recoveryKey: string;
  companyName: string;
  saved: boolean;
  onSaved: (saved: boolean) => void;
  // A failure of the step that follows (encrypting the file); with one shown
  // the step can only be closed.
  error?: string | null;
  busy?: boolean;
  onDone: () => void;
  onClose: () => void;
}

// Shown once, right after protection is switched on: the recovery key is
// the only way back in, so the user confirms they kept it before going on.
export function RecoveryKeyStep(props: RecoveryKeyStepProps) {
  const { recoveryKey, companyName, saved, onSaved, error, busy = false, onDone, onClose } = props;
  return (
    <div className="recovery-key-step always-writable">
      <h2 className="dialog-title">Save your recovery key</h2>
      <p>If the password is ever forgotten, this key is the only way to open this company file. Wendrosil can't recover it for you.</p>
      <div className="recovery-key" aria-label="Recovery key">
        {recoveryKey}
      </div>
      <KeepKeyButtons recoveryKey={recoveryKey} companyName={companyName} />
      <p className="muted">
        Print it or put it in a password manager. Don't keep it only on this {COMPUTER_WORD} or in the same Dropbox as the company file.
      </p>
      <label className="check">
        <input type="checkbox" checked={saved} onChange={(event) => onSaved(event.target.checked)} />
        <span>I've saved the recovery key somewhere safe</span>
      </label>
      {error && (
        <p className="form-error" role="alert">
          {error}
        </p>
      )}
      <div className="dialog-buttons">
        {error ? (
          <button type="button" className="primary" onClick={onClose}>
            Close
          </button>
        ) : (
          <button type="button" className="primary" disabled={!saved || busy} onClick={onDone}>
            {busy ? 'Encrypting…' : 'Done'}
          </button>
        )}
      </div>
    </div>
  );
}

function KeepKeyButtons({ recoveryKey, companyName }: { recoveryKey: string; companyName: string }) {
  const [copied, setCopied] = useState(false);
  const [note, setNote] = useState<{ text: string; failed: boolean } | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => clearTimeout(timer.current ?? undefined), []);

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(recoveryKey);
    } catch {
      setNote({ text: "Couldn't copy it here. Select the key and copy it yourself.", failed: true });
      return;
    }
    setCopied(true);
    clearTimeout(timer.current ?? undefined);
    timer.current = setTimeout(() => setCopied(false), COPIED_FOR_MS);
  };

  const saveFile = async () => {
    try {
      if (!(await saveRecoveryKeyFile(companyName, recoveryKey))) return;
      setNote({
        text: `Saved. Store that file somewhere other than this ${COMPUTER_WORD} (a USB drive, or a printout), then delete it here.`,
        failed: false,
      });
    } catch (e) {
      setNote({ text: errorText(e), failed: true });
    }
  };

  return (
    <>
      <div className="recovery-key-actions">
        <button type="button" className="secondary" onClick={() => void copy()}>
          {copied ? 'Copied ✓' : 'Copy'}
        </button>
        <button type="button" className="secondary" onClick={() => void saveFile()}>
          Save as a text file…
        </button>
      </div>
      {note && <p className={note.failed ? 'form-error' : 'muted'}>{note.text}</p>}
    </>
  );
}
