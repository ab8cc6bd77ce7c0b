import { useState } from 'react';
import { errorText, openDialog } from '../../shell';
import { GateCard } from './GateCard';
import { openCompanyFile, reloadPage, type Locked } from '../../companyData';
import { frameParts } from '../root/frameParts';

// The whole window while the company opened at launch is locked on this
// computer. Every way out opens a company and reloads the page.
export function LockedCompanyScreen({ locked }: { locked: Locked }) {
  const [error, setError] = useState<string | null>(null);
  const [unlocking, setUnlocking] = useState(!locked.shared);
  const { UnlockFileDialog, UnlockFilePrompt } = frameParts;

  const open = async (path: string) => {
    try {
      await openCompanyFile(path);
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
    <GateCard>
      <h1>{`${locked.name} is locked`}</h1>
      <p>
        {locked.shared
          ? "It's a shared company: sign in to the Wendrosil account it's shared with to open it."
          : "This company file is encrypted, and this computer doesn't have its key yet."}
      </p>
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
    </GateCard>
  );
}
