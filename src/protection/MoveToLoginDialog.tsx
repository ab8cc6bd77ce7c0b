import { useState } from 'react';
import { secureMoveToLogin } from '../secure';
import { Dialog, FormError } from '../ui';
import { SecretField, useUnlockSubmit } from './fields';
import './protection.css';

// Moves a company protected with the Wendrosil login to the login's password
// as it is now, after a reset or a change on another computer left it on the
// earlier one. The company is open and unlocked, so the earlier password
// isn't needed; the account server must take the new one.
export function MoveToLoginDialog({ onClose }: { onClose: (moved: boolean) => void }) {
  const [password, setPassword] = useState('');
  const { busy, error, submit } = useUnlockSubmit(() => secureMoveToLogin(password), () => onClose(true));

  return (
    <Dialog open onClose={() => !busy && onClose(false)} className="dialog move-login-dialog" saved>
      <form className="always-writable" onSubmit={(event) => void submit(event)}>
        <h2 className="dialog-title">Use your new Wendrosil password</h2>
        <p>
          From now on this company unlocks with your Wendrosil password as it is now, or the recovery key. The password it
          had before stops opening it; backups made before keep it.
        </p>
        <SecretField label="Your Wendrosil password" value={password} onChange={setPassword} autoFocus />
        <FormError text={error} />
        <div className="dialog-buttons">
          <button type="button" className="secondary" disabled={busy} onClick={() => onClose(false)}>
            Cancel
          </button>
          <button type="submit" className="primary" disabled={busy || password === ''}>
            {busy ? 'One moment…' : 'Use new password'}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
