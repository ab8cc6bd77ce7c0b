import { useEffect, useState } from 'react';
import { reloadPage } from '../companyData';
import { secureStatus } from '../secure';
import { COMPUTER_WORD } from '../ui';
import { UnlockSensitiveDialog } from './UnlockSensitiveDialog';
import './protection.css';

const DISMISSED_KEY = 'locked-banner-dismissed';

function wasDismissed(): boolean {
  try {
    return window.sessionStorage.getItem(DISMISSED_KEY) === '1';
  } catch {
    return false;
  }
}

function rememberDismissed(): void {
  try {
    window.sessionStorage.setItem(DISMISSED_KEY, '1');
  } catch {
    // Without storage the banner simply comes back on the next page load.
  }
}

// Says, on every page, that the open company's sensitive information is
// locked on this computer, until it is unlocked or put off for the session.
export function LockedBanner() {
  const [locked, setLocked] = useState(false);
  const [unlocking, setUnlocking] = useState(false);

  useEffect(() => {
    let live = true;
    secureStatus().then(
      (status) => live && setLocked(status.enabled && !status.unlocked && !wasDismissed()),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);

  if (!locked) return null;
  return (
    <div className="banner banner-alert locked-banner" role="status">
      <span className="banner-text">
        <strong>Sensitive information is locked on this {COMPUTER_WORD}.</strong> SSNs, bank account numbers, and tax IDs show as Locked until you
        unlock them.
      </span>
      <span className="banner-actions">
        <button
          type="button"
          className="secondary"
          onClick={() => {
            rememberDismissed();
            setLocked(false);
          }}
        >
          Not now
        </button>
        <button type="button" className="primary" onClick={() => setUnlocking(true)}>
          Unlock…
        </button>
      </span>
      {unlocking && (
        <UnlockSensitiveDialog
          onClose={(unlocked) => {
            setUnlocking(false);
            if (unlocked) reloadPage();
          }}
        />
      )}
    </div>
  );
}
