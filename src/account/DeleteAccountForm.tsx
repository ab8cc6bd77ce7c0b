// Deleting the Wendrosil account on the server; this computer is signed out
// after it and keeps its books.
import { useState, type FormEvent } from 'react';
import { FormError } from '../ui';
import { CodeOrBackupField } from './CodeFields';
import { serverRequest, signOut, trimmedOrNull } from './commands';
import { FormButtons, FormTitle } from './FormButtons';
import { PasswordInput } from './PasswordInput';
import { useServerCall } from './useServerCall';

export interface DeleteAccountFormProps {
  twoFactor: boolean;
  onDeleted: () => void;
  onCancel: () => void;
}

export function DeleteAccountForm({ twoFactor, onDeleted, onCancel }: DeleteAccountFormProps) {
  const [password, setPassword] = useState('');
  const [code, setCode] = useState('');
  const { busy, error, run } = useServerCall();
  const ready = password !== '' && (!twoFactor || code.trim() !== '');

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!ready) return;
    await run(async () => {
      await serverRequest('DELETE', '/api/me', { password, code: trimmedOrNull(code) });
      await signOut();
      onDeleted();
    });
  };

  return (
    <form className="account-form always-writable" data-enter-submits onSubmit={(e) => void submit(e)} noValidate>
      <FormTitle>Delete your Wendrosil account?</FormTitle>
      <p className="muted">
        Every bank is disconnected and your account is deleted from the Wendrosil server. Transactions already downloaded
        stay in your books on this computer. This can't be undone.
      </p>
      <label className="field">
        <span>Your Wendrosil password</span>
        <PasswordInput value={password} onChange={(e) => setPassword(e.target.value)} autoFocus />
      </label>
      {twoFactor && <CodeOrBackupField value={code} onChange={setCode} />}
      <FormError text={error} />
      <FormButtons>
        <button type="button" className="secondary" onClick={onCancel}>
          Cancel
        </button>
        <button type="submit" className="danger" disabled={busy || !ready}>
          {busy ? 'One moment…' : 'Delete account'}
        </button>
      </FormButtons>
    </form>
  );
}
