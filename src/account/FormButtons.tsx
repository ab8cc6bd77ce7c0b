import type { ReactNode } from 'react';

// The row of an account form's buttons: a link on the left, the actions on
// the right.
export function FormButtons({ children }: { children: ReactNode }) {
  return <div className="account-buttons">{children}</div>;
}

// A form's title inside a dialog that has its own.
export function FormTitle({ children }: { children: ReactNode }) {
  return <h3 className="account-form-title">{children}</h3>;
}
