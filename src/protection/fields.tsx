// Pieces the protection dialogs share: the signed-in account, the choice of
// how the company unlocks with its password fields, and the field that takes
// a password or the recovery key.
import { useEffect, useState, type FormEvent, type ReactNode } from 'react';
import { accountStatus, PasswordAgain, PasswordInput, type AccountStatus } from '../account';
import type { HolderKind } from '../secure';
import { errorText } from '../shell';

// The online account as it stands, or null until it has answered; an
// unreadable status counts as nobody signed in.
export function useAccountStatus(): AccountStatus | null {
  const [status, setStatus] = useState<AccountStatus | null>(null);
  useEffect(() => {
    let live = true;
    accountStatus().then(
      (answer) => live && setStatus(answer),
      () => live && setStatus({ signed_in: false }),
    );
    return () => {
      live = false;
    };
  }, []);
  return status;
}

export interface HolderChoiceProps {
  kind: HolderKind;
  onKind: (kind: HolderKind) => void;
  account: AccountStatus | null;
  // What the account choice says when nobody is signed in; nothing when
  // left out.
  signedOutNote?: string;
}

// "Unlock with my Wendrosil login" or "with a password for this company
// file"; the login is offered only while an account is signed in.
export function HolderChoice({ kind, onKind, account, signedOutNote }: HolderChoiceProps) {
  const signedIn = account?.signed_in === true;
  const note = signedIn ? (account?.email ? ` (${account.email})` : '') : (signedOutNote ?? '');
  return (
    <div className="holder-choice" role="radiogroup" aria-label="How it unlocks">
      <label className="check">
        <input type="radio" name="holder-kind" checked={kind === 'account'} disabled={!signedIn} onChange={() => onKind('account')} />
        <span>
          Unlock with my Wendrosil login
          {note && <span className="muted">{note}</span>}
        </span>
      </label>
      <label className="check">
        <input type="radio" name="holder-kind" checked={kind === 'password'} onChange={() => onKind('password')} />
        <span>Unlock with a password for this company file</span>
      </label>
    </div>
  );
}

export interface NewSecretFieldsProps {
  kind: HolderKind;
  // The label of a new file password, at least 10 characters.
  passwordLabel: string;
  password: string;
  again: string;
  onPassword: (value: string) => void;
  onAgain: (value: string) => void;
  autoFocus?: boolean;
}

// The account's own password once, or a new file password typed twice.
export function NewSecretFields({ kind, passwordLabel, password, again, onPassword, onAgain, autoFocus = false }: NewSecretFieldsProps) {
  return (
    <>
      <label className="field">
        <span>{kind === 'account' ? 'Your Wendrosil password' : passwordLabel}</span>
        <PasswordInput
          value={password}
          onChange={(event) => onPassword(event.target.value)}
          required
          autoComplete="off"
          {...(autoFocus ? { 'data-autofocus': true } : {})}
        />
      </label>
      {kind === 'password' && <PasswordAgain value={again} onChange={onAgain} password={password} label="Type it again" />}
    </>
  );
}

// A password or the recovery key, with the hint that says which ones work.
export function SecretField({ label, value, onChange, hint, autoFocus = false }: {
  label: string;
  value: string;
  onChange: (value: string) => void;
  hint?: ReactNode;
  autoFocus?: boolean;
}) {
  return (
    <label className="field">
      <span>{label}</span>
      <PasswordInput
        value={value}
        onChange={(event) => onChange(event.target.value)}
        autoComplete="off"
        {...(autoFocus ? { 'data-autofocus': true } : {})}
      />
      {hint && <small className="muted">{hint}</small>}
    </label>
  );
}

// A dialog's submit that unlocks with the typed secret: busy while the back
// end works, its refusal shown in the dialog, closed only once unlocked.
export function useUnlockSubmit(unlock: () => Promise<unknown>, onUnlocked: () => void) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setBusy(true);
    setError(null);
    try {
      await unlock();
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
      return;
    }
    onUnlocked();
  };
  return { busy, error, submit };
}
