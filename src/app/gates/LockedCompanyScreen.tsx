import { useState, type ReactNode } from 'react';
import { errorText, openDialog } from '../../shell';
import { COMPUTER_WORD } from '../../ui';
import { forgetLockedHere, unlockHint, wasLockedHere } from '../../secure';
import { openCompanyFile, reloadPage, type Locked } from '../../companyData';
import { WordMark } from '../nav/icons';
import { frameParts } from '../root/frameParts';

// The window's frame while no company is open: the sidebar's mark and the
// top bar with the locked company's name, so locking keeps the window's
// shape and the unlock dialog opens over the frame, not over an empty page.
function LockedFrame({ name, children }: { name: string; children: ReactNode }) {
  return (
    <div className="app-frame locked-frame">
      <nav className="sidebar" aria-label="Main">
        <span className="sidebar-home">
          <WordMark />
        </span>
      </nav>
      <div className="app-column">
        <header className="top-bar">
          <span className="company-switcher company-name">{name}</span>
        </header>
        <main className="main locked-main">
          <div className="gate-card">{children}</div>
        </main>
      </div>
    </div>
  );
}

function lockedText(locked: Locked, here: boolean): string {
  if (locked.shared) return "It's a shared company: sign in to the Wendrosil account it's shared with to open it.";
  // The hint is a sentence: its full stop gives way to what the ways in do.
  if (here) return `It was locked on this ${COMPUTER_WORD}. ${unlockHint(locked).slice(0, -1)} opens it again.`;
  return `This company file is encrypted, and this ${COMPUTER_WORD} doesn't have its key yet.`;
}

// The whole window while the company opened at launch, or locked here, is
// locked on this computer. Every way out opens a company and reloads the page.
export function LockedCompanyScreen({ locked }: { locked: Locked }) {
  const here = wasLockedHere(locked.path);
  const [error, setError] = useState<string | null>(null);
  // Found locked at launch, the dialog asks at once; locked here on purpose,
  // the screen waits for Unlock….
  const [unlocking, setUnlocking] = useState(!locked.shared && !here);
  const { UnlockFileDialog, UnlockFilePrompt } = frameParts;

  const open = async (path: string) => {
    try {
      await openCompanyFile(path);
      forgetLockedHere();
      reloadPage();
    } catch (e) {
      setError(errorText(e));
    }
  };

  const openAnother = async () => {
    setError(null);
    try {
      const path = await openDialog({
        multiple: false,
        directory: false,
        filters: [{ name: 'Wendrosil company', extensions: ['wendrosil'] }],
      });
      if (typeof path === 'string') await open(path);
    } catch (e) {
      setError(errorText(e));
    }
  };

  const unlockClosed = (unlocked: boolean) => {
    setUnlocking(false);
    if (unlocked) void open(locked.path);
  };

  return (
    <LockedFrame name={locked.name}>
      <h1>{`${locked.name} is locked`}</h1>
      <p>{lockedText(locked, here)}</p>
      {error && (
        <p className="form-error" role="alert">
          {error}
        </p>
      )}
      <div className="gate-actions">
        <button type="button" className="secondary" onClick={() => void openAnother()}>
          Open another company…
        </button>
        {!locked.shared && (
          <button type="button" className="primary" onClick={() => setUnlocking(true)}>
            Unlock…
          </button>
        )}
      </div>
      {!locked.shared && unlocking && UnlockFileDialog && <UnlockFileDialog file={locked} onClose={unlockClosed} />}
      {UnlockFilePrompt && <UnlockFilePrompt />}
    </LockedFrame>
  );
}
