// Signing in to a Wendrosil account or creating one, with the codes the
// server may ask for on the way: the one it e-mails to confirm the address
// (a new account, a new computer) and the one from an authenticator app.
import { useEffect, useState, type FormEvent } from 'react';
import { errorText } from '../shell';
import { FormError } from '../ui';
import { AuthenticatorCodeField, SixDigitField } from './CodeFields';
import { codeAskedFor, signIn, signUp, signupInfo, type AccountStatus } from './commands';
import { Field } from './Field';
import { ForgotPasswordForm } from './ForgotPasswordForm';
import { FormButtons } from './FormButtons';
import { PASSWORD_MIN, passwordProblem } from './password';
import { ConfirmPasswordField, PasswordInput } from './PasswordInput';
import { acceptedTermsVersion, recordTermsAccepted, TERMS_VERSION } from './terms';
import { TermsCheckbox } from './TermsCheckbox';
import './account.css';

export interface AccountFormProps {
  onSignedIn: (status: AccountStatus) => void;
  startCreating?: boolean;
  // Given by a screen that asks for the name itself (the welcome dialog).
  name?: string;
  // Given by a screen that has its own terms checkbox.
  agreed?: boolean;
  // Leaves out the introduction, where the screen around says it already.
  compact?: boolean;
  // A dialog's way out, shown beside the submit button.
  onCancel?: () => void;
  // Told when the form starts or stops asking for the e-mailed code, so a
  // screen around it can put away what is done with (the name, the terms).
  onEmailCodeStep?: (asking: boolean) => void;
}

export function AccountForm({ onSignedIn, startCreating = false, name, agreed, compact = false, onCancel, onEmailCodeStep }: AccountFormProps) {
  const [creating, setCreating] = useState(startCreating);
  const [ownName, setOwnName] = useState('');
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [again, setAgain] = useState('');
  const [inviteCode, setInviteCode] = useState('');
  const [inviteRequired, setInviteRequired] = useState(false);
  const [codeAsked, setCodeAsked] = useState(false);
  const [code, setCode] = useState('');
  // The server's request for the e-mailed code while one is pending.
  const [emailMessage, setEmailMessage] = useState<string | null>(null);
  const [emailCode, setEmailCode] = useState('');
  const [ownAgreed, setOwnAgreed] = useState(() => acceptedTermsVersion() === TERMS_VERSION);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [forgotten, setForgotten] = useState(false);

  const hasAgreed = agreed ?? ownAgreed;
  const codePending = emailMessage !== null;

  useEffect(() => {
    onEmailCodeStep?.(codePending);
  }, [codePending, onEmailCodeStep]);

  useEffect(() => {
    if (!creating) return;
    let live = true;
    signupInfo().then(
      (info) => live && setInviteRequired(info?.invite_required === true),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [creating]);

  const refused = (text: string, resending: boolean) => {
    const asked = codeAskedFor(text);
    if (asked.step === 'email-code') {
      const wrongCode = codePending && !resending && emailCode.trim() !== '';
      if (wrongCode) setError(asked.message);
      else {
        setEmailMessage(asked.message);
        setError(null);
      }
      if (resending) setEmailCode('');
      setCreating(false);
    } else if (asked.step === 'code') {
      setError(codeAsked ? asked.message : null);
      setCodeAsked(true);
    } else {
      setError(asked.message);
    }
  };

  const createAccount = () => {
    const problem = passwordProblem(password, again, PASSWORD_MIN);
    if (problem) throw new Error(problem);
    if (!hasAgreed) throw new Error('Tick the box to agree to the terms first.');
    return signUp({ name: name ?? ownName, email, password, inviteCode, termsVersion: TERMS_VERSION }).finally(() =>
      recordTermsAccepted(),
    );
  };

  const submit = async (resending = false) => {
    setBusy(true);
    setError(null);
    try {
      const status = creating
        ? await createAccount()
        : await signIn({
            email,
            password,
            code: codeAsked ? code : null,
            emailCode: codePending && !resending ? emailCode : null,
          });
      onSignedIn(status);
    } catch (e) {
      refused(errorText(e), resending);
    } finally {
      setBusy(false);
    }
  };

  if (forgotten)
    return <ForgotPasswordForm initialEmail={email} onSignedIn={onSignedIn} onCancel={() => setForgotten(false)} />;

  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    void submit();
  };
  const submitLabel = busy ? 'One moment…' : codePending ? 'Confirm email' : creating ? 'Create account' : 'Sign in';

  return (
    <form className="account-form always-writable" data-enter-submits onSubmit={onSubmit} noValidate>
      {!compact && <Introduction />}
      {creating && name === undefined && (
        <label className="field">
          <span>Your name</span>
          <input value={ownName} autoComplete="name" onChange={(e) => setOwnName(e.target.value)} />
        </label>
      )}
      <label className="field">
        <span>Email</span>
        <input type="email" autoComplete="username" value={email} onChange={(e) => setEmail(e.target.value)} data-autofocus />
      </label>
      <Field
        label="Password"
        hint={
          creating ? (
            <small className="muted">At least {PASSWORD_MIN} characters.</small>
          ) : (
            !codePending && (
              <button type="button" className="link-button" onClick={() => setForgotten(true)}>
                Forgot password?
              </button>
            )
          )
        }
      >
        {(id, hintId) => (
          <PasswordInput
            forSignIn
            id={id}
            aria-describedby={creating ? hintId : undefined}
            autoComplete={creating ? 'new-password' : 'current-password'}
            value={password}
            onChange={(e) => setPassword(e.target.value)}
          />
        )}
      </Field>
      {creating && <ConfirmPasswordField value={again} onChange={setAgain} password={password} label="Password again" />}
      {codePending && (
        <SixDigitField
          label="Enter the verification code sent to your email"
          placeholder="123456"
          value={emailCode}
          onChange={setEmailCode}
          autoFocus
          hint={
            <>
              <small className="muted">{emailMessage}</small>
              <button type="button" className="link-button" disabled={busy} onClick={() => void submit(true)}>
                Send a new code
              </button>
            </>
          }
        />
      )}
      {codeAsked && <AuthenticatorCodeField value={code} onChange={setCode} autoFocus />}
      {creating && inviteRequired && (
        <label className="field">
          <span>Invite code</span>
          <input value={inviteCode} onChange={(e) => setInviteCode(e.target.value)} autoComplete="off" />
        </label>
      )}
      {creating && agreed === undefined && <TermsCheckbox checked={ownAgreed} onChange={setOwnAgreed} />}
      <FormError text={error} />
      <FormButtons>
        {!codePending && (
          <button
            type="button"
            className="link-button account-switch"
            onClick={() => {
              setCreating((was) => !was);
              setError(null);
            }}
          >
            {creating ? 'I have an account' : 'Create an account'}
          </button>
        )}
        {onCancel && (
          <button type="button" className="secondary" data-dismiss onClick={onCancel}>
            Cancel
          </button>
        )}
        <button type="submit" className="primary" disabled={busy || (creating && !hasAgreed)}>
          {submitLabel}
        </button>
      </FormButtons>
    </form>
  );
}

function Introduction() {
  return (
    <p className="muted account-intro">
      A Wendrosil account lets you download transactions from your bank and share a company with your other computers and
      with other people. Your books stay in the company file on this computer. Only when you share a company does an
      encrypted copy, which only the computers you share it with can read, sync through the Wendrosil server.
    </p>
  );
}
