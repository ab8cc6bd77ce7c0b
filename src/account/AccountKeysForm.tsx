// Setting this computer's account keys up again from the account dialog. The
// keys on the server are opened with the password when they can be; when
// they can't (they were locked with an earlier password and this computer
// has no copy), the form says what new keys mean before it makes them.
import { useState, type FormEvent } from 'react';
import { errorText } from '../shell';
import { COMPUTER_WORD, FormError } from '../ui';
import { AuthenticatorCodeField } from './CodeFields';
import { codeAskedFor, NEW_KEYS_PREFIX, setUpKey } from './commands';
import { FormButtons, FormTitle } from './FormButtons';
import { PasswordInput } from './PasswordInput';

export interface AccountKeysFormProps {
  onDone: () => void;
  onCancel: () => void;
}

export function AccountKeysForm({ onDone, onCancel }: AccountKeysFormProps) {
  const [password, setPassword] = useState('');
  const [code, setCode] = useState('');
  const [askCode, setAskCode] = useState(false);
  // The server's keys didn't open: the sentence that says so.
  const [unopened, setUnopened] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const ready = password !== '' && (!askCode || code.trim() !== '');

  const setUp = async (replace: boolean) => {
    setBusy(true);
    setError(null);
    try {
      await setUpKey(password, askCode ? code : null, replace);
    } catch (e) {
      const text = errorText(e);
      const asked = codeAskedFor(text);
      if (text.startsWith(NEW_KEYS_PREFIX)) setUnopened(text.slice(NEW_KEYS_PREFIX.length));
      else if (asked.step === 'code') {
        if (askCode) setError(asked.message);
        setAskCode(true);
      } else setError(text);
      setBusy(false);
      return;
    }
    setBusy(false);
    onDone();
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (ready && !busy) void setUp(unopened !== null);
  };

  return (
    <form className="account-form always-writable" data-enter-submits onSubmit={submit} noValidate>
      <FormTitle>Set up your account keys</FormTitle>
      {unopened === null ? (
        <p className="muted">
          Your account keys let people share companies with you. Type your Wendrosil password to bring them to this{' '}
          {COMPUTER_WORD}.
        </p>
      ) : (
        <div className="account-keys-replace" role="alert">
          <p>{unopened}</p>
          <p>
            They were locked with an earlier password. New keys replace them on the server: a company shared with you
            before then opens here only once whoever shares it gives you access again, after checking your new key with
            you (Settings → People).
          </p>
        </div>
      )}
      <label className="field">
        <span>Your Wendrosil password</span>
        <PasswordInput
          value={password}
          onChange={(e) => {
            // Another password may open the keys after all: ask again first.
            setPassword(e.target.value);
            setUnopened(null);
          }}
          data-autofocus
        />
      </label>
      {askCode && <AuthenticatorCodeField value={code} onChange={setCode} autoFocus />}
      <FormError text={error} />
      <FormButtons>
        <button type="button" className="secondary" onClick={onCancel}>
          Cancel
        </button>
        {unopened === null ? (
          <button type="submit" className="primary" disabled={busy || !ready}>
            {busy ? 'One moment…' : 'Set up keys'}
          </button>
        ) : (
          <button type="submit" className="danger" disabled={busy || !ready}>
            {busy ? 'One moment…' : 'Set up new keys'}
          </button>
        )}
      </FormButtons>
    </form>
  );
}
