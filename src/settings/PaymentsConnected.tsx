// Settings → Online payments once Stripe is connected: the account, the
// ways customers may pay and the Pay now link (each switch saved at once),
// where payouts go, and Stripe's balance against the books.
import { useState } from 'react';
import { formatMoney } from '../format';
import { recordStripeOpeningBalance, saveOnlinePaymentSetting, type OnlinePaymentSettings, type StripeBalanceCheck, type StripeStatus } from '../sales';
import { errorText } from '../shell';
import { AccountPicker, HelpDot, Switch, type PickerAccount } from '../ui';

// What the panel read: the account, the settings, the accounts and Stripe.
export interface Loaded {
  signedIn: boolean;
  payments: OnlinePaymentSettings;
  accounts: PickerAccount[];
  status: StripeStatus | null;
  balance: StripeBalanceCheck | null;
}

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

interface ConnectedProps {
  state: Loaded;
  manager: boolean;
  onSaved: (phrase: string) => void;
  onReload: () => Promise<unknown>;
  onDisconnect: () => void;
}

export function Connected({ state, manager, onSaved, onReload, onDisconnect }: ConnectedProps) {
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
