import { Fragment, useState } from 'react';
import { formatDate, formatMoney, parseMoney, today } from '../format';
import { isBankOrCard, loadAccounts, type AccountRow } from '../ledger';
import { errorText } from '../shell';
import { AccountPicker, DateField, Dialog, PageStatus, PinButton, showToast, useQuery } from '../ui';
import { isTaxHoldingAccount, LIABILITY_GROUPS, liabilityGroupLabel, openItemsOfGroup, staleTaxes, type LiabilityGroup } from './liabilities';
import { groupLiabilityAccount, loadPayrollLiabilities, recordTaxPayment, type PayrollLiabilities } from './liabilityData';
import { ensurePayrollAccounts } from './payrollSettings';
import { DialogFooter } from './DialogFooter';
import { StatCard } from './StatCard';
import './payroll.css';

const PAYMENTS_STEP = 12;

async function loadTaxesPage() {
  const [liabilities, accounts] = await Promise.all([loadPayrollLiabilities(), loadAccounts()]);
  return { liabilities, accounts };
}

export interface PayrollTaxesPageProps {
  onOpenTransaction: (id: number) => void;
  onOpenLiabilityReport: () => void;
}

// What is owed for payroll taxes and deductions, oldest first, and the
// payments made toward them.
export function PayrollTaxesPage({ onOpenTransaction, onOpenLiabilityReport }: PayrollTaxesPageProps) {
  const [reload, setReload] = useState(0);
  const state = useQuery(loadTaxesPage, [reload]);
  const [paying, setPaying] = useState<{ group: LiabilityGroup | null } | null>(null);
  const [opened, setOpened] = useState<Set<LiabilityGroup>>(new Set());
  const [shownPayments, setShownPayments] = useState(PAYMENTS_STEP);
  if (state.status !== 'ok') {
    return (
      <div className="payroll-taxes-page">
        <div className="page-header">
          <h1 className="page-title">Payroll taxes</h1>
          <PinButton />
        </div>
        <PageStatus state={state} />
      </div>
    );
  }
  const { liabilities, accounts } = state.data;
  const { owed, payments, held } = liabilities;
  const day = today();
  const stale = staleTaxes(owed, day);
  const paidThisYear = payments.filter((p) => p.date.slice(0, 4) === day.slice(0, 4)).reduce((t, p) => t + p.amount, 0);
  const hint = `${stale ? `Some unpaid over 45 days, since ${formatDate(stale.oldest)}` : 'Taxes and deductions from payroll'}${held > 0 ? ` · $${formatMoney(held)} already held by your payroll service` : ''}`;
  const toggle = (group: LiabilityGroup) =>
    setOpened((s) => {
      const next = new Set(s);
      if (next.has(group)) next.delete(group);
      else next.add(group);
      return next;
    });
  return (
    <div className="payroll-taxes-page">
      <div className="page-header">
        <h1 className="page-title">Payroll taxes</h1>
        <PinButton />
        <span className="spacer" />
        <button type="button" className="link-button" onClick={onOpenLiabilityReport}>
          Tax liability report
        </button>
        <button type="button" className="primary" onClick={() => setPaying({ group: null })}>
          Record payment
        </button>
      </div>
      <div className="cards">
        <StatCard title="Owed now" value={`$${formatMoney(owed.total)}`} hint={hint} />
        <StatCard title="Paid this year" value={`$${formatMoney(paidThisYear)}`} hint="" />
      </div>
      <section className="screen-card" aria-label="What's owed">
        <h2>What's owed</h2>
        {owed.rows.length === 0 && owed.paidAhead === 0 ? (
          <p className="placeholder-line">Nothing owed. Taxes appear here when you record or import payroll.</p>
        ) : (
          <table className="data-table">
            <thead>
              <tr>
                <th>For</th>
                <th>Oldest unpaid</th>
                <th className="num">Owed</th>
                <th />
              </tr>
            </thead>
            <tbody>
              {owed.rows.map((row) => (
                <Fragment key={row.group}>
                  <tr className="clickable" onClick={() => toggle(row.group)}>
                    <td>{`${opened.has(row.group) ? '▾' : '▸'} ${liabilityGroupLabel(row.group)}`}</td>
                    <td>{formatDate(row.oldest)}</td>
                    <td className="num">{formatMoney(row.owed)}</td>
                    <td>
                      <button
                        type="button"
                        className="link-button"
                        onClick={(e) => {
                          e.stopPropagation();
                          setPaying({ group: row.group });
                        }}
                      >
                        Record payment
                      </button>
                    </td>
                  </tr>
                  {opened.has(row.group) && (
                    <tr>
                      <td colSpan={4}>
                        <table className="data-table compact">
                          <thead>
                            <tr>
                              <th>Date</th>
                              <th>Unpaid from</th>
                              <th className="num">Amount</th>
                            </tr>
                          </thead>
                          <tbody>
                            {openItemsOfGroup(owed.open, row.group).map((item, i) => (
                              <tr key={i}>
                                <td>{formatDate(item.date)}</td>
                                <td>
                                  {item.transactionId !== null ? (
                                    <button type="button" className="link-button" onClick={() => onOpenTransaction(item.transactionId!)}>
                                      {item.text}
                                    </button>
                                  ) : (
                                    item.text
                                  )}
                                </td>
                                <td className="num">{formatMoney(item.amount)}</td>
                              </tr>
                            ))}
                          </tbody>
                        </table>
                      </td>
                    </tr>
                  )}
                </Fragment>
              ))}
              {owed.paidAhead > 0 && (
                <tr>
                  <td>Paid beyond what's recorded as owed</td>
                  <td />
                  <td className="num">{formatMoney(-owed.paidAhead)}</td>
                  <td />
                </tr>
              )}
            </tbody>
          </table>
        )}
      </section>
      <section className="screen-card" aria-label="Payments">
        <h2>Payments</h2>
        {payments.length === 0 ? (
          <p className="placeholder-line">None yet. Add tax payments from Banking, or record one here.</p>
        ) : (
          <>
            <table className="data-table">
              <thead>
                <tr>
                  <th>Date</th>
                  <th>Paid to</th>
                  <th>For</th>
                  <th className="num">Amount</th>
                </tr>
              </thead>
              <tbody>
                {[...payments]
                  .sort((a, b) => b.date.localeCompare(a.date))
                  .slice(0, shownPayments)
                  .map((p) => (
                    <tr key={p.id} className="clickable" onClick={() => onOpenTransaction(p.id)}>
                      <td>{formatDate(p.date)}</td>
                      <td>{p.payee ?? 'No payee'}</td>
                      <td>{p.paidFor}</td>
                      <td className="num">{formatMoney(p.amount)}</td>
                    </tr>
                  ))}
              </tbody>
            </table>
            {payments.length > shownPayments && (
              <button type="button" className="link-button" onClick={() => setShownPayments((n) => n + PAYMENTS_STEP)}>
                Show older payments
              </button>
            )}
          </>
        )}
      </section>
      {paying && (
        <TaxPaymentDialog
          group={paying.group}
          liabilities={liabilities}
          accounts={accounts}
          onClose={(message) => {
            setPaying(null);
            if (!message) return;
            showToast(message);
            setReload((n) => n + 1);
          }}
        />
      )}
    </div>
  );
}

export interface TaxPaymentDialogProps {
  group: LiabilityGroup | null;
  liabilities: PayrollLiabilities;
  accounts: AccountRow[];
  onClose: (message: string | null) => void;
}

// Records a payment of payroll taxes (or deductions) for one group.
export function TaxPaymentDialog({ group: chosen, liabilities, accounts, onClose }: TaxPaymentDialogProps) {
  const owedOf = (g: LiabilityGroup) => liabilities.owed.rows.find((r) => r.group === g)?.owed ?? 0;
  const startGroup = chosen ?? liabilities.owed.rows[0]?.group ?? 'federal';
  const [group, setGroup] = useState<LiabilityGroup>(startGroup);
  const [amount, setAmount] = useState(owedOf(startGroup) > 0 ? formatMoney(owedOf(startGroup), false) : '');
  const [date, setDate] = useState(today());
  const firstBank = accounts.find((a) => a.subtype === 'bank' && a.is_active === 1)?.id ?? null;
  const [payFrom, setPayFrom] = useState<number | null>(firstBank);
  const [liabilityId, setLiabilityId] = useState<number | null>(groupLiabilityAccount(startGroup, liabilities));
  const [paidTo, setPaidTo] = useState('');
  const [reference, setReference] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const from = accounts.find((a) => a.id === payFrom);
  const fromHolding = from ? isTaxHoldingAccount(from) : false;

  const chooseGroup = (g: LiabilityGroup) => {
    setGroup(g);
    setAmount(owedOf(g) > 0 ? formatMoney(owedOf(g), false) : '');
    setLiabilityId(groupLiabilityAccount(g, liabilities));
  };
  const save = async () => {
    const cents = parseMoney(amount);
    if (cents === null || cents <= 0) return setError('Enter the amount you paid.');
    if (payFrom === null) return setError('Choose the account you paid from.');
    setBusy(true);
    try {
      // With no liability account followed yet, the payroll accounts supply one.
      const liability = liabilityId ?? (await ensurePayrollAccounts()).liabilities;
      await recordTaxPayment({ date, bankId: payFrom, fromHolding, liabilityId: liability, amount: cents, group, paidTo, reference });
      onClose(`Recorded ${formatMoney(cents)} paid for ${liabilityGroupLabel(group).toLowerCase()}.`);
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };
  return (
    <Dialog open onClose={() => onClose(null)}>
      <form
        onSubmit={(e) => {
          e.preventDefault();
          void save();
        }}
      >
        <h2 className="dialog-title">Record payroll tax payment</h2>
        <label className="field">
          <span>For</span>
          <select value={group} onChange={(e) => chooseGroup(e.target.value as LiabilityGroup)}>
            {LIABILITY_GROUPS.map((g) => (
              <option key={g.id} value={g.id}>
                {`${g.label}${owedOf(g.id) > 0 ? ` · ${formatMoney(owedOf(g.id))} owed` : ''}`}
              </option>
            ))}
          </select>
        </label>
        <div className="field-row">
          <label className="field">
            <span>Amount</span>
            <input data-autofocus value={amount} onChange={(e) => setAmount(e.target.value)} />
          </label>
          <label className="field">
            <span>Date paid</span>
            <DateField required value={date} onChange={(e) => setDate(e.target.value)} />
          </label>
        </div>
        <label className="field">
          <span>Paid from</span>
          <AccountPicker
            accounts={accounts}
            value={payFrom}
            onChange={setPayFrom}
            filter={(a) => isBankOrCard(a) || isTaxHoldingAccount(a as AccountRow)}
            allowCreate="bank"
            ariaLabel="Paid from"
          />
        </label>
        {fromHolding && <p className="hint">Money your payroll service already collected. No bank line will come for this.</p>}
        {liabilities.liabilities.length > 1 && (
          <label className="field">
            <span>Payroll liability account</span>
            <select value={liabilityId ?? ''} onChange={(e) => setLiabilityId(Number(e.target.value))}>
              {liabilities.liabilities.map((a) => (
                <option key={a.id} value={a.id}>
                  {a.name}
                </option>
              ))}
            </select>
          </label>
        )}
        <div className="field-row">
          <label className="field">
            <span>Paid to</span>
            <input placeholder="e.g. IRS" value={paidTo} onChange={(e) => setPaidTo(e.target.value)} />
          </label>
          <label className="field">
            <span>Confirmation # / check #</span>
            <input placeholder="Optional" value={reference} onChange={(e) => setReference(e.target.value)} />
          </label>
        </div>
        <DialogFooter error={error} busy={busy} label="Record payment" onCancel={() => onClose(null)} />
      </form>
    </Dialog>
  );
}
