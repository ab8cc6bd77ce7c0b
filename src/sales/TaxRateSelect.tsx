// The "Sales tax" select of a document form: no tax, the active rates (and
// the chosen one even when inactive), and, where the form allows set-up,
// "Automatic (by address)…" while no automatic rate is on and "New rate…"
// while there are no rates at all. These two open their dialogs; when one
// closes with a change the rates are read again and a rate is chosen.
import { useState } from 'react';
import { loadCompany, loadSettings } from '../companyData';
import type { AccountRow } from '../ledger';
import { AutomaticTaxDialog } from './AutomaticTaxDialog';
import { formatRatePpm } from './rates';
import { defaultTaxRateId, defaultTaxRateIdOf, loadTaxRates, type TaxRate } from './salesTax';
import { TaxRateDialog } from './TaxRateDialog';

const SET_UP_AUTOMATIC = 'set-up-automatic';
const NEW_RATE = 'new-rate';

export interface TaxRateSelectProps {
  rates: readonly TaxRate[];
  rateId: number | null;
  accounts: readonly AccountRow[];
  allowSetUp: boolean;
  onChange: (rateId: number | null) => void;
  // What a document's tax depends on, read again after a set-up changed it.
  onSetUpChanged: (setUp: TaxSetUp) => void;
}

export interface TaxSetUp {
  rates: TaxRate[];
  defaultRateId: number | null;
  companyAddress: string | null;
  companyRef: string;
  registeredStates: string[];
}

export async function loadTaxSetUp(): Promise<TaxSetUp> {
  const [rates, settings, company] = await Promise.all([loadTaxRates(), loadSettings(), loadCompany()]);
  return {
    rates,
    defaultRateId: defaultTaxRateIdOf(settings),
    companyAddress: company.address,
    companyRef: settings.auto_tax_company_ref ?? '',
    registeredStates: (settings.auto_tax_states ?? '').split(',').filter(Boolean),
  };
}

// After a set-up: the active automatic rate, else the default manual rate,
// else the last active manual rate.
export function rateAfterSetUp(rates: readonly TaxRate[], defaultRateId: number | null): number | null {
  const active = rates.filter((r) => r.is_active === 1);
  const automatic = active.find((r) => r.is_auto === 1);
  if (automatic) return automatic.id;
  const manual = active.filter((r) => r.is_auto !== 1);
  if (manual.some((r) => r.id === defaultRateId)) return defaultRateId;
  return manual.length > 0 ? manual[manual.length - 1].id : null;
}

export function rateOptionLabel(rate: Pick<TaxRate, 'name' | 'is_auto' | 'rate_ppm'>): string {
  return rate.is_auto === 1 ? `${rate.name} (by address)` : `${rate.name} (${formatRatePpm(rate.rate_ppm)})`;
}

export function TaxRateSelect({ rates, rateId, accounts, allowSetUp, onChange, onSetUpChanged }: TaxRateSelectProps) {
  const [dialog, setDialog] = useState<'automatic' | 'rate' | null>(null);
  const [defaultRate, setDefaultRate] = useState<number | null>(null);
  const offerAutomatic = allowSetUp && !rates.some((r) => r.is_auto === 1 && r.is_active === 1);
  const offerNewRate = allowSetUp && rates.length === 0;

  const open = async (which: 'automatic' | 'rate') => {
    setDefaultRate(await defaultTaxRateId());
    setDialog(which);
  };
  const closed = async (message: string | null) => {
    setDialog(null);
    if (message === null) return;
    const fresh = await loadTaxSetUp();
    onSetUpChanged(fresh);
    onChange(rateAfterSetUp(fresh.rates, fresh.defaultRateId));
  };

  return (
    <>
      <select
        aria-label="Sales tax"
        value={rateId ?? ''}
        onChange={(e) => {
          const value = e.target.value;
          if (value === SET_UP_AUTOMATIC) return void open('automatic');
          if (value === NEW_RATE) return void open('rate');
          onChange(value ? Number(value) : null);
        }}
      >
        <option value="">No sales tax</option>
        {rates
          .filter((r) => r.is_active === 1 || r.id === rateId)
          .map((r) => (
            <option key={r.id} value={r.id}>
              {rateOptionLabel(r)}
            </option>
          ))}
        {offerAutomatic && <option value={SET_UP_AUTOMATIC}>Automatic (by address)…</option>}
        {offerNewRate && <option value={NEW_RATE}>New rate…</option>}
      </select>
      {dialog === 'automatic' && <AutomaticTaxDialog rates={rates} accounts={accounts} defaultRateId={defaultRate} onDone={(m) => void closed(m)} />}
      {dialog === 'rate' && <TaxRateDialog rate={null} rates={rates} accounts={accounts} defaultRateId={defaultRate} onDone={(m) => void closed(m)} />}
    </>
  );
}
