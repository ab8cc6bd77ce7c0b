// The dialog that adds or edits a manual tax rate, and the account select the
// sales-tax dialogs share.
import { useState } from 'react';
import type { AccountRow } from '../ledger';
import { FormDialog, useSaving } from './pageParts';
import { formatRatePpm, parseRatePercent } from './rates';
import { saveTaxRate, setDefaultTaxRate, type TaxRate } from './salesTax';
import { RATE_ACCOUNT_TEXT, RATE_NAME_TEXT, RATE_VALUE_TEXT, salesTaxAccount } from './salesTaxView';

export const isActive = (a: AccountRow) => a.is_active === 1;
export const liabilityAccounts = (accounts: readonly AccountRow[]) => accounts.filter((a) => a.type === 'liability' && a.subtype !== 'credit_card');

export function AccountSelect({ label, accounts, value, onChange }: { label: string; accounts: readonly AccountRow[]; value: number | null; onChange: (id: number | null) => void }) {
  return (
    <label className="field">
      <span>{label}</span>
      <select value={value ?? ''} onChange={(e) => onChange(e.target.value === '' ? null : Number(e.target.value))}>
        <option value="">Choose…</option>
        {accounts.map((a) => (
          <option key={a.id} value={a.id}>
            {a.name}
          </option>
        ))}
      </select>
    </label>
  );
}

export interface TaxRateDialogProps {
  rate: TaxRate | null; // null: a new rate
  rates: readonly TaxRate[];
  accounts: readonly AccountRow[];
  defaultRateId: number | null;
  onDone: (message: string | null) => void;
}

export function TaxRateDialog({ rate, rates, accounts, defaultRateId, onDone }: TaxRateDialogProps) {
  const [name, setName] = useState(rate?.name ?? '');
  const [percent, setPercent] = useState(rate ? formatRatePpm(rate.rate_ppm).replace('%', '') : '');
  const [accountId, setAccountId] = useState<number | null>(rate?.account_id ?? salesTaxAccount(accounts));
  const [isDefault, setIsDefault] = useState(rate ? rate.id === defaultRateId : rates.length === 0);
  const [active, setActive] = useState(rate ? rate.is_active === 1 : true);
  const { busy, error, setError, run } = useSaving(onDone);
  const save = () =>
    run(async () => {
      const ppm = parseRatePercent(percent);
      const problem = name.trim() === '' ? RATE_NAME_TEXT : ppm === null ? RATE_VALUE_TEXT : accountId === null ? RATE_ACCOUNT_TEXT : null;
      if (problem || ppm === null || accountId === null) {
        setError(problem);
        return null;
      }
      const id = await saveTaxRate(rate?.id ?? null, { name, ratePpm: ppm, accountId, isActive: active });
      if (isDefault && active) await setDefaultTaxRate(id);
      else if (defaultRateId === id) await setDefaultTaxRate(null);
      return rate ? `Saved ${name.trim()}.` : `Added ${name.trim()}.`;
    });
  return (
    <FormDialog title={rate ? `Edit ${rate.name}` : 'New tax rate'} error={error} busy={busy} onClose={() => onDone(null)} onSave={() => void save()}>
      <label className="field">
        <span>Name</span>
        <input value={name} placeholder="e.g. State + County" data-autofocus onChange={(e) => setName(e.target.value)} />
      </label>
      <label className="field narrow">
        <span>Rate (%)</span>
        <input value={percent} placeholder="7.25" inputMode="decimal" onChange={(e) => setPercent(e.target.value)} />
      </label>
      <AccountSelect label="Collected tax goes to" accounts={liabilityAccounts(accounts).filter(isActive)} value={accountId} onChange={setAccountId} />
      <small className="muted">Usually Sales Tax Payable. It shows what you owe the state.</small>
      <label className="check">
        <input type="checkbox" checked={isDefault} onChange={(e) => setIsDefault(e.target.checked)} />
        Use by default on new invoices
      </label>
      {rate && (
        <label className="check">
          <input type="checkbox" checked={active} onChange={(e) => setActive(e.target.checked)} />
          Active
        </label>
      )}
    </FormDialog>
  );
}
