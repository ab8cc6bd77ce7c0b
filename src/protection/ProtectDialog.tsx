import { useEffect, useState, type FormEvent } from 'react';
import { reloadPage, useCompany } from '../companyData';
import { encryptCompanyFile, encryptLaterText, RecoveryKeyStep, secureEnable, type HolderKind, type SecureEnableAnswer } from '../secure';
import { errorText } from '../shell';
import { COMPUTER_WORD, Dialog, FormError, HelpDot } from '../ui';
import { HolderChoice, NewSecretFields, useAccountStatus } from './fields';
import './protection.css';

export interface ProtectDialogProps {
  // Closed with true once protection is on (encrypted or not), else with
  // nothing.
  onClose: (protectedNow?: boolean) => void;
  // Why protection is asked for now, when a save is waiting for it.
  why?: string;
  // A save waiting for protection goes on once the dialog closes; reloading
  // the window would lose it, so that caller asks for no reload.
  reloadWhenEncrypted?: boolean;
}

// Switches protection on: how it unlocks, then the recovery key to keep,
// then the whole file is encrypted.
export function ProtectDialog({ onClose, why, reloadWhenEncrypted = true }: ProtectDialogProps) {
  const { company } = useCompany();
  const [answer, setAnswer] = useState<SecureEnableAnswer | null>(null);
  const [saved, setSaved] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const encrypt = async () => {
    setBusy(true);
    setError(null);
    try {
      await encryptCompanyFile();
    } catch (e) {
      setError(encryptLaterText(errorText(e)));
      setBusy(false);
      return;
    }
    setBusy(false);
    onClose(true);
    if (reloadWhenEncrypted) reloadPage();
  };

  // In the recovery step the key must not be lost by a stray Escape or
  // click: only a failed encryption, with the key kept, lets it go.
  const requestClose = () => {
    if (!answer) onClose();
    else if (saved && !busy && error) onClose(true);
  };

  return (
    <Dialog open onClose={requestClose} className="dialog protect-dialog" saved={answer !== null}>
      {answer ? (
        <RecoveryKeyStep
          recoveryKey={answer.recovery_key}
          companyName={company.name}
          saved={saved}
          onSaved={setSaved}
          error={error}
          busy={busy}
          onDone={() => void encrypt()}
          onClose={() => onClose(true)}
        />
      ) : (
        <ProtectForm why={why} onProtected={setAnswer} onCancel={() => onClose()} />
      )}
    </Dialog>
  );
}

function ProtectForm({ why, onProtected, onCancel }: { why?: string; onProtected: (answer: SecureEnableAnswer) => void; onCancel: () => void }) {
  const account = useAccountStatus();
  const [kind, setKind] = useState<HolderKind>('account');
  const [password, setPassword] = useState('');
  const [again, setAgain] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (account && !account.signed_in) setKind('password');
  }, [account]);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setError(null);
    if (kind === 'password' && password !== again) {
      setError("The two passwords don't match.");
      return;
    }
    setBusy(true);
    try {
      const answer = await secureEnable(kind, password);
      setPassword('');
      setAgain('');
      onProtected(answer);
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };

  return (
    <form className="protect-form always-writable" onSubmit={(event) => void submit(event)}>
      <h2 className="dialog-title">Protect this company file</h2>
      {why && <p>{why}</p>}
      <p>
        The whole file and its backups get encrypted. This {COMPUTER_WORD} opens it without asking; another {COMPUTER_WORD} asks for the password once.
      </p>
      <HolderChoice kind={kind} onKind={setKind} account={account} signedOutNote=" (sign in first: Your settings → Wendrosil account)" />
      <NewSecretFields
        kind={kind}
        passwordLabel="Password (at least 10 characters)"
        password={password}
        again={again}
        onPassword={setPassword}
        onAgain={setAgain}
        autoFocus
      />
      <p className="muted">
        Next you'll get a recovery key to keep somewhere safe. It's the only way back in if the password is forgotten.{' '}
        <HelpDot guide="protection" section="other-macs">
          Update Wendrosil on your other {COMPUTER_WORD}s first.
        </HelpDot>
      </p>
      <FormError text={error} />
      <div className="dialog-buttons">
        <button type="button" className="secondary" data-dismiss onClick={onCancel}>
          Cancel
        </button>
        <button type="submit" className="primary" disabled={busy || password === ''}>
          {busy ? 'Protecting…' : 'Protect'}
        </button>
      </div>
    </form>
  );
}
