import { useState, type InputHTMLAttributes } from 'react';
import { MaskedInput } from '../secure';
import { Field } from './Field';
import { PASSWORD_MIN } from './password';
import './account.css';

export type PasswordInputProps = Omit<InputHTMLAttributes<HTMLInputElement>, 'type'> & {
  // The account's own sign-in forms (signing in, creating the account,
  // setting and changing its password) use a real password field, so the
  // browser's password manager can fill and keep the login. Every other
  // secret (a company file's password, the recovery key, the account
  // password typed to confirm an action) is drawn with dots in a text field
  // the browser never takes for a sign-in, so it never offers to keep it.
  forSignIn?: boolean;
};

// A password field whose text can be shown. The show/hide button stays out
// of the tab order and never takes the focus, so typing goes on undisturbed.
export function PasswordInput({ forSignIn = false, autoComplete, ...props }: PasswordInputProps) {
  const [shown, setShown] = useState(false);
  return (
    <span className="password-input">
      {forSignIn ? (
        <input {...props} autoComplete={autoComplete} type={shown ? 'text' : 'password'} />
      ) : (
        // data-password: Enter still submits the form it is in.
        <MaskedInput {...props} shown={shown} data-password="" />
      )}
      <button
        type="button"
        className="password-toggle"
        tabIndex={-1}
        onMouseDown={(event) => event.preventDefault()}
        onClick={() => setShown((was) => !was)}
      >
        {shown ? 'Hide password' : 'Show password'}
      </button>
    </span>
  );
}

export interface PasswordAgainProps {
  value: string;
  onChange: (value: string) => void;
  password: string;
  label?: string;
  forSignIn?: boolean;
}

// The second entry of a new password, with a quiet note while it doesn't
// match the first one yet. The note sits outside the label, so the field's
// name doesn't change as the user types.
export function PasswordAgain({ value, onChange, password, label = 'New password again', forSignIn = false }: PasswordAgainProps) {
  const differs = value !== '' && value !== password;
  return (
    <Field label={label} hint={differs && <small className="password-mismatch">Doesn't match the password above yet.</small>}>
      {(id, hintId) => (
        <PasswordInput
          id={id}
          aria-describedby={hintId}
          value={value}
          onChange={(event) => onChange(event.target.value)}
          required
          autoComplete="new-password"
          forSignIn={forSignIn}
        />
      )}
    </Field>
  );
}

// The account screens' second entry of the account's own new password.
export function ConfirmPasswordField(props: Omit<PasswordAgainProps, 'forSignIn'>) {
  return <PasswordAgain {...props} forSignIn />;
}

export interface NewPasswordFieldProps {
  value: string;
  onChange: (value: string) => void;
  // What the quiet line under the field says after the length rule.
  note?: string;
}

// The account's new password, first entry, with the length rule beside it.
export function NewPasswordField({ value, onChange, note }: NewPasswordFieldProps) {
  const rule = `At least ${PASSWORD_MIN} characters.${note ? ` ${note}` : ''}`;
  return (
    <Field label="New password" hint={<small className="muted">{rule}</small>}>
      {(id, hintId) => (
        <PasswordInput
          id={id}
          aria-describedby={hintId}
          autoComplete="new-password"
          forSignIn
          value={value}
          onChange={(event) => onChange(event.target.value)}
        />
      )}
    </Field>
  );
}
