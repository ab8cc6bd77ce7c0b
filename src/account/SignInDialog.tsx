// The sign-in form in a dialog: e-mail and password, then the authenticator
// code or the code from the e-mail when the server asks for one. It closes
// when the user is signed in or gives up; the caller reads the status again.
import { useState } from 'react';
import { errorText } from '../shell';
import { Dialog, FormError } from '../ui';
import { codeAskedFor, signIn, type CodeStep } from './commands';
import { PasswordInput } from './PasswordInput';

export interface SignInDialogProps {
  onClose: (signedIn: boolean) => void;
}

const blankToNull = (text: string) => (text.trim() === '' ? null : text.trim());

export function SignInDialog({ onClose }: SignInDialogProps) {
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [step, setStep] = useState<CodeStep | null>(null);
  const [code, setCode] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const submit = async () => {
    setBusy(true);
    setError(null);
    try {
      await signIn({
        email,
        password,
        code: step === 'code' ? blankToNull(code) : null,
        emailCode: step === 'email-code' ? blankToNull(code) : null,
      });
      onClose(true);
    } catch (e) {
      const asked = codeAskedFor(errorText(e));
      if (asked.step && asked.step !== step) {
        setStep(asked.step);
        setCode('');
      }
      setError(asked.message);
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog open onClose={() => !busy && onClose(false)}>
      <form
        onSubmit={(e) => {
          e.preventDefault();
          void submit();
        }}
      >
        <h2 className="dialog-title">Sign in to your Wendrosil account</h2>
        <div className="dialog-body">
          <label className="field">
            <span>Email</span>
            <input type="email" autoComplete="username" value={email} data-autofocus onChange={(e) => setEmail(e.target.value)} />
          </label>
          <label className="field">
            <span>Password</span>
            <PasswordInput autoComplete="current-password" value={password} onChange={(e) => setPassword(e.target.value)} />
          </label>
          {step && (
            <label className="field">
              <span>{step === 'code' ? 'Code from your authenticator app' : 'Code from the email'}</span>
              <input inputMode="numeric" autoComplete="one-time-code" value={code} onChange={(e) => setCode(e.target.value)} />
            </label>
          )}
          <FormError text={error} />
        </div>
        <div className="dialog-buttons">
          <button type="button" data-dismiss onClick={() => onClose(false)}>
            Cancel
          </button>
          <button type="submit" className="primary" disabled={busy || email.trim() === '' || password === ''}>
            {busy ? 'Signing in…' : 'Sign in'}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
