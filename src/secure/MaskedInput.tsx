import type { InputHTMLAttributes } from 'react';
import './secure.css';

export type MaskedInputProps = Omit<InputHTMLAttributes<HTMLInputElement>, 'type' | 'autoComplete'> & {
  // Shows the typed characters instead of dots.
  shown?: boolean;
};

// A bank or tax number kept from view while it is typed. It is a text field
// drawn with dots, never a password field: a browser takes a form with
// password fields for a sign-in and offers to save its numbers as a password,
// with a field beside them (a tax ID) as the user name, and keeps them in its
// profile. With autocomplete off the browser keeps the value neither in its
// form history nor in the page state it saves; the data- marks are the ones
// password-manager extensions honour.
export function MaskedInput({ shown = false, className, ...props }: MaskedInputProps) {
  return (
    <input
      {...props}
      type="text"
      className={[className, 'masked-input', shown ? '' : 'masked'].filter(Boolean).join(' ')}
      autoComplete="off"
      autoCapitalize="off"
      autoCorrect="off"
      spellCheck={false}
      data-1p-ignore=""
      data-lpignore="true"
      data-bwignore=""
      data-form-type="other"
    />
  );
}
