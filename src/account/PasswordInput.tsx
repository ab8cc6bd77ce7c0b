import { useState, type InputHTMLAttributes } from 'react';
import { Field } from './Field';
import { PASSWORD_MIN } from './password';
import './account.css';

export type PasswordInputProps = Omit<InputHTMLAttributes<HTMLInputElement>, 'type'>;

// A password field whose text can be shown. The show/hide button stays out
// of the tab order and never takes the focus, so typing goes on undisturbed.
export function PasswordInput(props: PasswordInputProps) {
  const [shown, setShown] = useState(false);
  return (
    <span className="password-input">
      <input {...props} type={shown ? 'text' : 'password'} />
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
}

// The second entry of a new password, with a quiet note while it doesn't
// match the first one yet. The note sits outside the label, so the field's
// name doesn't change as the user types.
export function PasswordAgain({ value, onChange, password, label = 'New password again' }: PasswordAgainProps) {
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
        />
      )}
    </Field>
  );
}

// The account screens' name for the same field.
export const ConfirmPasswordField = PasswordAgain;

export interface NewPasswordFieldProps {
  value: string;
  onChange: (value: string) => void;
  // What the quiet line under the field says after the length rule.
  note?: string;
}

// A new password's first entry, with the length rule beside it.
export function NewPasswordField({ value, onChange, note }: NewPasswordFieldProps) {
  const rule = `At least ${PASSWORD_MIN} characters.${note ? ` ${note}` : ''}`;
  return (
    <Field label="New password" hint={<small className="muted">{rule}</small>}>
      {(id, hintId) => (
        <PasswordInput
          id={id}
          aria-describedby={hintId}
          autoComplete="new-password"
          value={value}
          onChange={(event) => onChange(event.target.value)}
        />
      )}
    </Field>
  );
}
