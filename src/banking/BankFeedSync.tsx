// The Banking screen's sync control: downloads the bank feeds (and the
// payment processor's activity, when one is connected) and says when they
// last ran. Without anything to download it offers to connect a bank.
import { useEffect, useState, type ReactNode } from 'react';
import { accountStatusOrSignedOut, companyRef } from '../account';
import { useReadOnly } from '../companyData';
import { isStale, loadBankFeeds, syncAllFeeds, syncedWhen, type BankFeed, type BankFeedAccount } from '../ledger';
import { errorText } from '../shell';
import { BankFeedsDialog } from './BankFeedsDialog';
import { isLinked, namesText, type ProcessorSync } from './bankFeedData';

export interface BankFeedSyncProps {
  // The sentence of a finished run; the screen shows it and reloads.
  onDone: (message: string) => void;
  processor?: ProcessorSync | null;
  // Changes when the bank connections were managed elsewhere on the screen.
  feedsVersion?: number;
  // Shown after the control (the processor's own offers).
  children?: ReactNode;
}

interface SyncState {
  feeds: BankFeed[];
  feedAccounts: BankFeedAccount[];
  signedIn: boolean;
  processor: { connected: boolean; syncedAt: string | null };
}

const AUTO_CHECK_EVERY_MS = 1_800_000;
// When this run of the application last looked whether to download on its own.
let lastAutoCheck = Number.NEGATIVE_INFINITY;

async function loadSyncState(processor: ProcessorSync | null): Promise<SyncState> {
  const [{ feeds, feedAccounts }, status, processorState] = await Promise.all([
    loadBankFeeds(),
    accountStatusOrSignedOut(),
    processor ? processor.load() : Promise.resolve({ connected: false, syncedAt: null }),
  ]);
  return { feeds, feedAccounts, signedIn: status.signed_in, processor: processorState };
}

const latest = (times: readonly (string | null)[]) => times.filter((t): t is string => !!t).sort().at(-1) ?? null;

export function BankFeedSync({ onDone, processor = null, feedsVersion = 0, children }: BankFeedSyncProps) {
  const { readOnly } = useReadOnly();
  const [state, setState] = useState<SyncState | null>(null);
  const [running, setRunning] = useState(false);
  const [managing, setManaging] = useState(false);
  const refresh = () => loadSyncState(processor).then(setState, () => setState(null));

  const withProcessor = (s: SyncState) => (processor && s.processor.connected && !readOnly ? processor.download : null);
  const sync = async (s: SyncState) => {
    setRunning(true);
    let text: string;
    try {
      text = await syncAllFeeds(s.feeds, s.feedAccounts, withProcessor(s), await companyRef());
    } catch (e) {
      text = errorText(e);
    } finally {
      setRunning(false);
    }
    onDone(text);
    await refresh();
  };

  useEffect(() => {
    void loadSyncState(processor).then((loaded) => {
      setState(loaded);
      const now = Date.now();
      if (!loaded.signedIn || now - lastAutoCheck < AUTO_CHECK_EVERY_MS) return;
      lastAutoCheck = now;
      const linked = loaded.feeds.filter((f) => isLinked(f, loaded.feedAccounts));
      if ((loaded.processor.connected && !readOnly) || linked.some((f) => isStale(f))) void sync(loaded);
    }, () => setState(null));
    // Loaded once as the control first shows; runs reload it themselves.
  }, []);
  useEffect(() => {
    if (feedsVersion > 0) void refresh();
  }, [feedsVersion]);

  const dialog = managing && (
    <BankFeedsDialog
      onClose={() => {
        setManaging(false);
        void refresh();
      }}
      onDownloaded={onDone}
      processor={processor}
    />
  );
  if (!state) return null;
  const linked = state.feeds.filter((f) => isLinked(f, state.feedAccounts));
  if (linked.length === 0 && !state.processor.connected)
    return (
      <>
        <button type="button" onClick={() => setManaging(true)}>Connect a bank…</button>
        {dialog}
      </>
    );

  const sources = namesText([...linked.map((f) => f.institution), ...(state.processor.connected ? ['Stripe'] : [])]);
  const last = latest([...linked.map((f) => f.last_synced_at), state.processor.syncedAt]);
  const when = syncedWhen(last);
  return (
    <span className="bank-sync">
      <button
        type="button"
        disabled={running}
        title={state.signedIn ? `Download from ${sources}. Last: ${when}.` : `Signed out: sign in to download from ${sources}.`}
        onClick={() => (state.signedIn ? void sync(state) : setManaging(true))}
      >
        {running ? 'Syncing…' : 'Sync'}
      </button>{' '}
      <span className="muted">{running ? 'Syncing now…' : last ? `Synced ${when}` : 'Not synced yet'}</span>
      {children}
      {dialog}
    </span>
  );
}
