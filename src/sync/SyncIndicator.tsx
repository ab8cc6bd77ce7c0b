import { useSyncStatus } from '../db';
import { syncStatusText } from './statusText';
import { useSyncRun } from './useSyncRun';
import './sync.css';

// Beside the company name: how a shared company's sync stands, and a click
// to sync now. Nothing for a company that isn't shared.
export function SyncIndicator() {
  const status = useSyncStatus();
  const { running, run } = useSyncRun();
  if (!status?.shared) return null;

  const label = running ? 'Syncing…' : syncStatusText(status);
  const state = running ? 'waiting' : (status.state ?? '');
  const message = status.message ? ` · ${status.message}` : '';
  return (
    <button
      type="button"
      className={`sync-indicator sync-${state}`}
      title={`${label}${message} · click to sync now`}
      aria-label={`Sync: ${label}`}
      disabled={running}
      onClick={run}
    >
      <SyncIcon state={state} />
      <span className="sync-label">{label}</span>
    </button>
  );
}

const CLOUD = 'M7 18h10.5a4 4 0 0 0 .6-7.95A6 6 0 0 0 6.4 9.1 4.5 4.5 0 0 0 7 18z';

function SyncIcon({ state }: { state: string }) {
  return (
    <svg className="sync-icon" viewBox="0 0 24 24" width="16" height="16" aria-hidden="true" fill="none" stroke="currentColor" strokeWidth="1.6">
      <path d={CLOUD} strokeLinejoin="round" />
      {state === 'up_to_date' && <path d="M9.5 13.2l1.8 1.8 3.4-3.6" strokeLinecap="round" strokeLinejoin="round" />}
      {state === 'waiting' && <path d="M12 15.5v-5M9.8 12.5 12 10.3l2.2 2.2" strokeLinecap="round" strokeLinejoin="round" />}
      {(state === 'offline' || state === 'error') && <path d="M4 4l16 16" strokeLinecap="round" />}
    </svg>
  );
}
