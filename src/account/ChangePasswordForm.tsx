// A new password for the signed-in account. The back end re-locks this
// computer's account key with it, so the other computers can still open it
// once they sign in again.
import { useState, type FormEvent } from 'react';
import { FormError } from '../ui';
import { AuthenticatorCodeField } from './CodeFields';
import { changePassword } from './commands';
import { FormButtons, FormTitle } from './FormButtons';
import { PASSWORD_MIN, passwordProblem } from './password';
import { ConfirmPasswordField, NewPasswordField, PasswordInput } from './PasswordInput';
import { useServerCall } from './useServerCall';

export interface ChangePasswordFormProps {
  twoFactor: boolean;
  onDone: () => void;
  onCancel: () => void;
}

export function ChangePasswordForm({ twoFactor, onDone, onCancel }: ChangePasswordFormProps) {
  const [current, setCurrent] = useState('');
  const [password, setPassword] = useState('');
  const [again, setAgain] = useState('');
  const [code, setCode] = useState('');
  const { busy, error, setError, run } = useServerCall();

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const problem = passwordProblem(password, again, PASSWORD_MIN);
    if (problem) {
      setError(problem);
      return;
    }
    await run(async () => {
      await changePassword(current, password, twoFactor ? code : null);
      onDone();
    });
  };

  return (
    <form className="account-form always-writable" data-enter-submits onSubmit={(e) => void submit(e)} noValidate>
      <FormTitle>Change your password</FormTitle>
      <p className="muted">Your other computers are signed out and need the new password. This one stays signed in.</p>
      <label className="field">
        <span>Current password</span>
        <PasswordInput forSignIn autoComplete="current-password" value={current} onChange={(e) => setCurrent(e.target.value)} autoFocus />
      </label>
      <NewPasswordField value={password} onChange={setPassword} />
      <ConfirmPasswordField value={again} onChange={setAgain} password={password} />
      {twoFactor && <AuthenticatorCodeField value={code} onChange={setCode} />}
      <FormError text={error} />
      <FormButtons>
        <button type="button" className="secondary" onClick={onCancel}>
          Cancel
        </button>
        <button type="submit" className="primary" disabled={busy || current === ''}>
          {busy ? 'One moment…' : 'Change password'}
        </button>
      </FormButtons>
    </form>
  );
}
