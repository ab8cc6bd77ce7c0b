// Deleting the Wendrosil account on the server; this computer is signed out
// after it and keeps its books.
import { useState, type FormEvent } from 'react';
import { loginCompanies, type LoginCompany } from '../secure';
import { FormError, useQuery } from '../ui';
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
  // The companies on this computer that unlock with the account's password;
  // none when they can't be read.
  const found = useQuery(loginCompanies);
  const companies = found.status === 'ok' ? found.data : [];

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
      {companies.length > 0 && <LoginCompaniesWarning companies={companies} />}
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

// Protected "with my Wendrosil login", a company keeps opening with the
// password typed now, but once the account is gone that password can be
// neither reset nor changed: a password of the file's own is safer.
function LoginCompaniesWarning({ companies }: { companies: LoginCompany[] }) {
  const names = companies.map((company) => company.name).join(', ');
  return (
    <p className="account-warning" role="note">
      <strong>{companies.length === 1 ? `${names} unlocks` : `${names} unlock`} with your Wendrosil password.</strong> After
      the account is deleted that password still opens {companies.length === 1 ? 'it' : 'them'}, but it can no longer be
      reset. Give {companies.length === 1 ? 'it a password of its own' : 'each a password of its own'} first (Settings →
      Books → Protection → Change password…), or keep the recovery key at hand.
    </p>
  );
}
