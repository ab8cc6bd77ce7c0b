import { useState } from 'react';
import { secureUnlock } from '../secure';
import { COMPUTER_WORD, Dialog, FormError } from '../ui';
import { SecretField, useUnlockSubmit } from './fields';
import './protection.css';

// Unlocks the open company's sensitive information on this computer; it
// works on read-only books too, since nothing in the books changes.
export function UnlockSensitiveDialog({ onClose }: { onClose: (unlocked: boolean) => void }) {
  const [secret, setSecret] = useState('');
  const { busy, error, submit } = useUnlockSubmit(() => secureUnlock(secret), () => onClose(true));

  return (
    <Dialog open onClose={() => !busy && onClose(false)} className="dialog unlock-dialog" saved>
      <form className="always-writable" onSubmit={(event) => void submit(event)}>
        <h2 className="dialog-title">Unlock this company</h2>
        <p>Unlock it on this {COMPUTER_WORD} once; it remembers.</p>
        <SecretField
          label="Password or recovery key"
          value={secret}
          onChange={setSecret}
          hint="Your Wendrosil password, this file's password, or the recovery key (ABCD-EFGH-…)."
          autoFocus
        />
        <FormError text={error} />
        <div className="dialog-buttons">
          <button type="button" className="secondary" disabled={busy} onClick={() => onClose(false)}>
            Not now
          </button>
          <button type="submit" className="primary" disabled={busy || secret === ''}>
            {busy ? 'Unlocking…' : 'Unlock'}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
