// A forgotten password, replaced in two steps: a code e-mailed to the
// address, then that code with a new password, which signs this computer in.
import { useState, type FormEvent } from 'react';
import { errorText } from '../shell';
import { FormError } from '../ui';
import { AuthenticatorCodeField, SixDigitField } from './CodeFields';
import { codeAskedFor, forgotPassword, resetPassword, type AccountStatus } from './commands';
import { FormButtons, FormTitle } from './FormButtons';
import { PASSWORD_MIN, passwordProblem } from './password';
import { ConfirmPasswordField, NewPasswordField } from './PasswordInput';
import { useServerCall } from './useServerCall';

export interface ForgotPasswordFormProps {
  initialEmail: string;
  onSignedIn: (status: AccountStatus) => void;
  onCancel: () => void;
}

export function ForgotPasswordForm({ initialEmail, onSignedIn, onCancel }: ForgotPasswordFormProps) {
  const [email, setEmail] = useState(initialEmail);
  // The answer to the request for a code; the second step shows once there is one.
  const [sent, setSent] = useState<string | null>(null);
  const [resetCode, setResetCode] = useState('');
  const [password, setPassword] = useState('');
  const [again, setAgain] = useState('');
  const [codeAsked, setCodeAsked] = useState(false);
  const [code, setCode] = useState('');
  const { busy, error, run } = useServerCall();

  const askForCode = () => run(async () => setSent(await forgotPassword(email)));

  const reset = () =>
    run(async () => {
      const problem = passwordProblem(password, again, PASSWORD_MIN);
      if (problem) throw new Error(problem);
      try {
        onSignedIn(await resetPassword({ email, resetCode, password, code: codeAsked ? code : null }));
      } catch (e) {
        const asked = codeAskedFor(errorText(e));
        if (asked.step !== 'code') throw new Error(asked.message);
        if (!codeAsked) setCodeAsked(true);
        else throw new Error(asked.message);
      }
    });

  const submit = (event: FormEvent) => {
    event.preventDefault();
    void (sent === null ? askForCode() : reset());
  };

  if (sent === null)
    return (
      <form className="account-form always-writable" data-enter-submits onSubmit={submit} noValidate>
        <FormTitle>Forgot your password?</FormTitle>
        <p className="muted">We'll email you a 6-digit code for setting a new one.</p>
        <label className="field">
          <span>Email</span>
          <input type="email" autoComplete="username" value={email} onChange={(e) => setEmail(e.target.value)} autoFocus />
        </label>
        <FormError text={error} />
        <FormButtons>
          <button type="button" className="link-button" onClick={onCancel}>
            Back to sign in
          </button>
          <button type="submit" className="primary" disabled={busy || email.trim() === ''}>
            {busy ? 'One moment…' : 'Email me a code'}
          </button>
        </FormButtons>
      </form>
    );

  return (
    <form className="account-form always-writable" data-enter-submits onSubmit={submit} noValidate>
      <FormTitle>Set a new password</FormTitle>
      {sent !== '' && <p className="muted">{sent}</p>}
      <SixDigitField label="Code from the email" placeholder="123456" value={resetCode} onChange={setResetCode} autoFocus />
      <NewPasswordField value={password} onChange={setPassword} note="Your other computers are signed out." />
      <ConfirmPasswordField value={again} onChange={setAgain} password={password} />
      {codeAsked && <AuthenticatorCodeField value={code} onChange={setCode} autoFocus />}
      <FormError text={error} />
      <FormButtons>
        <button type="button" className="link-button" disabled={busy} onClick={() => void askForCode()}>
          Send a new code
        </button>
        <button type="submit" className="primary" disabled={busy}>
          {busy ? 'One moment…' : 'Set password and sign in'}
        </button>
      </FormButtons>
    </form>
  );
}
