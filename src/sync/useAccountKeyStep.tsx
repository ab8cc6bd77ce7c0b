// Sharing, opening and joining need this computer to hold the account's key
// pair, with its post-quantum part. When it doesn't, the dialog asks for the
// Wendrosil password once (and a two-step code when the server wants one)
// and sets the key up before going on.
import { useEffect, useId, useState, type ReactNode } from 'react';
import { PasswordInput, setUpKey } from '../account';
import { errorText } from '../shell';
import { COMPUTER_WORD } from '../ui';
import { accountKeyFingerprint, accountKeyPostQuantum } from './commands';

type Need = 'unknown' | 'none' | 'set-up' | 'update';

const CODE_PREFIX = '[code] ';

export interface AccountKeyStep {
  ready: boolean;
  ensure: () => Promise<void>;
  fields: ReactNode;
}

export function useAccountKeyStep(enabled = true): AccountKeyStep {
  const [need, setNeed] = useState<Need>('unknown');
  const [password, setPassword] = useState('');
  const [code, setCode] = useState('');
  const [askCode, setAskCode] = useState(false);
  const passwordId = useId();
  const codeId = useId();

  useEffect(() => {
    if (!enabled) return undefined;
    let live = true;
    Promise.all([accountKeyFingerprint(), accountKeyPostQuantum()]).then(
      ([fingerprint, postQuantum]) => {
        if (!live) return;
        if (!fingerprint) setNeed('set-up');
        else setNeed(postQuantum ? 'none' : 'update');
      },
      // Unanswered questions don't hold the user up: the command itself says
      // when the key is missing.
      () => live && setNeed('none'),
    );
    return () => {
      live = false;
    };
  }, [enabled]);

  const needed = need === 'set-up' || need === 'update';
  const ready = enabled && need !== 'unknown' && (!needed || (password !== '' && (!askCode || code.trim() !== '')));

  const ensure = async () => {
    if (!needed) return;
    try {
      await setUpKey(password, askCode ? code : null);
    } catch (e) {
      const text = errorText(e);
      if (text.startsWith(CODE_PREFIX)) {
        setAskCode(true);
        throw new Error(text.slice(CODE_PREFIX.length));
      }
      throw e;
    }
    setNeed('none');
  };

  const fields = needed ? (
    <div className="account-key-step">
      <p className="muted">
        {need === 'update'
          ? "Enter your Wendrosil password once to update your account's key."
          : `This ${COMPUTER_WORD} needs your account's key first. Enter your Wendrosil password to set it up.`}
      </p>
      <div className="field">
        <label htmlFor={passwordId} className="field-label">
          Wendrosil password
        </label>
        <PasswordInput id={passwordId} value={password} onChange={(e) => setPassword(e.target.value)} />
      </div>
      {askCode && (
        <div className="field">
          <label htmlFor={codeId} className="field-label">
            Two-step code
          </label>
          <input
            id={codeId}
            inputMode="numeric"
            autoComplete="one-time-code"
            autoFocus
            value={code}
            onChange={(e) => setCode(e.target.value)}
          />
        </div>
      )}
    </div>
  ) : null;

  return { ready, ensure, fields };
}
