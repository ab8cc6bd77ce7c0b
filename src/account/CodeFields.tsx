// The code fields the account forms ask for when the server wants more than
// the password.
import type { ReactNode } from 'react';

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
    <label className="field">
      <span>Code from your authenticator app</span>
      <input
        {...CODE_INPUT}
        inputMode="text"
        value={value}
        onChange={(event) => onChange(event.target.value)}
        data-autofocus={autoFocus || undefined}
        autoFocus={autoFocus}
      />
      <small className="muted">Or one of your backup codes.</small>
    </label>
  );
}

// Where the turning-off and deleting forms ask for either kind of code.
export function CodeOrBackupField({ value, onChange }: CodeFieldProps) {
  return (
    <label className="field">
      <span>Code from your authenticator app, or a backup code</span>
      <input {...CODE_INPUT} inputMode="text" value={value} onChange={(event) => onChange(event.target.value)} />
    </label>
  );
}

interface LabelledFieldProps extends CodeFieldProps {
  label: string;
  placeholder?: string;
  children?: ReactNode;
}

// A six-digit code typed from an e-mail or an app, with a note under it.
export function SixDigitField({ label, placeholder, value, onChange, autoFocus = false, children }: LabelledFieldProps) {
  return (
    <label className="field">
      <span>{label}</span>
      <input
        {...CODE_INPUT}
        inputMode="numeric"
        placeholder={placeholder}
        value={value}
        onChange={(event) => onChange(event.target.value)}
        data-autofocus={autoFocus || undefined}
        autoFocus={autoFocus}
      />
      {children}
    </label>
  );
}
