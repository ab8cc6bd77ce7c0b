// Settings → Online payments: connecting the company's Stripe account, the
// ways customers may pay, where payouts go, and Stripe's balance against the
// books. The payment operations themselves are the sales area's.
import { useCallback, useEffect, useRef, useState } from 'react';
import { AccountDialog, fetchMe, isSignedIn } from '../account';
import { loadSettings, useReadOnly } from '../companyData';
import { useSyncStatus } from '../db';
import { loadAccounts } from '../ledger';
import {
  connectStripe,
  disconnectStripe,
  downloadStripeActivity,
  onlinePayments,
  stripeBalanceCheck,
  stripeStatus,
  type StripeStatus,
} from '../sales';
import { errorText } from '../shell';
import { HelpDot } from '../ui';
import { Connected, type Loaded } from './PaymentsConnected';

const POLL_MS = 3000;
const GIVE_UP_MS = 30 * 60 * 1000;

async function loadPanel(): Promise<Loaded> {
  const [settings, accounts, signedIn] = await Promise.all([loadSettings(), loadAccounts(), isSignedIn()]);
  if (!signedIn) return { signedIn, payments: onlinePayments(settings), accounts, status: null, balance: null };
  const status = await stripeStatus();
  // The status may have just saved the connection and its accounts.
  const payments = onlinePayments(await loadSettings());
  const balance = status.connected && status.connected_at ? await stripeBalanceCheck(status.connected_at) : null;
  return { signedIn, payments, accounts: status.connected ? await loadAccounts() : accounts, status, balance };
}

// Owners and admins of a shared company, anyone in one that isn't shared,
// and never in read-only books.
function useManager(): boolean {
  const status = useSyncStatus();
  const { readOnly } = useReadOnly();
  const role = status?.shared ? status.role : null;
  return !readOnly && (!role || role === 'owner' || role === 'admin');
}

export function PaymentsPanel({ onSaved }: { onSaved: (phrase: string) => void }) {
  const manager = useManager();
  const [state, setState] = useState<Loaded | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [waiting, setWaiting] = useState(false);
  const [twoStep, setTwoStep] = useState(false);
  const live = useRef(true);

  const reload = useCallback(async () => {
    try {
      const loaded = await loadPanel();
      if (live.current) setState(loaded);
      return loaded;
    } catch (e) {
      if (live.current) setError(errorText(e));
      return null;
    }
  }, []);
  useEffect(() => {
    live.current = true;
    void reload();
    return () => {
      live.current = false;
    };
  }, [reload]);

  // While waiting, the status is asked again every 3 seconds until Stripe
  // says connected or names an error, for at most half an hour.
  useEffect(() => {
    if (!waiting) return undefined;
    const started = Date.now();
    const timer = window.setInterval(() => {
      void (async () => {
        if (Date.now() - started > GIVE_UP_MS) {
          setWaiting(false);
          return;
        }
        let status: StripeStatus;
        try {
          status = await stripeStatus();
        } catch {
          return;
        }
        if (status.error) {
          setWaiting(false);
          setError(status.error);
        } else if (status.connected) {
          setWaiting(false);
          onSaved('the Stripe connection');
          await downloadStripeActivity().catch(() => undefined);
          await reload();
        }
      })();
    }, POLL_MS);
    return () => window.clearInterval(timer);
  }, [waiting, reload, onSaved]);

  const startConnection = async () => {
    setError(null);
    try {
      await connectStripe();
      setWaiting(true);
    } catch (e) {
      setError(errorText(e));
    }
  };

  // Connecting takes two-step sign-in: without it the account dialog opens on
  // its set-up first.
  const connect = async () => {
    setError(null);
    try {
      const user = await fetchMe();
      if (user.two_factor) await startConnection();
      else setTwoStep(true);
    } catch (e) {
      setError(errorText(e));
    }
  };

  const afterTwoStep = async () => {
    setTwoStep(false);
    try {
      if ((await fetchMe()).two_factor) await startConnection();
    } catch (e) {
      setError(errorText(e));
    }
  };

  const disconnect = async () => {
    if (!window.confirm("Disconnect Stripe? Invoices stop offering Pay now. Your Stripe account and what's already recorded stay.")) return;
    setError(null);
    try {
      await disconnectStripe();
    } catch (e) {
      setError(errorText(e));
    }
    await reload();
  };

  const header = (
    <h3>
      Online payments <HelpDot guide="online-payments" icon>About online payments</HelpDot>
    </h3>
  );
  if (!state) {
    return (
      <section className="screen-card payments-card">
        {header}
        {error ? <p className="form-error">{error}</p> : <p className="muted">One moment…</p>}
      </section>
    );
  }
  if (!state.signedIn) {
    return (
      <section className="screen-card payments-card">
        {header}
        <p>Sign in to your Wendrosil account (Your settings) to connect Stripe.</p>
      </section>
    );
  }
  const { status } = state;
  return (
    <section className="screen-card payments-card">
      {header}
      {status?.configured === false ? (
        <p>Online payments aren't available yet.</p>
      ) : status?.connected ? (
        <Connected state={state} manager={manager} onSaved={onSaved} onReload={reload} onDisconnect={() => void disconnect()} />
      ) : (
        <>
          <p>Connect a Stripe account and your invoices can be paid online, by card or bank. Payments and fees are recorded for you.</p>
          {manager ? (
            <div className="form-actions">
              <button type="button" className="primary" disabled={waiting} onClick={() => void connect()}>
                {waiting ? 'Waiting for Stripe…' : 'Connect Stripe…'}
              </button>
              {waiting && <span className="muted">Finish in your browser, then come back here.</span>}
            </div>
          ) : (
            <p className="muted">Only an owner or admin can connect Stripe.</p>
          )}
        </>
      )}
      {error && (
        <p className="form-error" role="alert">
          {error}
        </p>
      )}
      {twoStep && <AccountDialog twoFactor onClose={() => void afterTwoStep()} />}
    </section>
  );
}
