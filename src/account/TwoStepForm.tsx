// Turning two-step sign-in on (password, then the authenticator app's set-up,
// then the backup codes) or off (password and a code).
import { useEffect, useState, type FormEvent } from 'react';
import { isMac } from '../format';
import { errorText } from '../shell';
import { FormError } from '../ui';
import { CodeOrBackupField, SixDigitField } from './CodeFields';
import { openUrl, serverRequest, type AccountUser } from './commands';
import { FormButtons, FormTitle } from './FormButtons';
import { PasswordInput } from './PasswordInput';
import { inGroupsOfFour, QrCode } from './QrCode';
import { useServerCall } from './useServerCall';

export interface TwoStepFormProps {
  user: AccountUser;
  onChanged: (user: AccountUser) => void;
  onCancel: () => void;
}

interface SetUp {
  uri: string;
  secret: string;
}

type View = { name: 'password' } | { name: 'set-up'; setUp: SetUp } | { name: 'codes'; codes: string[] };

export function TwoStepForm({ user, onChanged, onCancel }: TwoStepFormProps) {
  const [view, setView] = useState<View>({ name: 'password' });
  if (view.name === 'set-up') return <SetUpView setUp={view.setUp} onConfirmed={(codes) => setView({ name: 'codes', codes })} onCancel={onCancel} />;
  if (view.name === 'codes') return <CodesView codes={view.codes} onSaved={() => onChanged({ ...user, two_factor: true })} />;
  if (user.two_factor) return <TurnOffView onChanged={onChanged} onCancel={onCancel} />;
  return <PasswordView onSetUp={(setUp) => setView({ name: 'set-up', setUp })} onCancel={onCancel} />;
}

function TurnOffView({ onChanged, onCancel }: Omit<TwoStepFormProps, 'user'>) {
  const [password, setPassword] = useState('');
  const [code, setCode] = useState('');
  const { busy, error, run } = useServerCall();
  const submit = (event: FormEvent) => {
    event.preventDefault();
    void run(async () => {
      const answer = await serverRequest<{ user: AccountUser }>('DELETE', '/api/me/two-factor', { password, code: code.trim() });
      onChanged(answer.user);
    });
  };
  return (
    <form className="account-form always-writable" data-enter-submits onSubmit={submit} noValidate>
      <FormTitle>Turn off two-step sign-in?</FormTitle>
      <p className="muted">Signing in will need only your password, and new banks can't be connected until you turn it on again.</p>
      <label className="field">
        <span>Your Wendrosil password</span>
        <PasswordInput value={password} onChange={(e) => setPassword(e.target.value)} autoFocus />
      </label>
      <CodeOrBackupField value={code} onChange={setCode} />
      <FormError text={error} />
      <FormButtons>
        <button type="button" className="secondary" onClick={onCancel}>
          Cancel
        </button>
        <button type="submit" className="danger" disabled={busy || password === '' || code.trim() === ''}>
          {busy ? 'One moment…' : 'Turn off'}
        </button>
      </FormButtons>
    </form>
  );
}

function PasswordView({ onSetUp, onCancel }: { onSetUp: (setUp: SetUp) => void; onCancel: () => void }) {
  const [password, setPassword] = useState('');
  const { busy, error, run } = useServerCall();
  const submit = (event: FormEvent) => {
    event.preventDefault();
    void run(async () => {
      const answer = await serverRequest<{ data: SetUp }>('POST', '/api/me/two-factor', { password });
      onSetUp(answer.data);
    });
  };
  return (
    <form className="account-form always-writable" data-enter-submits onSubmit={submit} noValidate>
      <FormTitle>Turn on two-step sign-in</FormTitle>
      <p className="muted">
        Signing in will also ask for a 6-digit code from an authenticator app on your phone. Connecting a bank needs it.
      </p>
      <label className="field">
        <span>Your Wendrosil password</span>
        <PasswordInput value={password} onChange={(e) => setPassword(e.target.value)} autoFocus />
      </label>
      <FormError text={error} />
      <FormButtons>
        <button type="button" className="secondary" onClick={onCancel}>
          Cancel
        </button>
        <button type="submit" className="primary" disabled={busy || password === ''}>
          {busy ? 'One moment…' : 'Continue'}
        </button>
      </FormButtons>
    </form>
  );
}

interface SetUpViewProps {
  setUp: SetUp;
  onConfirmed: (codes: string[]) => void;
  onCancel: () => void;
}

function SetUpView({ setUp, onConfirmed, onCancel }: SetUpViewProps) {
  const [code, setCode] = useState('');
  const { busy, error, setError, run } = useServerCall();
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (code.length < 6) return;
    void run(async () => {
      const answer = await serverRequest<{ data: { recovery_codes: string[] } }>('POST', '/api/me/two-factor/confirm', {
        code: code.trim(),
      });
      onConfirmed(answer.data.recovery_codes);
    });
  };
  const addToPasswords = () => openUrl(setUp.uri).catch((e: unknown) => setError(errorText(e)));
  return (
    <form className="account-form always-writable" data-enter-submits onSubmit={submit} noValidate>
      <FormTitle>Add Wendrosil to your authenticator app</FormTitle>
      <p className="muted">Scan this with your phone's camera or authenticator app.</p>
      <QrCode text={setUp.uri} label="QR code for your authenticator app" />
      {isMac && (
        <p className="account-row">
          <span>Using this Mac's Passwords app?</span>
          <button type="button" className="secondary" onClick={() => void addToPasswords()}>
            Add to Passwords
          </button>
        </p>
      )}
      <p className="muted">Or type this setup key into it:</p>
      <p className="setup-key" aria-label="Setup key">
        {inGroupsOfFour(setUp.secret)}
      </p>
      <SixDigitField label="Then enter the 6-digit code it shows" placeholder="123456" value={code} onChange={setCode} autoFocus />
      <FormError text={error} />
      <FormButtons>
        <button type="button" className="secondary" onClick={onCancel}>
          Cancel
        </button>
        <button type="submit" className="primary" disabled={busy || code.length < 6}>
          {busy ? 'One moment…' : 'Turn on'}
        </button>
      </FormButtons>
    </form>
  );
}

const COPIED_FOR_MS = 2500;

function CodesView({ codes, onSaved }: { codes: string[]; onSaved: () => void }) {
  const [copied, setCopied] = useState(false);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    if (!copied) return;
    const timer = window.setTimeout(() => setCopied(false), COPIED_FOR_MS);
    return () => window.clearTimeout(timer);
  }, [copied]);
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(codes.join('\n'));
      setError(null);
      setCopied(true);
    } catch {
      setError("Couldn't copy the codes. Select them and copy them yourself.");
    }
  };
  return (
    <div className="account-form always-writable">
      <FormTitle>Save your backup codes</FormTitle>
      <p className="muted">
        Each code signs you in once in place of a code from your app, if you lose your phone. Keep them somewhere safe: they
        aren't shown again.
      </p>
      <pre className="backup-codes" aria-label="Backup codes">
        {codes.join('\n')}
      </pre>
      <FormError text={error} />
      <FormButtons>
        <button type="button" className="secondary" onClick={() => void copy()}>
          {copied ? 'Copied ✓' : 'Copy'}
        </button>
        <button type="button" className="primary" onClick={onSaved} autoFocus>
          I've saved them
        </button>
      </FormButtons>
    </div>
  );
}
