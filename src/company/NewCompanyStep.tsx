import { useState, type FormEvent } from 'react';
import { PASSWORD_MIN, useSignedIn, PasswordAgain, PasswordInput, passwordProblem } from '../account';
import { openCompanyFile, reloadPage } from '../companyData';
import { sharingDialogs } from '../sync';
import { encryptCompanyFile, encryptLaterText, markProtectAsked, RecoveryKeyStep, secureEnable } from '../secure';
import { errorText, openDialog } from '../shell';
import { COMPANY_FILE_FILTERS } from './fileNames';
import { makeCompanyFile } from './createCompany';
import { useBusyAction } from './useBusyAction';

interface RecoveryState {
  recoveryKey: string;
  companyName: string;
}

// The welcome dialog's last step: the first company (encrypted unless the
// user says otherwise), an existing file, or just a look around.
export function NewCompanyStep({ onDone }: { onDone: () => void }) {
  const [name, setName] = useState('');
  const [encrypt, setEncrypt] = useState(true);
  const [password, setPassword] = useState('');
  const [again, setAgain] = useState('');
  const [joining, setJoining] = useState(false);
  // The file this step made. Should protecting it fail, trying again
  // protects that file instead of making a second one.
  const [createdPath, setCreatedPath] = useState<string | null>(null);
  const [recovery, setRecovery] = useState<RecoveryState | null>(null);
  const signedIn = useSignedIn();
  const { busy, error, run } = useBusyAction();
  const trimmed = name.trim();
  const protecting = encrypt;
  const JoinCompanyDialog = sharingDialogs.JoinCompanyDialog;

  // The open company has changed, so the page starts again.
  const finish = () => {
    onDone();
    reloadPage();
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (trimmed === '' || signedIn === null) return;
    void run(async () => {
      if (protecting && !signedIn) {
        const problem = passwordProblem(password, again, PASSWORD_MIN);
        if (problem) throw problem;
      }
      const path = createdPath ?? (await makeCompanyFile(trimmed))?.path;
      if (!path) return;
      setCreatedPath(path);
      if (!protecting) {
        markProtectAsked(path);
        finish();
        return;
      }
      const answer = await secureEnable(signedIn ? 'account' : 'password', password);
      setPassword('');
      setAgain('');
      setRecovery({ recoveryKey: answer.recovery_key, companyName: trimmed });
    });
  };

  const openExisting = () =>
    run(async () => {
      const answer = await openDialog({ filters: COMPANY_FILE_FILTERS });
      const path = Array.isArray(answer) ? answer[0] : answer;
      if (!path) return;
      await openCompanyFile(path);
      finish();
    });

  if (recovery) return <EncryptAfterRecoveryKey recovery={recovery} onFinished={finish} />;

  return (
    <form className="welcome-step always-writable" onSubmit={submit}>
      <h2 className="dialog-title">Start your company</h2>
      <label className="field">
        <span>Company name</span>
        <input
          value={name}
          placeholder="e.g. Acme Widgets, Inc."
          readOnly={createdPath !== null}
          onChange={(e) => setName(e.target.value)}
          data-autofocus
        />
      </label>
      <label className="check">
        <input type="checkbox" checked={encrypt} onChange={(e) => setEncrypt(e.target.checked)} />
        <span>
          Encrypt this company file
          {signedIn && <span className="muted"> (unlocks with your Wendrosil login)</span>}
        </span>
      </label>
      {protecting && <PasswordFields signedIn={signedIn === true} password={password} again={again} onPassword={setPassword} onAgain={setAgain} />}
      {error && (
        <p className="form-error" role="alert">
          {error}
        </p>
      )}
      <div className="welcome-links">
        <button type="button" className="link-button" disabled={busy} onClick={openExisting}>
          Open a company file…
        </button>
        {JoinCompanyDialog && (
          <button type="button" className="link-button" disabled={busy} onClick={() => setJoining(true)}>
            Join with an invitation code…
          </button>
        )}
        <button type="button" className="link-button" onClick={createdPath ? finish : onDone}>
          Just look around
        </button>
      </div>
      <div className="dialog-buttons">
        <button
          type="submit"
          className="primary"
          disabled={busy || trimmed === '' || signedIn === null || (protecting && password === '')}
        >
          {busy ? 'One moment…' : 'Save file…'}
        </button>
      </div>
      {JoinCompanyDialog && joining && <JoinCompanyDialog joining onClose={() => setJoining(false)} />}
    </form>
  );
}

interface PasswordFieldsProps {
  signedIn: boolean;
  password: string;
  again: string;
  onPassword: (value: string) => void;
  onAgain: (value: string) => void;
}

// Signed in, the file unlocks with the account's login, so its password is
// typed once; otherwise the file gets a new password of its own, typed twice.
function PasswordFields({ signedIn, password, again, onPassword, onAgain }: PasswordFieldsProps) {
  return (
    <>
      <label className="field">
        <span>{signedIn ? 'Your Wendrosil password' : `Password for this file (at least ${PASSWORD_MIN} characters)`}</span>
        <PasswordInput value={password} onChange={(e) => onPassword(e.target.value)} required autoComplete="off" />
      </label>
      {!signedIn && <PasswordAgain value={again} onChange={onAgain} password={password} label="Type it again" />}
    </>
  );
}

// Protection is on: the user keeps the recovery key, then the whole file is
// encrypted. Closing instead leaves the company protected but not yet
// encrypted, which Settings can finish later.
function EncryptAfterRecoveryKey({ recovery, onFinished }: { recovery: RecoveryState; onFinished: () => void }) {
  const [saved, setSaved] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const encryptNow = async () => {
    setBusy(true);
    setError(null);
    try {
      await encryptCompanyFile();
      onFinished();
    } catch (e) {
      setError(encryptLaterText(errorText(e)));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="welcome-step always-writable">
      <RecoveryKeyStep
        recoveryKey={recovery.recoveryKey}
        companyName={recovery.companyName}
        saved={saved}
        onSaved={setSaved}
        error={error}
        busy={busy}
        onDone={() => void encryptNow()}
        onClose={onFinished}
      />
    </div>
  );
}
