import { useEffect, useRef, useState } from 'react';
import { setUnlockPrompt, type Locked } from '../companyData';
import { unlockCompanyFile, unlockHint } from '../secure';
import { COMPUTER_WORD, Dialog, FormError } from '../ui';
import { SecretField, useUnlockSubmit } from './fields';
import './protection.css';

interface Asking {
  file: Locked;
  answer: (unlocked: boolean) => void;
}

export interface UnlockFileDialogProps {
  file: Locked;
  onClose: (unlocked: boolean) => void;
}

// Puts the key of an encrypted company file on this computer so the file
// can be opened; the caller opens it again afterwards.
export function UnlockFileDialog({ file, onClose }: UnlockFileDialogProps) {
  const [secret, setSecret] = useState('');
  const [remember, setRemember] = useState(!file.ask_each_time);
  const { busy, error, submit } = useUnlockSubmit(() => unlockCompanyFile(file.path, secret, remember), () => onClose(true));

  return (
    <Dialog open onClose={() => !busy && onClose(false)} className="dialog unlock-dialog" saved>
      <form className="always-writable" onSubmit={(event) => void submit(event)}>
        <h2 className="dialog-title">{`Unlock ${file.name}`}</h2>
        <p>This company file is encrypted.</p>
        <SecretField label="Password or recovery key" value={secret} onChange={setSecret} hint={unlockHint(file)} autoFocus />
        <label className="check">
          <input type="checkbox" checked={remember} onChange={(event) => setRemember(event.target.checked)} />
          <span>Remember on this {COMPUTER_WORD}</span>
        </label>
        <FormError text={error} />
        <div className="dialog-buttons">
          <button type="button" className="secondary" disabled={busy} onClick={() => onClose(false)}>
            Cancel
          </button>
          <button type="submit" className="primary" disabled={busy || secret === ''}>
            {busy ? 'Unlocking…' : 'Unlock'}
          </button>
        </div>
      </form>
    </Dialog>
  );
}

// While mounted, opening a locked company file anywhere on the page asks
// for its password here and opens it once unlocked.
export function UnlockFilePrompt() {
  const [asking, setAsking] = useState<Asking | null>(null);
  const waiting = useRef<Asking | null>(null);

  useEffect(() => {
    setUnlockPrompt(
      (file) =>
        new Promise<boolean>((resolve) => {
          // A second locked file asked for meanwhile replaces the first,
          // whose open then fails as cancelled.
          waiting.current?.answer(false);
          waiting.current = { file, answer: resolve };
          setAsking(waiting.current);
        }),
    );
    return () => {
      setUnlockPrompt(null);
      waiting.current?.answer(false);
      waiting.current = null;
    };
  }, []);

  if (!asking) return null;
  return (
    <UnlockFileDialog
      key={asking.file.path}
      file={asking.file}
      onClose={(unlocked) => {
        asking.answer(unlocked);
        waiting.current = null;
        setAsking(null);
      }}
    />
  );
}
