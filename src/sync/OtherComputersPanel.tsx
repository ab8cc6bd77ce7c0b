import { useState } from 'react';
import { useSignedIn } from '../account';
import { useSyncStatus, type SyncStatus } from '../db';
import { COMPUTER_WORD } from '../ui';
import { syncStatusText } from './statusText';
import { ShareDialog } from './ShareDialog';
import { useSyncRun } from './useSyncRun';
import './sync.css';

export interface OtherComputersPanelProps {
  name: string;
  readOnly: boolean;
}

// The company-file page's card about using the company on more than one
// computer: how a shared company syncs, or how to start sharing it.
export function OtherComputersPanel({ name, readOnly }: OtherComputersPanelProps) {
  const status = useSyncStatus();
  const signedIn = useSignedIn();
  const sync = useSyncRun();
  if (status?.shared) return <SharedCard name={name} status={status} running={sync.running} onSync={sync.run} />;
  return <NotSharedCard name={name} readOnly={readOnly} signedIn={signedIn} running={sync.running} />;
}

interface SharedCardProps {
  name: string;
  status: SyncStatus;
  running: boolean;
  onSync: () => void;
}

function SharedCard({ name, status, running, onSync }: SharedCardProps) {
  const text = syncStatusText(status);
  return (
    <section className="panel sharing-panel">
      <div className="panel-head">
        <h2 className="panel-title">On your other computers</h2>
        <button type="button" className="link-button" disabled={running} onClick={onSync}>
          Sync now
        </button>
      </div>
      <p className="sync-state-line">
        {text}
        {status.message ? ` · ${status.message}` : ''}
      </p>
      <p className="muted">
        {name} syncs through your Wendrosil account, encrypted so the server can't read it. To use it on another {COMPUTER_WORD}, sign in
        there with the same account and choose “Open a shared company…” in the company menu. Attachments stay on the {COMPUTER_WORD} they
        were added on for now.
      </p>
    </section>
  );
}

interface NotSharedCardProps {
  name: string;
  readOnly: boolean;
  signedIn: boolean | null;
  running: boolean;
}

function NotSharedCard({ name, readOnly, signedIn, running }: NotSharedCardProps) {
  const [sharing, setSharing] = useState(false);
  const disabled = readOnly || running || signedIn !== true;
  return (
    <section className="panel sharing-panel">
      <div className="panel-head">
        <h2 className="panel-title">Use on your other computers</h2>
        <button type="button" className="secondary" disabled={disabled} onClick={() => setSharing(true)}>
          Share with my other computers…
        </button>
      </div>
      <p className="muted">
        Keep {name} on more than one {COMPUTER_WORD}, each with its own full copy that works offline. Changes go between them through your
        Wendrosil account, encrypted with a key only your computers have.
        {signedIn === false && ' Sign in to your Wendrosil account first (Your settings → Wendrosil account).'}
      </p>
      {sharing && <ShareDialog name={name} onClose={() => setSharing(false)} onShared={() => setSharing(false)} />}
    </section>
  );
}
