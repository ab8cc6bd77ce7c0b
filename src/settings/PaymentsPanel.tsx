// Settings → Online payments: connecting the company's Stripe account, the
// ways customers may pay, where payouts go, and Stripe's balance against the
// books. The payment operations themselves are the sales area's.
import { useCallback, useEffect, useRef, useState } from 'react';
import { AccountDialog, fetchMe, isSignedIn } from '../account';
import { loadSettings, useReadOnly } from '../companyData';
import { useSyncStatus } from '../db';
import { formatMoney } from '../format';
import { loadAccounts } from '../ledger';
import {
  connectStripe,
  disconnectStripe,
  downloadStripeActivity,
  onlinePayments,
  recordStripeOpeningBalance,
  saveOnlinePaymentSetting,
  stripeBalanceCheck,
  stripeStatus,
  type OnlinePaymentSettings,
  type StripeBalanceCheck,
  type StripeStatus,
} from '../sales';
import { errorText } from '../shell';
import { AccountPicker, HelpDot, Switch, type PickerAccount } from '../ui';

const POLL_MS = 3000;
const GIVE_UP_MS = 30 * 60 * 1000;

type SwitchName = 'card' | 'bank' | 'emailButton' | 'pdfLink' | 'qr';

const SWITCHES: readonly { group: string; items: readonly { name: SwitchName; label: string; phrase: string; note: string }[] }[] = [
  {
    group: 'Customers can pay by',
    items: [
      { name: 'card', label: 'Card', phrase: 'card payments', note: "Stripe's card fee comes out of each payment." },
      { name: 'bank', label: 'Bank account (ACH)', phrase: 'bank payments', note: 'A smaller fee than cards; a payment takes a few business days to clear.' },
    ],
  },
  {
    group: 'Pay now link',
    items: [
      { name: 'emailButton', label: 'Button in invoice emails', phrase: 'the email button', note: 'Customers pay from the email, without opening the PDF.' },
      { name: 'pdfLink', label: 'Link on PDFs and printed invoices', phrase: 'the PDF link', note: 'Printed under the totals, for customers reading the PDF.' },
      { name: 'qr', label: 'QR code on PDFs and printed invoices', phrase: 'the QR code', note: 'Lets a customer holding a printed invoice pay from their phone.' },
    ],
  },
];

interface Loaded {
  signedIn: boolean;
  payments: OnlinePaymentSettings;
  accounts: PickerAccount[];
  status: StripeStatus | null;
  balance: StripeBalanceCheck | null;
}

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

interface ConnectedProps {
  state: Loaded;
  manager: boolean;
  onSaved: (phrase: string) => void;
  onReload: () => Promise<unknown>;
  onDisconnect: () => void;
}

function Connected({ state, manager, onSaved, onReload, onDisconnect }: ConnectedProps) {
  const { status, payments, balance } = state;
  const [values, setValues] = useState(payments);
  const [error, setError] = useState<string | null>(null);

  // The switch moves first; a failure shows its message.
  const save = async <K extends keyof OnlinePaymentSettings>(name: K, value: OnlinePaymentSettings[K], phrase: string) => {
    setValues((v) => ({ ...v, [name]: value }));
    setError(null);
    try {
      await saveOnlinePaymentSetting(name, value);
      onSaved(phrase);
    } catch (e) {
      setError(errorText(e));
    }
  };

  const addStartingBalance = async () => {
    if (!balance?.start || !status?.connected_at) return;
    setError(null);
    try {
      await recordStripeOpeningBalance(balance.start, status.connected_at);
      onSaved("Stripe's starting balance");
      await onReload();
    } catch (e) {
      setError(errorText(e));
    }
  };

  const bankAccounts = state.accounts.filter(
    (a) => a.type === 'asset' && a.subtype === 'bank' && (a.is_active === undefined || Boolean(a.is_active)) && a.id !== payments.account,
  );
  return (
    <>
      <div className="payments-connected">
        <span>
          Connected to <strong>{status?.display_name || 'Stripe'}</strong>
        </span>
        {status?.livemode === false && <span className="badge">Test mode</span>}
        <span className="spacer" />
        {manager && (
          <button type="button" className="link-button" onClick={onDisconnect}>
            Disconnect
          </button>
        )}
      </div>
      {status?.charges_enabled === false && <p className="form-error">Stripe can't take payments yet. Finish setting up your account at Stripe.</p>}
      {SWITCHES.map((group) => (
        <div key={group.group} className="payments-group">
          <h4>{group.group}</h4>
          {group.items.map((item) => (
            <div key={item.name} className="check settings-switch-row">
              <Switch label={item.label} checked={values[item.name]} disabled={!manager} onChange={(on) => void save(item.name, on, item.phrase)} />
              <div>
                <span>{item.label}</span>
                <p className="hint settings-switch-hint">{item.note}</p>
              </div>
            </div>
          ))}
        </div>
      ))}
      <div className="payments-group">
        <h4>In your books</h4>
        <div className="field">
          <span>Payouts go to</span>
          <AccountPicker
            accounts={bankAccounts}
            value={values.payoutAccount}
            placeholder="Choose a bank account…"
            ariaLabel="Payouts go to"
            allowCreate={false}
            onChange={(id) => void save('payoutAccount', id, 'payout account')}
          />
        </div>
      </div>
      {balance && (
        <div className="payments-group">
          <h4>Balance at Stripe</h4>
          <p>
            {formatMoney(balance.stripe)}
            <span className="muted">{` · in your books ${formatMoney(balance.books)}`}</span>
          </p>
          {balance.start && manager ? (
            <button type="button" className="link-button" onClick={() => void addStartingBalance()}>
              Add {formatMoney(balance.start)} as starting balance
            </button>
          ) : (
            balance.stripe !== balance.books && (
              <p>
                Doesn't match your books.{' '}
                <HelpDot guide="online-payments" section="balance">
                  Why?
                </HelpDot>
              </p>
            )
          )}
        </div>
      )}
      {error && (
        <p className="form-error" role="alert">
          {error}
        </p>
      )}
    </>
  );
}
