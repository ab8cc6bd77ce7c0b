// The "Automatic sales tax" dialog: the company address tax is figured from,
// the states the company collects in, the account collected tax goes to and
// whether new invoices use it by default. Rates are looked up through the
// online account, so a signed-out user is offered to sign in first.
import { useEffect, useState } from 'react';
import { loadCompany, loadSettings } from '../companyData';
import { accountStatusOrSignedOut, SignInDialog } from '../account';
import type { AccountRow } from '../ledger';
import { Dialog, FormError } from '../ui';
import { parseStateCodes, parseUsAddress } from './autoTax';
import { turnOffAutomaticTax, turnOnAutomaticTax } from './automaticTaxSetup';
import { useSaving } from './pageParts';
import type { TaxRate } from './salesTax';
import { salesTaxAccount } from './salesTaxView';
import { AccountSelect, isActive, liabilityAccounts } from './TaxRateDialog';

export interface AutomaticTaxDialogProps {
  rates: readonly TaxRate[];
  accounts: readonly AccountRow[];
  defaultRateId: number | null;
  // The sentence of what changed, or null when the dialog was closed.
  onDone: (message: string | null) => void;
}

export function AutomaticTaxDialog({ rates, accounts, defaultRateId, onDone }: AutomaticTaxDialogProps) {
  const autoRate = rates.find((r) => r.is_auto === 1) ?? null;
  const on = autoRate?.is_active === 1;
  const [address, setAddress] = useState('');
  const [states, setStates] = useState('');
  const [companyRef, setCompanyRef] = useState<string | null>(null);
  const [accountId, setAccountId] = useState<number | null>(autoRate?.account_id ?? salesTaxAccount(accounts));
  const [useByDefault, setUseByDefault] = useState(!on || (autoRate !== null && autoRate.id === defaultRateId));
  const [signedIn, setSignedIn] = useState<boolean | null>(null);
  const [signingIn, setSigningIn] = useState(false);
  const { busy, error, run } = useSaving(onDone);

  useEffect(() => {
    void Promise.all([loadCompany(), loadSettings()]).then(([company, settings]) => {
      const companyAddress = company.address ?? '';
      setAddress(companyAddress);
      const saved = parseStateCodes(settings.auto_tax_states ?? '');
      setStates(saved.length > 0 ? saved.join(', ') : (parseUsAddress(companyAddress)?.state ?? ''));
      setCompanyRef(settings.auto_tax_company_ref || null);
    });
    void accountStatusOrSignedOut().then((status) => setSignedIn(status.signed_in));
  }, []);

  const save = () =>
    run(() =>
      turnOnAutomaticTax({ address, states, accountId, useByDefault }, { companyRef, autoRateId: autoRate?.id ?? null, defaultRateId }),
    );
  const turnOff = () => run(() => turnOffAutomaticTax(autoRate?.id ?? null, defaultRateId));
  const offerSignIn = signedIn === false && !on;

  return (
    <>
    <Dialog open onClose={() => !busy && onDone(null)}>
      <form
        onSubmit={(e) => {
          e.preventDefault();
          if (offerSignIn) setSigningIn(true);
          else void save();
        }}
      >
        <h2 className="dialog-title">Automatic sales tax</h2>
        <div className="dialog-body">
          <p>Calculate invoice tax rates automatically from each invoice's address.</p>
          <label className="field">
            <span>Company address</span>
            <textarea rows={2} value={address} placeholder={'123 Main St\nYour City, ST 12345'} data-autofocus onChange={(e) => setAddress(e.target.value)} />
            <small className="muted">Street, then City, ST ZIP. Goods picked up here are taxed at this address.</small>
          </label>
          <label className="field">
            <span>States you're registered to collect sales tax in</span>
            <input value={states} placeholder="Two-letter codes, e.g. TX, CA" onChange={(e) => setStates(e.target.value)} />
            <small className="muted">Usually just your home state. Invoices going to a state not listed get no tax.</small>
          </label>
          <AccountSelect label="Collected tax goes to" accounts={liabilityAccounts(accounts).filter(isActive)} value={accountId} onChange={setAccountId} />
          <label className="check">
            <input type="checkbox" checked={useByDefault} onChange={(e) => setUseByDefault(e.target.checked)} />
            Use by default on new invoices
          </label>
          {signedIn === false && <p className="muted">Rates are looked up through your Wendrosil account. Sign in to use it.</p>}
          <FormError text={error} />
        </div>
        <div className="dialog-buttons">
          {on && (
            <>
              <button type="button" disabled={busy} onClick={() => void turnOff()}>
                Turn off
              </button>
              <span className="spacer" />
            </>
          )}
          <button type="button" data-dismiss onClick={() => onDone(null)}>
            Cancel
          </button>
          <button type="submit" className="primary" disabled={busy}>
            {busy ? 'Saving…' : offerSignIn ? 'Sign in…' : on ? 'Save' : 'Turn on'}
          </button>
        </div>
      </form>
    </Dialog>
      {signingIn && (
        <SignInDialog
          onClose={() => {
            setSigningIn(false);
            void accountStatusOrSignedOut().then((status) => setSignedIn(status.signed_in));
          }}
        />
      )}
    </>
  );
}
