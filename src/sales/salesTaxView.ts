// What the Sales tax page shows, worked out from its data without drawing it.
import { formatMoney } from '../format';
import { defaultMoneyAccount, type AccountRow } from '../ledger';
import { formatRatePpm } from './rates';
import { FREQUENCY_LABELS, ordinal, periodLabel, type FilingPeriod, type FilingSettings } from './returns';
import type { TaxRate } from './salesTax';

export interface TaxFigures {
  owedNow: number;
  overdue: number;
  current: FilingPeriod | null;
}

export function taxFigures(periods: readonly FilingPeriod[]): TaxFigures {
  let owedNow = 0;
  let overdue = 0;
  for (const period of periods) {
    if (period.status === 'due' || period.status === 'overdue') owedNow += period.balance;
    if (period.status === 'overdue') overdue++;
  }
  return { owedNow, overdue, current: periods.find((p) => p.status === 'open') ?? null };
}

export function owedNowHint(overdue: number): string {
  return `${overdue > 0 ? `${overdue} overdue · ` : ''}For periods that have ended`;
}

export function thisPeriodHint(current: FilingPeriod | null, settings: FilingSettings): string {
  if (!current || current.tax === 0) return 'No tax collected yet';
  return `${periodLabel(current.start, settings.frequency)} · due ${current.due}`;
}

export function returnsMeta(settings: FilingSettings): string {
  const basis = settings.basis === 'cash' ? 'Cash' : 'Accrual';
  const agency = settings.agency.trim();
  return `${FREQUENCY_LABELS[settings.frequency]} · due the ${ordinal(settings.dueDay)} · ${basis} basis${agency ? ` · ${agency}` : ''}`;
}

export function rateText(rate: Pick<TaxRate, 'is_auto' | 'rate_ppm'>, autoStates: readonly string[]): string {
  if (rate.is_auto) return autoStates.length > 0 ? `By address · ${autoStates.join(', ')}` : 'By address';
  return formatRatePpm(rate.rate_ppm);
}

export function rateLabel(rates: readonly Pick<TaxRate, 'id' | 'name'>[], rateId: number, state: string | null): string {
  const name = rates.find((r) => r.id === rateId)?.name ?? `Rate #${rateId}`;
  return state ? `${name} · ${state}` : name;
}

export function paymentMeta(period: FilingPeriod, settings: FilingSettings): string {
  return `${periodLabel(period.start, settings.frequency)} · tax ${formatMoney(period.tax)} · balance ${formatMoney(period.balance)}`;
}

type MoneyAccount = Pick<AccountRow, 'id' | 'name' | 'subtype' | 'detail' | 'is_active'>;

// The account a tax payment is paid from: the last tax payment's, else the
// last expense's, while still active; else checking, else the first bank.
export function taxPaymentAccount(accounts: readonly MoneyAccount[], lastTaxAccount: number | null, lastExpenseAccount: number | null): number | null {
  const active = (id: number | null) => id !== null && accounts.some((a) => a.id === id && a.is_active === 1);
  if (active(lastTaxAccount)) return lastTaxAccount;
  return defaultMoneyAccount(accounts, lastExpenseAccount === null ? {} : { expense: lastExpenseAccount }, 'expense');
}

// The account a new rate collects into: the first active liability account
// whose name says sales tax.
export function salesTaxAccount(accounts: readonly Pick<AccountRow, 'id' | 'name' | 'type' | 'is_active'>[]): number | null {
  return accounts.find((a) => a.type === 'liability' && a.is_active === 1 && /sales tax/i.test(a.name))?.id ?? null;
}

export const RATE_NAME_TEXT = 'Give the tax rate a name, e.g. “State sales tax”.';
export const RATE_VALUE_TEXT = 'Enter a rate between 0 and 100%, like 7.25.';
export const RATE_ACCOUNT_TEXT = 'Choose the liability account collected tax goes into.';
