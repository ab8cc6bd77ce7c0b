// The Sales tax page: the filing periods with what is owed in each, the
// company's tax rates, and the dialogs that change rates and filing settings
// and record a payment to the agency.
import { useRef, useState } from 'react';
import { loadSettings, saveSetting } from '../companyData';
import { formatMoney, parseMoney, today } from '../format';
import { lastMoneyAccounts, loadAccounts, type AccountRow } from '../ledger';
import { PageStatus, useQuery } from '../ui';
import { FormDialog, PageMessage, useSaving, useSavedMessage } from './pageParts';
import { AccountSelect, isActive, liabilityAccounts, TaxRateDialog } from './TaxRateDialog';
import { AutomaticTaxDialog } from './AutomaticTaxDialog';
import { parseStateCodes } from './autoTax';
import {
  buildReturns,
  filingSettings,
  PERIOD_STATUS_LABELS,
  periodLabel,
  readDueDay,
  type FilingFrequency,
  type FilingPeriod,
  type FilingSettings,
} from './returns';
import {
  defaultTaxRateIdOf,
  lastTaxPaymentAccount,
  loadTaxRates,
  recordSalesTaxPayment,
  salesTaxPaymentRows,
  taxActivityRows,
  type TaxRate,
} from './salesTax';
import {
  owedNowHint,
  paymentMeta,
  rateLabel,
  rateText,
  returnsMeta,
  taxFigures,
  taxPaymentAccount,
  thisPeriodHint,
} from './salesTaxView';
import './sales.css';


interface SalesTaxData {
  settings: FilingSettings;
  defaultRateId: number | null;
  autoStates: string[];
  rates: TaxRate[];
  accounts: AccountRow[];
  periods: FilingPeriod[];
}

async function loadSalesTax(cashLines: string): Promise<SalesTaxData> {
  const stored = await loadSettings();
  const settings = filingSettings(stored);
  const ledgerLines = settings.basis === 'cash' ? cashLines : undefined;
  const [rates, accounts, activity, payments] = await Promise.all([
    loadTaxRates(),
    loadAccounts(),
    taxActivityRows(ledgerLines),
    salesTaxPaymentRows(),
  ]);
  return {
    settings,
    defaultRateId: defaultTaxRateIdOf(stored),
    autoStates: parseStateCodes(stored.auto_tax_states ?? ''),
    rates,
    accounts,
    periods: buildReturns(settings, activity, payments, today()),
  };
}

const PERIODS_SHOWN = 12;

export interface SalesTaxPageProps {
  // The cash basis counts a sale's tax when its invoice is paid: the
  // reports' cash-basis ledger lines give those dates.
  cashLedgerLines: string;
  onOpenTransaction: (id: number) => void;
}

export function SalesTaxPage({ cashLedgerLines, onOpenTransaction }: SalesTaxPageProps) {
  const { message, reload, saved } = useSavedMessage();
  const [shown, setShown] = useState(PERIODS_SHOWN);
  const [openPeriod, setOpenPeriod] = useState<string | null>(null);
  const [rateDialog, setRateDialog] = useState<TaxRate | 'new' | null>(null);
  const [filingOpen, setFilingOpen] = useState(false);
  const [autoOpen, setAutoOpen] = useState(false);
  const [paying, setPaying] = useState<FilingPeriod | null>(null);
  const state = useQuery(() => loadSalesTax(cashLedgerLines), [reload]);
  const done = (text: string | null) => {
    setRateDialog(null);
    setFilingOpen(false);
    setAutoOpen(false);
    setPaying(null);
    saved(text);
  };
  if (state.status !== 'ok')
    return (
      <div className="sales-tax-page">
        <h1 className="page-title">Sales tax</h1>
        {state.status === 'error' ? <p className="form-error">Couldn't load this page. {state.error}</p> : <PageStatus state={state} />}
      </div>
    );
  const data = state.data;
  const { settings, periods, rates } = data;
  const figures = taxFigures(periods);
  const hasAuto = rates.some((r) => r.is_auto === 1 && r.is_active === 1);
  return (
    <div className="sales-tax-page">
      <div className="page-header">
        <h1 className="page-title">Sales tax</h1>
        <span className="spacer" />
        <button type="button" onClick={() => setFilingOpen(true)}>
          Filing settings
        </button>
        <button type="button" onClick={() => setAutoOpen(true)}>
          {hasAuto ? 'Automatic sales tax ✓' : 'Automatic sales tax'}
        </button>
        <button type="button" className="primary" onClick={() => setRateDialog('new')}>
          New tax rate
        </button>
      </div>
      <PageMessage text={message} />
      <div className="tax-figures">
        <div className="tax-figure">
          <span className="tax-figure-label">Owed now</span>
          <strong className={figures.overdue > 0 ? 'negative' : undefined}>{formatMoney(figures.owedNow)}</strong>
          <small className="muted">{owedNowHint(figures.overdue)}</small>
        </div>
        <div className="tax-figure">
          <span className="tax-figure-label">This period so far</span>
          <strong>{formatMoney(figures.current?.tax ?? 0)}</strong>
          <small className="muted">{thisPeriodHint(figures.current, settings)}</small>
        </div>
      </div>
      {periods.length > 0 && (
        <section aria-label="Returns">
          <h2>Returns</h2>
          <p className="muted">{returnsMeta(settings)}</p>
          <table className="data-table returns-table">
            <thead>
              <tr>
                <th>Period</th>
                <th>Due</th>
                <th className="num">Tax</th>
                <th className="num">Paid</th>
                <th className="num">Balance</th>
                <th>Status</th>
                <th aria-label="Actions" />
              </tr>
            </thead>
            <tbody>
              {periods.slice(0, shown).map((period) => (
                <PeriodRows
                  key={period.start}
                  period={period}
                  settings={settings}
                  rates={rates}
                  open={openPeriod === period.start}
                  onToggle={() => setOpenPeriod(openPeriod === period.start ? null : period.start)}
                  onPay={() => setPaying(period)}
                  onOpenTransaction={onOpenTransaction}
                />
              ))}
            </tbody>
          </table>
          {periods.length > shown && (
            <button type="button" className="link-button" onClick={() => setShown(shown + PERIODS_SHOWN)}>
              Show older periods
            </button>
          )}
        </section>
      )}
      <section aria-label="Tax rates">
        <h2>Tax rates</h2>
        {rates.length === 0 ? (
          <p className="placeholder-line">
            No tax rates yet. Add your state or local rate to charge sales tax on invoices. Collected tax is held in a liability account (like Sales Tax
            Payable) until you pay it.
          </p>
        ) : (
          <table className="data-table">
            <thead>
              <tr>
                <th>Name</th>
                <th>Rate</th>
                <th>Account</th>
                <th className="num">Collected</th>
                <th>Status</th>
              </tr>
            </thead>
            <tbody>
              {rates.map((rate) => (
                <tr key={rate.id} className="clickable" onClick={() => (rate.is_auto ? setAutoOpen(true) : setRateDialog(rate))}>
                  <td>
                    {rate.name}
                    {rate.id === data.defaultRateId && <span className="badge">Default</span>}
                  </td>
                  <td>{rateText(rate, data.autoStates)}</td>
                  <td>{rate.account_name ?? ''}</td>
                  <td className="num">{formatMoney(rate.collected)}</td>
                  <td>{rate.is_active ? 'Active' : 'Inactive'}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </section>
      {rateDialog && <TaxRateDialog rate={rateDialog === 'new' ? null : rateDialog} rates={rates} accounts={data.accounts} defaultRateId={data.defaultRateId} onDone={done} />}
      {autoOpen && <AutomaticTaxDialog rates={rates} accounts={data.accounts} defaultRateId={data.defaultRateId} onDone={done} />}
      {filingOpen && <FilingDialog settings={settings} onDone={done} />}
      {paying && <PaymentDialog period={paying} data={data} onDone={done} />}
    </div>
  );
}

interface PeriodRowsProps {
  period: FilingPeriod;
  settings: FilingSettings;
  rates: readonly TaxRate[];
  open: boolean;
  onToggle: () => void;
  onPay: () => void;
  onOpenTransaction: (id: number) => void;
}

function PeriodRows({ period, settings, rates, open, onToggle, onPay, onOpenTransaction }: PeriodRowsProps) {
  const payable = period.status === 'due' || period.status === 'overdue';
  return (
    <>
      <tr className="clickable" aria-expanded={open} onClick={onToggle}>
        <td>{periodLabel(period.start, settings.frequency)}</td>
        <td>{period.due}</td>
        <td className="num">{formatMoney(period.tax)}</td>
        <td className="num">{formatMoney(period.paid)}</td>
        <td className="num">{formatMoney(period.balance)}</td>
        <td>
          <span className={`badge status-${period.status}`}>{PERIOD_STATUS_LABELS[period.status]}</span>
        </td>
        <td>
          {payable && (
            <button
              type="button"
              onClick={(e) => {
                e.stopPropagation();
                onPay();
              }}
            >
              Record payment
            </button>
          )}
        </td>
      </tr>
      {open && (
        <tr className="period-detail">
          <td colSpan={7}>
            <p>{`${period.start} – ${period.end}`}</p>
            {period.byRate.length === 0 ? (
              <p className="muted">No taxable sales in this period.</p>
            ) : (
              <table className="data-table">
                <thead>
                  <tr>
                    <th>Rate</th>
                    <th className="num">Taxable sales</th>
                    <th className="num">Tax</th>
                  </tr>
                </thead>
                <tbody>
                  {period.byRate.map((row) => (
                    <tr key={`${row.rate_id}|${row.state ?? ''}`}>
                      <td>{rateLabel(rates, row.rate_id, row.state)}</td>
                      <td className="num">{formatMoney(row.taxable)}</td>
                      <td className="num">{formatMoney(row.tax)}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            )}
            <h3>Payments</h3>
            {period.payments.length === 0 ? (
              <p className="muted">None recorded.</p>
            ) : (
              <ul className="plain-list">
                {period.payments.map((payment) => (
                  <li key={payment.payment_id}>
                    <button type="button" className="link-button" onClick={() => onOpenTransaction(payment.payment_id)}>
                      {payment.date}
                    </button>{' '}
                    {formatMoney(payment.amount)}
                  </li>
                ))}
              </ul>
            )}
          </td>
        </tr>
      )}
    </>
  );
}

function FilingDialog({ settings, onDone }: { settings: FilingSettings; onDone: (message: string | null) => void }) {
  const [frequency, setFrequency] = useState<FilingFrequency>(settings.frequency);
  const [dueDay, setDueDay] = useState(String(settings.dueDay));
  const [basis, setBasis] = useState(settings.basis);
  const [agency, setAgency] = useState(settings.agency);
  const [start, setStart] = useState(settings.start ?? '');
  const { busy, error, run } = useSaving(onDone);
  const save = () =>
    run(async () => {
      await saveSetting('sales_tax_frequency', frequency);
      await saveSetting('sales_tax_due_day', String(readDueDay(dueDay)));
      await saveSetting('sales_tax_basis', basis);
      await saveSetting('sales_tax_agency', agency.trim() === '' ? null : agency.trim());
      await saveSetting('sales_tax_start', start === '' ? null : start);
      return 'Saved filing settings.';
    });
  return (
    <FormDialog title="Sales tax filing" error={error} busy={busy} onClose={() => onDone(null)} onSave={() => void save()}>
      <label className="field">
        <span>You file</span>
        <select value={frequency} onChange={(e) => setFrequency(e.target.value as FilingFrequency)}>
          <option value="monthly">Monthly</option>
          <option value="quarterly">Quarterly</option>
          <option value="yearly">Yearly</option>
        </select>
      </label>
      <label className="field narrow">
        <span>Due on day</span>
        <input value={dueDay} inputMode="numeric" onChange={(e) => setDueDay(e.target.value)} />
        <small className="muted">of the month after each period</small>
      </label>
      <label className="field">
        <span>Report tax on</span>
        <select value={basis} onChange={(e) => setBasis(e.target.value === 'cash' ? 'cash' : 'accrual')}>
          <option value="accrual">Invoice date (accrual)</option>
          <option value="cash">When paid (cash)</option>
        </select>
      </label>
      <label className="field">
        <span>Pay to</span>
        <input value={agency} placeholder="e.g. your state's department of revenue" onChange={(e) => setAgency(e.target.value)} />
      </label>
      <label className="field">
        <span>First period starting</span>
        <input type="date" value={start} onChange={(e) => setStart(e.target.value)} />
        <small className="muted">Blank: from your first taxed invoice.</small>
      </label>
    </FormDialog>
  );
}

async function loadPaidFrom(accounts: readonly AccountRow[]): Promise<number | null> {
  const [lastTax, lastByKind] = await Promise.all([lastTaxPaymentAccount(), lastMoneyAccounts()]);
  return taxPaymentAccount(accounts, lastTax, lastByKind.expense ?? null);
}

function PaymentDialog({ period, data, onDone }: { period: FilingPeriod; data: SalesTaxData; onDone: (message: string | null) => void }) {
  const moneyAccounts = data.accounts.filter((a) => isActive(a) && (a.subtype === 'bank' || a.subtype === 'credit_card'));
  const [amount, setAmount] = useState(formatMoney(period.balance));
  const [date, setDate] = useState(today());
  const [bankId, setBankId] = useState<number | null>(moneyAccounts.find((a) => a.subtype === 'bank')?.id ?? null);
  const bankChosen = useRef(false);
  const [taxAccountId, setTaxAccountId] = useState<number | null>(data.rates[0]?.account_id ?? null);
  const [agency, setAgency] = useState(data.settings.agency);
  const [reference, setReference] = useState('');
  const { busy, error, setError, run } = useSaving(onDone);
  useQuery(async () => {
    const preferred = await loadPaidFrom(data.accounts);
    if (preferred !== null && !bankChosen.current) setBankId(preferred);
    return preferred;
  }, []);
  const label = periodLabel(period.start, data.settings.frequency);
  const save = () =>
    run(async () => {
      const cents = parseMoney(amount);
      const problem =
        cents === null || cents <= 0 ? 'Enter the amount you paid.' : bankId === null ? 'Choose the account you paid from.' : taxAccountId === null ? 'Choose your sales tax account.' : null;
      if (problem || cents === null || bankId === null || taxAccountId === null) {
        setError(problem);
        return null;
      }
      await recordSalesTaxPayment({ period, date, bankId, taxAccountId, amount: cents, agency, reference });
      return `Recorded ${formatMoney(cents)} paid for ${label}.`;
    });
  return (
    <FormDialog title="Record sales tax payment" error={error} busy={busy} onClose={() => onDone(null)} onSave={() => void save()}>
      <p className="muted">{paymentMeta(period, data.settings)}</p>
      <label className="field narrow">
        <span>Amount</span>
        <input value={amount} inputMode="decimal" data-autofocus onChange={(e) => setAmount(e.target.value)} />
      </label>
      <label className="field narrow">
        <span>Date paid</span>
        <input type="date" value={date} onChange={(e) => setDate(e.target.value)} />
      </label>
      <AccountSelect
        label="Paid from"
        accounts={moneyAccounts}
        value={bankId}
        onChange={(id) => {
          bankChosen.current = true;
          setBankId(id);
        }}
      />
      <AccountSelect label="Sales tax account" accounts={liabilityAccounts(data.accounts)} value={taxAccountId} onChange={setTaxAccountId} />
      <label className="field">
        <span>Paid to</span>
        <input value={agency} onChange={(e) => setAgency(e.target.value)} />
      </label>
      <label className="field">
        <span>Confirmation # / check #</span>
        <input value={reference} onChange={(e) => setReference(e.target.value)} />
      </label>
    </FormDialog>
  );
}
