// "Wendrosil account" in the user's own settings: who is signed in, this
// computer's key of the account (what an owner checks before giving access
// to a shared company, so someone waiting for access finds it here), and the
// way to the account dialog.
import { useEffect, useState } from 'react';
import { AccountDialog } from './AccountDialog';
import { accountKeyFingerprint, accountStatusOrSignedOut, type AccountStatus } from './commands';

export function AccountCard() {
  const [status, setStatus] = useState<AccountStatus | null>(null);
  const [fingerprint, setFingerprint] = useState<string | null>(null);
  const [open, setOpen] = useState(false);

  const read = () => {
    void accountStatusOrSignedOut().then((read) => {
      setStatus(read);
      if (!read.signed_in) return setFingerprint(null);
      accountKeyFingerprint().then(setFingerprint, () => setFingerprint(null));
    });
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
      {signedIn && fingerprint && <AccountKeyLine fingerprint={fingerprint} />}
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

// The account's key as the owner or an admin of a shared company checks it
// before giving access.
export function AccountKeyLine({ fingerprint }: { fingerprint: string }) {
  return (
    <p className="muted account-key-line">
      Your key: <code className="fingerprint">{fingerprint}</code>. Whoever gives you access to a shared company checks it against this.
    </p>
  );
}
