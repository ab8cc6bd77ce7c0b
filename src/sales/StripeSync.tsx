// The Banking screen's "Sync" of the online payments: downloads the Stripe
// activity into the clearing account, says what it brought, and offers the
// opening balance when Stripe holds money the books don't show yet.
import { useEffect, useState } from 'react';
import { accountStatusOrSignedOut, SignInDialog } from '../account';
import { loadSettings } from '../companyData';
import { formatMoney } from '../format';
import { errorText } from '../shell';
import { onlinePayments, stripeStatus } from './onlinePayments';
import { recordStripeOpeningBalance, stripeBalanceCheck, type StripeBalanceCheck } from './stripeBalance';
import { downloadStripeActivity, type StripeDownload } from './stripeDownload';
import { stripeSyncText, syncedWhen } from './stripeSync';

export interface StripeSyncProps {
  // The sentence of a finished run; the screen shows it and reloads.
  onDone: (message: string) => void;
}

interface SyncState {
  connected: boolean;
  signedIn: boolean;
  syncedAt: string | null;
}

async function loadSyncState(): Promise<SyncState> {
  const [settings, status] = await Promise.all([loadSettings(), accountStatusOrSignedOut()]);
  const payments = onlinePayments(settings);
  return { connected: payments.connected, signedIn: status.signed_in, syncedAt: payments.syncedAt };
}

export function StripeSync({ onDone }: StripeSyncProps) {
  const [state, setState] = useState<SyncState | null>(null);
  const [running, setRunning] = useState(false);
  const [signingIn, setSigningIn] = useState(false);
  const [offer, setOffer] = useState<{ check: StripeBalanceCheck; connectedAt: number } | null>(null);
  const refresh = () => void loadSyncState().then(setState, () => setState(null));
  useEffect(refresh, []);
  if (!state?.connected) return null;

  const sync = async () => {
    setRunning(true);
    let result: StripeDownload | null = null;
    let failure: string | null = null;
    try {
      result = await downloadStripeActivity();
      const connectedAt = (await stripeStatus()).connected_at;
      const check = connectedAt ? await stripeBalanceCheck(connectedAt) : null;
      setOffer(check?.start && connectedAt ? { check, connectedAt } : null);
    } catch (e) {
      failure = errorText(e);
    } finally {
      setRunning(false);
    }
    onDone(stripeSyncText(result, failure));
    refresh();
  };
  const recordOpening = async () => {
    if (!offer?.check.start) return;
    try {
      await recordStripeOpeningBalance(offer.check.start, offer.connectedAt);
      onDone(`Recorded ${formatMoney(offer.check.start)} as Stripe's opening balance.`);
    } catch (e) {
      onDone(errorText(e));
    }
    setOffer(null);
  };
  const when = syncedWhen(state.syncedAt);

  return (
    <span className="stripe-sync">
      <button
        type="button"
        disabled={running}
        title={state.signedIn ? `Download from Stripe. Last: ${when}.` : 'Signed out: sign in to download from Stripe.'}
        onClick={() => (state.signedIn ? void sync() : setSigningIn(true))}
      >
        {running ? 'Syncing…' : 'Sync'}
      </button>{' '}
      <span className="muted">{running ? 'Syncing now…' : state.syncedAt ? `Synced ${when}` : 'Not synced yet'}</span>
      {offer?.check.start && (
        <span className="stripe-opening">
          {' '}
          Stripe shows {formatMoney(offer.check.stripe)}, the books {formatMoney(offer.check.books)}.{' '}
          <button type="button" onClick={() => void recordOpening()}>
            Record {formatMoney(offer.check.start)} as the opening balance
          </button>
        </span>
      )}
      {signingIn && (
        <SignInDialog
          onClose={() => {
            setSigningIn(false);
            refresh();
          }}
        />
      )}
    </span>
  );
}
