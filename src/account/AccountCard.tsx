// "Wendrosil account" in the user's own settings: who is signed in, and the
// way to the account dialog.
import { useEffect, useState } from 'react';
import { AccountDialog } from './AccountDialog';
import { accountStatusOrSignedOut, type AccountStatus } from './commands';

export function AccountCard() {
  const [status, setStatus] = useState<AccountStatus | null>(null);
  const [open, setOpen] = useState(false);

  const read = () => {
    void accountStatusOrSignedOut().then(setStatus);
  };
  useEffect(read, []);

  const signedIn = status?.signed_in === true;
  return (
    <section className="account-card" aria-labelledby="account-card-title">
      <h3 id="account-card-title">Wendrosil account</h3>
      <div className="account-row">
        {status === null ? (
          <span className="muted">One moment…</span>
        ) : signedIn ? (
          <span>Signed in as {status.email}</span>
        ) : (
          <span className="muted">Not signed in. Needed for bank downloads.</span>
        )}
        <button type="button" className="secondary" disabled={status === null} onClick={() => setOpen(true)}>
          {signedIn ? 'Manage…' : 'Sign in…'}
        </button>
      </div>
      {open && (
        <AccountDialog
          onClose={() => {
            setOpen(false);
            read();
          }}
        />
      )}
    </section>
  );
}
