// The "Bank downloads" dialog: connecting a bank through the account
// server (the bank's own sign-in page opens in the browser), choosing which
// account of the books each bank account's lines go to and from which day,
// downloading now, and disconnecting.
import { useEffect, useRef, useState } from 'react';
import { AccountDialog, companyRef, openUrl, PRIVACY_URL, SignInDialog } from '../account';
import { useReadOnly } from '../companyData';
import { formatMoney, today } from '../format';
import {
  bankLinkStatus, disconnectBank, feedStartDate, linkDays, linkFeedAccount, removeBankFeed, resetFeedCursor, saveBankFeedConnection, startBankLink,
  syncAllFeeds, syncedWhen, type BankFeed, type BankFeedAccount, type ServerConnection,
} from '../ledger';
import { errorText } from '../shell';
import { AccountPicker, ConfirmDialog, DateField, Dialog, FormError, HelpDot } from '../ui';
import { isLinked, loadFeedsView, namesText, type FeedsView, type ProcessorSync } from './bankFeedData';
import { lastFileLineDate } from './lineStore';


export interface BankFeedsDialogProps {
  onClose: () => void;
  // A finished download's sentence, for the Banking screen's flash.
  onDownloaded: (message: string) => void;
  // The payment processor, whose activity "Download now" brings too.
  processor?: ProcessorSync | null;
}

const POLL_MS = 3_000;

interface Waiting {
  url: string;
  token: string;
}

export function BankFeedsDialog({ onClose, onDownloaded, processor = null }: BankFeedsDialogProps) {
  const { readOnly } = useReadOnly();
  const [view, setView] = useState<FeedsView | null>(null);
  const [version, setVersion] = useState(0);
  const [message, setMessage] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [waiting, setWaiting] = useState<Waiting | null>(null);
  const [signingIn, setSigningIn] = useState(false);
  const [turningOnTwoStep, setTurningOnTwoStep] = useState(false);
  const [downloading, setDownloading] = useState(false);
  const [disconnecting, setDisconnecting] = useState<BankFeed | null>(null);
  const reload = () => setVersion((v) => v + 1);

  useEffect(() => {
    let live = true;
    loadFeedsView(processor).then(
      (loaded) => live && setView(loaded),
      (e: unknown) => live && setError(errorText(e)),
    );
    return () => {
      live = false;
    };
  }, [version]);

  usePolling(waiting, view, (text) => {
    setWaiting(null);
    setMessage(text);
    reload();
  }, (text) => {
    setWaiting(null);
    setError(text);
  });

  const failSafe = (run: () => Promise<void>) => async () => {
    setError(null);
    try {
      await run();
    } catch (e) {
      setError(errorText(e));
    }
  };

  const connect = (start: { days: number } | { reconnect_id: number }) =>
    failSafe(async () => {
      if (view && !view.twoStep) {
        setTurningOnTwoStep(true);
        return;
      }
      const link = await startBankLink(start);
      setWaiting({ url: link.url, token: link.link_token });
      setMessage(null);
      await openUrl(link.url);
    });

  const downloadNow = failSafe(async () => {
    if (!view) return;
    setDownloading(true);
    try {
      const withProcessor = processor && view.processorConnected && !readOnly ? processor.download : null;
      onDownloaded(await syncAllFeeds(view.feeds, view.feedAccounts, withProcessor, await companyRef()));
    } finally {
      setDownloading(false);
      reload();
    }
  });

  if (!view)
    return (
      <Dialog open saved onClose={onClose} className="dialog bank-feeds-dialog">
        <h2 className="dialog-title">Bank downloads</h2>
        <div className="dialog-body">{error ? <FormError text={error} /> : <p className="muted">Loading…</p>}</div>
        <div className="dialog-buttons">
          <button type="button" data-dismiss onClick={onClose}>Done</button>
        </div>
      </Dialog>
    );

  const shown = view.server ? view.feeds.filter((f) => view.server!.some((c) => c.id === f.connection_id)) : view.feeds;
  const used = shown.filter((f) => isLinked(f, view.feedAccounts));
  const unused = shown.filter((f) => !isLinked(f, view.feedAccounts));
  const anyLinked = view.feedAccounts.some((a) => a.account_id !== null);
  const days = linkDays(view.booksStart, view.accounts.filter((a) => a.is_active !== 0).map((a) => a.opened_on), today());
  const feedCard = (feed: BankFeed) => (
    <FeedCard
      key={feed.connection_id}
      feed={feed}
      view={view}
      server={view.server?.find((c) => c.id === feed.connection_id) ?? null}
      onReconnect={connect({ reconnect_id: feed.connection_id })}
      onDownloadAgain={failSafe(async () => {
        await resetFeedCursor(feed.connection_id);
        await downloadNow();
      })}
      onDisconnect={() => setDisconnecting(feed)}
      onChanged={reload}
      onError={setError}
    />
  );

  // Every choice here is saved as it is made, so closing never asks. The
  // sign-in and the confirmation are dialogs of their own beside this one.
  return (
    <>
      <Dialog open saved onClose={onClose} className="dialog bank-feeds-dialog">
        <h2 className="dialog-title">
          Bank downloads <HelpDot guide="bank-downloads" />
        </h2>
        <div className="dialog-body">
          {!view.signedIn ? (
            <>
              <p>Sign in to your Wendrosil account to connect a bank.</p>
              <button type="button" className="primary" onClick={() => setSigningIn(true)}>Sign in…</button>
            </>
          ) : (
            <>
              {!view.twoStep && (
                <div className="bank-feeds-notice">
                  <p>Connecting a bank needs two-step sign-in on your Wendrosil account, so your password alone can't reach your bank data.</p>
                  <button type="button" onClick={() => setTurningOnTwoStep(true)}>Turn it on…</button>
                </div>
              )}
              {waiting ? (
                <div className="bank-feeds-waiting" role="status">
                  <p>Finish signing in to your bank in the browser window that opened. This updates on its own when you're done.</p>
                  <button type="button" onClick={failSafe(() => openUrl(waiting.url))}>Open it again</button>{' '}
                  <button type="button" onClick={() => setWaiting(null)}>Stop waiting</button>
                </div>
              ) : (
                <p>
                  <button type="button" className="primary" onClick={connect({ days })}>
                    {shown.length > 0 ? 'Connect another bank…' : 'Connect a bank…'}
                  </button>
                </p>
              )}
            </>
          )}
          {message && <p className="bank-feeds-message" role="status">{message}</p>}
          <FormError text={error ?? view.serverError} />
          {shown.length === 0 ? (
            <p className="muted bank-feeds-empty">
              No banks connected yet. Plaid's sign-in page opens in your browser; Wendrosil never sees your bank password. Connecting shares your account
              names, balances and transactions with Wendrosil, as the{' '}
              <button type="button" className="link-button" onClick={() => void openUrl(PRIVACY_URL)}>Privacy Policy</button> describes. Plaid asks for your
              permission before anything is shared.
            </p>
          ) : (
            <>
              {used.map(feedCard)}
              {used.length > 0 && (
                <p className="muted">Starting: the first day synced, set for you so nothing doubles up with lines you imported from a file. New lines wait in Banking for review.</p>
              )}
              {unused.length > 0 && (
                <details className="bank-feeds-unused" open={used.length === 0}>
                  <summary>{`Banks this company doesn't use (${unused.length})`}</summary>
                  <p className="muted">
                    Connected for another of your companies, or not linked here yet. Link an account to use it here too; it's the same connection, so it doesn't
                    cost another.
                  </p>
                  {unused.map(feedCard)}
                </details>
              )}
            </>
          )}
        </div>
        <div className="dialog-buttons">
          <button type="button" data-dismiss onClick={onClose}>Done</button>
          {view.signedIn && anyLinked && (
            <button type="button" className="primary" disabled={downloading} onClick={() => void downloadNow()}>
              {downloading ? 'Downloading…' : 'Download now'}
            </button>
          )}
        </div>
      </Dialog>
      {signingIn && (
        <SignInDialog
          onClose={() => {
            setSigningIn(false);
            reload();
          }}
        />
      )}
      {turningOnTwoStep && (
        <AccountDialog
          twoFactor
          onClose={() => {
            setTurningOnTwoStep(false);
            reload();
          }}
        />
      )}
      <ConfirmDialog
        open={disconnecting !== null}
        title={`Disconnect ${disconnecting?.institution ?? ''}?`}
        body="Downloads stop for every company file that uses it, and Plaid stops charging for it. Lines already downloaded stay in your books."
        confirmLabel="Disconnect"
        danger
        onCancel={() => setDisconnecting(null)}
        onConfirm={() => {
          const feed = disconnecting;
          setDisconnecting(null);
          if (!feed) return;
          void failSafe(async () => {
            await disconnectBank(feed.connection_id);
            await removeBankFeed(feed.connection_id);
            setMessage(`Disconnected ${feed.institution}.`);
            reload();
          })();
        }}
      />
    </>
  );
}

// While the bank's sign-in page is open, asks the server every few seconds
// how the attempt went; a new login's bank accounts whose last digits match
// an account of the books are linked to it at once.
function usePolling(waiting: Waiting | null, view: FeedsView | null, done: (message: string) => void, failed: (error: string) => void) {
  const latest = useRef({ view, done, failed });
  latest.current = { view, done, failed };
  useEffect(() => {
    if (!waiting) return;
    let live = true;
    let timer: ReturnType<typeof setTimeout>;
    const poll = async () => {
      try {
        const status = await bankLinkStatus(waiting.token, await companyRef());
        if (!live) return;
        if (status.status === 'connected') {
          const connections = status.connections ?? [];
          for (const connection of connections) await saveBankFeedConnection(connection);
          if (latest.current.view) await linkByMask(connections, latest.current.view);
          latest.current.done(`Connected ${namesText(connections.map((c) => c.institution))}. Choose where each account's lines go, then Download now.`);
        } else if (status.status === 'exited') {
          latest.current.done('Connecting was cancelled.');
        } else if (status.status === 'expired') {
          latest.current.done('That sign-in page expired. Try again.');
        } else {
          timer = setTimeout(() => void poll(), POLL_MS);
        }
      } catch (e) {
        if (live) latest.current.failed(errorText(e));
      }
    };
    timer = setTimeout(() => void poll(), POLL_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [waiting]);
}

async function linkByMask(connections: readonly ServerConnection[], view: FeedsView): Promise<void> {
  const active = view.accounts.filter((a) => a.is_active !== 0 && a.account_last4);
  for (const bankAccount of connections.flatMap((c) => c.accounts)) {
    const account = active.find((a) => bankAccount.mask && a.account_last4 === bankAccount.mask);
    if (!account) continue;
    try {
      const start = feedStartDate(await lastFileLineDate(account.id), account.opened_on, view.booksStart);
      await linkFeedAccount(bankAccount.id, account.id, start);
    } catch {
      // Already fed by another bank account, or gone: the user links it by hand.
    }
  }
}

interface FeedCardProps {
  feed: BankFeed;
  view: FeedsView;
  server: ServerConnection | null;
  onReconnect: () => void;
  onDownloadAgain: () => void;
  onDisconnect: () => void;
  onChanged: () => void;
  onError: (text: string) => void;
}

function FeedCard({ feed, view, server, onReconnect, onDownloadAgain, onDisconnect, onChanged, onError }: FeedCardProps) {
  const rows = view.feedAccounts.filter((a) => a.connection_id === feed.connection_id);
  return (
    <section className="bank-feed" aria-label={feed.institution}>
      <div className="bank-feed-head">
        <div className="bank-feed-title">
          <strong>{feed.institution}</strong> <span className="muted">{`last downloaded ${syncedWhen(feed.last_synced_at)}`}</span>
        </div>
        <div className="bank-feed-actions">
          {server?.needs_reconnect && (
            <button type="button" onClick={onReconnect}>Reconnect</button>
          )}
          <button type="button" title="Reads everything again; lines already here aren't doubled" onClick={onDownloadAgain}>Download all again</button>
          <button type="button" onClick={onDisconnect}>Disconnect…</button>
        </div>
      </div>
      {server?.needs_reconnect && <p className="form-error">The bank wants you to sign in again before downloads continue.</p>}
      <table className="bank-feed-accounts">
        <thead>
          <tr>
            <th className="bank-feed-name">Bank account</th>
            <th className="num">Bank balance</th>
            <th className="bank-feed-goes-to">Goes to</th>
            <th className="bank-feed-start">Starting</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => (
            <FeedAccountRow
              key={row.provider_account_id}
              row={row}
              view={view}
              balance={server?.accounts.find((a) => a.id === row.provider_account_id)?.balance_cents ?? null}
              onChanged={onChanged}
              onError={onError}
            />
          ))}
        </tbody>
      </table>
    </section>
  );
}

interface FeedAccountRowProps {
  row: BankFeedAccount;
  view: FeedsView;
  balance: number | null;
  onChanged: () => void;
  onError: (text: string) => void;
}

function FeedAccountRow({ row, view, balance, onChanged, onError }: FeedAccountRowProps) {
  const takenElsewhere = new Set(view.feedAccounts.filter((a) => a !== row && a.account_id !== null).map((a) => a.account_id));
  const link = (accountId: number | null, startDate: string | null) =>
    void linkFeedAccount(row.provider_account_id, accountId, startDate).then(onChanged, (e: unknown) => onError(errorText(e)));
  const linkTo = async (accountId: number) => {
    const account = view.accounts.find((a) => a.id === accountId);
    const start = row.start_date ?? feedStartDate(await lastFileLineDate(accountId), account?.opened_on ?? null, view.booksStart);
    link(accountId, start);
  };
  return (
    <tr>
      <td>{row.mask ? `${row.name} ••${row.mask}` : row.name}</td>
      <td className="num">{balance === null ? '' : formatMoney(balance)}</td>
      <td>
        <div className="bank-feed-cell">
          <AccountPicker
            accounts={view.accounts}
            value={row.account_id}
            onChange={(id) => void linkTo(id)}
            filter={(a) => !takenElsewhere.has(a.id)}
            allowCreate="bank"
            placeholder="Link to an account…"
            ariaLabel={`Goes to, for ${row.name}`}
          />
          {row.account_id !== null && (
            <button type="button" className="icon-button" title="Stop syncing this account" aria-label="Stop syncing this account" onClick={() => link(null, null)}>
              ×
            </button>
          )}
        </div>
      </td>
      <td>
        <div className="bank-feed-cell">
          {row.account_id === null ? (
            <span className="muted">Not synced</span>
          ) : row.start_date === null ? (
            <>
              <span>Everything</span>
              <button type="button" className="link-button" onClick={() => link(row.account_id, today())}>Set a date</button>
            </>
          ) : (
            <>
              <DateField
                value={row.start_date}
                max={today()}
                aria-label={`Starting, for ${row.name}`}
                onChange={(e) => e.target.value && e.target.value !== row.start_date && link(row.account_id, e.target.value)}
              />
              <button type="button" className="icon-button" title="Download everything instead" aria-label="Download everything instead" onClick={() => link(row.account_id, null)}>
                ×
              </button>
            </>
          )}
        </div>
      </td>
    </tr>
  );
}
