// The "Wendrosil account" dialog: signing in, or for a signed-in user the
// two-step sign-in, the password, this computer's account keys, deleting the
// account and signing out.
import { useEffect, useState } from 'react';
import { errorText } from '../shell';
import { COMPUTER_WORD, Dialog, FormError, HelpDot } from '../ui';
import { AccountForm } from './AccountForm';
import { AccountKeysForm } from './AccountKeysForm';
import { ChangePasswordForm } from './ChangePasswordForm';
import { accountKeyFingerprint, accountStatus, fetchMe, signOut, type AccountStatus, type AccountUser } from './commands';
import { DeleteAccountForm } from './DeleteAccountForm';
import { TwoStepForm } from './TwoStepForm';

export interface AccountDialogProps {
  onClose: () => void;
  // Opens straight on turning two-step sign-in on (connecting a bank needs it).
  twoFactor?: boolean;
}

type View = 'overview' | 'two-step' | 'password' | 'keys' | 'delete';

// This computer's account keys: unknown until asked, here, missing, or set
// up just now from the dialog.
type KeysHere = 'unknown' | 'here' | 'missing' | 'set-up';

export function AccountDialog({ onClose, twoFactor = false }: AccountDialogProps) {
  const [status, setStatus] = useState<AccountStatus | null>(null);
  const [user, setUser] = useState<AccountUser | null>(null);
  const [view, setView] = useState<View>(twoFactor ? 'two-step' : 'overview');
  const [passwordChanged, setPasswordChanged] = useState(false);
  const [keysHere, setKeysHere] = useState<KeysHere>('unknown');
  const [error, setError] = useState<string | null>(null);

  // A sign-in whose password didn't open the keys on the server leaves this
  // computer without them; the overview says so and offers to set them up.
  const readKeys = () =>
    accountKeyFingerprint().then(
      (fingerprint) => setKeysHere(fingerprint ? 'here' : 'missing'),
      () => setKeysHere('unknown'),
    );

  const loadUser = async () => {
    try {
      const fetched = await fetchMe();
      setUser(fetched);
      if (twoFactor && fetched.two_factor) onClose();
    } catch (e) {
      setError(errorText(e));
    }
  };

  const readStatus = async () => {
    setError(null);
    try {
      const read = await accountStatus();
      setStatus(read);
      if (read.signed_in) await Promise.all([loadUser(), readKeys()]);
    } catch (e) {
      setError(errorText(e));
    }
  };

  useEffect(() => {
    // Read once, when the dialog opens.
    void readStatus();
  }, []);

  const twoStepDone = (changed: AccountUser) => {
    setUser(changed);
    setView('overview');
    if (twoFactor && changed.two_factor) onClose();
  };
  const twoStepCancelled = () => (twoFactor ? onClose() : setView('overview'));

  let body;
  if (status === null) body = error ? null : <p className="muted">One moment…</p>;
  else if (!status.signed_in)
    body = (
      <AccountForm
        onSignedIn={(signedIn) => {
          setStatus(signedIn);
          if (signedIn.signed_in) void Promise.all([loadUser(), readKeys()]);
        }}
      />
    );
  else
    body = (
      <>
        <SignedInAs status={status} />
        {user === null ? (
          !error && <p className="muted">One moment…</p>
        ) : view === 'two-step' ? (
          <TwoStepForm user={user} onChanged={twoStepDone} onCancel={twoStepCancelled} />
        ) : view === 'password' ? (
          <ChangePasswordForm
            twoFactor={user.two_factor}
            onDone={() => {
              setPasswordChanged(true);
              setView('overview');
            }}
            onCancel={() => setView('overview')}
          />
        ) : view === 'keys' ? (
          <AccountKeysForm
            onDone={() => {
              setKeysHere('set-up');
              setView('overview');
            }}
            onCancel={() => setView('overview')}
          />
        ) : view === 'delete' ? (
          <DeleteAccountForm twoFactor={user.two_factor} onDeleted={() => void readStatus()} onCancel={() => setView('overview')} />
        ) : (
          <Overview user={user} passwordChanged={passwordChanged} keysHere={keysHere} onView={setView} onClose={onClose} />
        )}
        {user === null && error && <SignOutRow onClose={onClose} />}
      </>
    );

  return (
    <Dialog open onClose={onClose} className="dialog account-dialog">
      <div className="account-dialog-head">
        <h2 className="dialog-title">Wendrosil account</h2>
        <HelpDot guide="bank-downloads" section="account" />
      </div>
      <div className="dialog-body">
        {body}
        <FormError text={error} />
      </div>
    </Dialog>
  );
}

function SignedInAs({ status }: { status: AccountStatus }) {
  const name = status.name?.trim();
  return (
    <p className="signed-in-as">
      Signed in as {name ? <strong>{name}</strong> : <strong>{status.email}</strong>}
      {name && status.email ? ` (${status.email}).` : '.'}
    </p>
  );
}

interface OverviewProps {
  user: AccountUser;
  passwordChanged: boolean;
  keysHere: KeysHere;
  onView: (view: View) => void;
  onClose: () => void;
}

function Overview({ user, passwordChanged, keysHere, onView, onClose }: OverviewProps) {
  return (
    <>
      <div className="account-rows">
        <div className="account-row">
          <span>{user.two_factor ? 'Two-step sign-in is on.' : 'Two-step sign-in is off. Connecting a bank needs it.'}</span>
          <button type="button" className="secondary" onClick={() => onView('two-step')}>
            {user.two_factor ? 'Turn off…' : 'Turn on…'}
          </button>
        </div>
        <div className="account-row">
          <span>{passwordChanged ? 'Password changed. Your other computers are signed out.' : 'Password'}</span>
          <button type="button" className="secondary" onClick={() => onView('password')}>
            Change…
          </button>
        </div>
        {keysHere === 'missing' && (
          <div className="account-row">
            <span>
              This {COMPUTER_WORD} doesn't have your account keys: the ones on the server didn't open with your password.
              Companies can't be shared with you here until it does.
            </span>
            <button type="button" className="secondary" onClick={() => onView('keys')}>
              Set up…
            </button>
          </div>
        )}
        {keysHere === 'set-up' && (
          <div className="account-row">
            <span>Your account keys are set up on this {COMPUTER_WORD}.</span>
          </div>
        )}
      </div>
      <div className="account-buttons">
        <button type="button" className="link-button account-delete" onClick={() => onView('delete')}>
          Delete account…
        </button>
        <SignOutButton />
        <button type="button" className="primary" onClick={onClose} data-autofocus>
          Done
        </button>
      </div>
    </>
  );
}

// Signing out reloads the window; a refusal stays in the dialog.
function SignOutButton() {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = async () => {
    setBusy(true);
    try {
      await signOut();
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };
  return (
    <>
      <button type="button" className="secondary" disabled={busy} onClick={() => void run()}>
        {busy ? 'One moment…' : 'Sign out'}
      </button>
      {error && <FormError text={error} />}
    </>
  );
}

// When the user can't be read (the server is away), signing out and closing
// still work.
function SignOutRow({ onClose }: { onClose: () => void }) {
  return (
    <div className="account-buttons">
      <SignOutButton />
      <button type="button" className="primary" onClick={onClose}>
        Done
      </button>
    </div>
  );
}
