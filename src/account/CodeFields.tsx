// The code fields the account forms ask for when the server wants more than
// the password.
import type { ReactNode } from 'react';
import { Field } from './Field';

interface CodeFieldProps {
  value: string;
  onChange: (value: string) => void;
  autoFocus?: boolean;
}

const CODE_INPUT = { autoComplete: 'one-time-code', spellCheck: false } as const;

// The code from an authenticator app; a backup code is taken in its place,
// so the field takes letters as well.
export function AuthenticatorCodeField({ value, onChange, autoFocus = false }: CodeFieldProps) {
  return (
    <Field label="Code from your authenticator app" hint={<small className="muted">Or one of your backup codes.</small>}>
      {(id, hintId) => (
        <input
          {...CODE_INPUT}
          id={id}
          aria-describedby={hintId}
          value={value}
          onChange={(event) => onChange(event.target.value)}
          data-autofocus={autoFocus || undefined}
          autoFocus={autoFocus}
        />
      )}
    </Field>
  );
}

// Where the turning-off and deleting forms ask for either kind of code.
export function CodeOrBackupField({ value, onChange }: CodeFieldProps) {
  return (
    <Field label="Code from your authenticator app, or a backup code">
      {(id) => <input {...CODE_INPUT} id={id} value={value} onChange={(event) => onChange(event.target.value)} />}
    </Field>
  );
}

interface SixDigitFieldProps extends CodeFieldProps {
  label: string;
  placeholder?: string;
  hint?: ReactNode;
}

// A six-digit code typed from an e-mail or an app.
export function SixDigitField({ label, placeholder, value, onChange, autoFocus = false, hint }: SixDigitFieldProps) {
  return (
    <Field label={label} hint={hint}>
      {(id, hintId) => (
        <input
          {...CODE_INPUT}
          id={id}
          aria-describedby={hintId}
          inputMode="numeric"
          placeholder={placeholder}
          value={value}
          onChange={(event) => onChange(event.target.value)}
          data-autofocus={autoFocus || undefined}
          autoFocus={autoFocus}
        />
      )}
    </Field>
  );
}
