import { useState, type FormEvent } from 'react';
import { secureChangePassword, type HolderKind } from '../secure';
import { errorText } from '../shell';
import { Dialog, FormError } from '../ui';
import { HolderChoice, NewSecretFields, SecretField, useAccountStatus } from './fields';
import './protection.css';

// Replaces the way the company unlocks (a new password, or the account's
// login instead); the recovery key and older backups are left as they are.
// Closed with true once the password was changed.
export function ChangePasswordDialog({ onClose }: { onClose: (changed?: boolean) => void }) {
  const account = useAccountStatus();
  const [current, setCurrent] = useState('');
  const [kind, setKind] = useState<HolderKind>('password');
  const [password, setPassword] = useState('');
  const [again, setAgain] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setError(null);
    if (kind === 'password' && password !== again) {
      setError("The two new passwords don't match.");
      return;
    }
    setBusy(true);
    try {
      await secureChangePassword(current, kind, password);
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
      return;
    }
    onClose(true);
  };

  return (
    <Dialog open onClose={() => !busy && onClose()} className="dialog change-password-dialog">
      <form className="always-writable" onSubmit={(event) => void submit(event)}>
        <h2 className="dialog-title">Change password</h2>
        <SecretField label="Current password or recovery key" value={current} onChange={setCurrent} autoFocus />
        <HolderChoice kind={kind} onKind={setKind} account={account} />
        <NewSecretFields
          kind={kind}
          passwordLabel="New password (at least 10 characters)"
          password={password}
          again={again}
          onPassword={setPassword}
          onAgain={setAgain}
        />
        <p className="muted">The recovery key stays the same. Backups made before keep the old password.</p>
        <FormError text={error} />
        <div className="dialog-buttons">
          <button type="button" className="secondary" data-dismiss disabled={busy} onClick={() => onClose()}>
            Cancel
          </button>
          <button type="submit" className="primary" disabled={busy || current === '' || password === ''}>
            {busy ? 'Changing…' : 'Change password'}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
