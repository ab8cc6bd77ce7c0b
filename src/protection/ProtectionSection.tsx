import { useCallback, useEffect, useState } from 'react';
import { reloadPage } from '../companyData';
import { currentCompany } from '../db';
import { markLockedHere, secureLock, secureStatus, setAskEachTime, type ProtectionHolder, type SecureStatus } from '../secure';
import { errorText } from '../shell';
import { COMPUTER_WORD, HelpDot } from '../ui';
import { ChangePasswordDialog } from './ChangePasswordDialog';
import { EncryptFileDialog } from './EncryptFileDialog';
import { useMayManage } from './mayManage';
import { MoveToLoginDialog } from './MoveToLoginDialog';
import { ProtectDialog } from './ProtectDialog';
import { UnlockSensitiveDialog } from './UnlockSensitiveDialog';
import './protection.css';

type OpenDialog = 'protect' | 'encrypt' | 'change' | 'unlock' | 'move-login' | null;

// How the company unlocks besides the recovery key.
export function holderText(holders: ProtectionHolder[]): string {
  const holder = holders.find((h) => h.kind !== 'recovery');
  if (holder?.kind === 'account') return `Unlocks with the Wendrosil login ${holder.label ?? ''}`.trimEnd();
  return "Unlocks with this file's password";
}

// The status, read when asked; null while unread or when no company is open
// (then the section shows nothing).
function useSecureStatus(): [SecureStatus | null, () => void] {
  const [status, setStatus] = useState<SecureStatus | null>(null);
  const read = useCallback(() => {
    secureStatus().then(setStatus, () => setStatus(null));
  }, []);
  useEffect(read, [read]);
  return [status, read];
}

// Settings → Books → Protection: where the company file stands and what can
// be done about it on this computer.
export function ProtectionSection() {
  const [status, readStatus] = useSecureStatus();
  const mayManage = useMayManage() === true;
  const [dialog, setDialog] = useState<OpenDialog>(null);
  const [locking, setLocking] = useState(false);
  const [passwordChanged, setPasswordChanged] = useState(false);
  if (!status) return null;

  const lock = async () => {
    setLocking(true);
    try {
      // An encrypted file closes as it locks; the screen it reopens on says
      // it was locked here.
      const { path } = await currentCompany();
      await secureLock();
      markLockedHere(path);
    } catch (e) {
      setLocking(false);
      window.alert(errorText(e));
      return;
    }
    reloadPage();
  };

  const changeAskEachTime = async (on: boolean) => {
    try {
      await setAskEachTime(on);
    } catch (e) {
      window.alert(errorText(e));
    }
    readStatus();
  };

  return (
    <section className="screen-card protection-section" aria-label="Protection">
      <h2>
        Protection{' '}
        <HelpDot guide="protection" section="what" icon>
          About protecting the company file
        </HelpDot>
      </h2>
      {status.enabled ? (
        <div className="protection-row">
          <p>
            {status.file_encrypted ? (
              <strong>Encrypted.</strong>
            ) : (
              <>
                <strong>Protected,</strong> but only SSNs, tax IDs and bank account numbers are encrypted.
              </>
            )}{' '}
            {holderText(status.holders)}, or the recovery key. {status.unlocked ? `Unlocked on this ${COMPUTER_WORD}.` : `Locked on this ${COMPUTER_WORD}.`}
          </p>
          <div className="protection-actions">
            {mayManage && status.unlocked && !status.file_encrypted && (
              <button type="button" className="primary" onClick={() => setDialog('encrypt')}>
                Encrypt…
              </button>
            )}
            {mayManage && (
              <button type="button" className="secondary" onClick={() => setDialog('change')}>
                Change password…
              </button>
            )}
            {status.unlocked ? (
              <button type="button" className="secondary" disabled={locking} onClick={() => void lock()}>
                Lock on this {COMPUTER_WORD}
              </button>
            ) : (
              <button type="button" className="secondary" onClick={() => setDialog('unlock')}>
                Unlock…
              </button>
            )}
          </div>
        </div>
      ) : (
        <div className="protection-row">
          {status.file_encrypted ? (
            <p>
              <strong>Encrypted</strong> with this shared company's key.
            </p>
          ) : (
            <p className="muted">Off. This company file isn't encrypted.</p>
          )}
          {!status.file_encrypted && mayManage && (
            <div className="protection-actions">
              <button type="button" className="primary" onClick={() => setDialog('protect')}>
                Protect…
              </button>
            </div>
          )}
        </div>
      )}
      {status.enabled && status.login_changed && (
        <div className="protection-row protection-login-changed">
          <p>
            It still unlocks with the Wendrosil password it had before: the password was reset or changed on another{' '}
            {COMPUTER_WORD} since.
          </p>
          {mayManage && status.unlocked && (
            <div className="protection-actions">
              <button type="button" className="primary" onClick={() => setDialog('move-login')}>
                Use my new password…
              </button>
            </div>
          )}
        </div>
      )}
      {passwordChanged && (
        <p className="protection-note" role="status">
          Password changed.
        </p>
      )}
      {status.enabled && status.file_encrypted && (
        <label className="check">
          <input type="checkbox" checked={status.ask_each_time} onChange={(event) => void changeAskEachTime(event.target.checked)} />
          <span>Ask for the password each time it opens on this {COMPUTER_WORD}</span>
        </label>
      )}
      {dialog === 'protect' && (
        <ProtectDialog
          onClose={() => {
            setDialog(null);
            readStatus();
          }}
        />
      )}
      {dialog === 'encrypt' && <EncryptFileDialog onClose={() => setDialog(null)} />}
      {dialog === 'change' && (
        <ChangePasswordDialog
          onClose={(changed) => {
            setDialog(null);
            if (changed) setPasswordChanged(true);
            readStatus();
          }}
        />
      )}
      {dialog === 'move-login' && (
        <MoveToLoginDialog
          onClose={(moved) => {
            setDialog(null);
            if (moved) setPasswordChanged(true);
            readStatus();
          }}
        />
      )}
      {dialog === 'unlock' && (
        <UnlockSensitiveDialog
          onClose={(unlocked) => {
            setDialog(null);
            if (unlocked) reloadPage();
          }}
        />
      )}
    </section>
  );
}
