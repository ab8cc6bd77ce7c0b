import { useEffect, useMemo, useState } from 'react';
import { useCompany, usePrefs } from '../companyData';
import { formatDate, formatMoney, PERIOD_PRESETS, periodRange, today } from '../format';
import { isBankOrCard, loadAccounts, type AccountRow } from '../ledger';
import { printPage, saveCsvFile } from '../output';
import { errorText } from '../shell';
import { AccountPicker, DateField, PageStatus, PaperclipIcon, PinButton, SplitButton, toCsv, useAccountLabel, useQuery, useSpotState } from '../ui';
import { ChecksWaitingNotice } from './ChecksWaitingNotice';
import { CreateAchFileDialog } from './CreateAchFileDialog';
import {
  categoryNames,
  expenseCountText,
  expensesBetween,
  expensesCsv,
  filterButtonLabel,
  filterExpenses,
  pageOfExpenses,
  rangeProblem,
  type ExpenseFilters,
} from './expensesPage';

export interface ExpensesPageProps {
  onOpen: (id: number) => void;
  onNew: () => void;
}

// A period's expenses: checks, card charges and debits, with their total,
// filters, a word search, pages of 100, printing and a CSV.
export function ExpensesPage({ onOpen, onNew }: ExpensesPageProps) {
  const { company } = useCompany();
  const labelOf = useAccountLabel();
  const { prefs } = usePrefs();
  const fiscalStart = prefs.fiscalStartMonth;
  // The period, filters and page stay as they were when the user comes back.
  const [preset, setPreset] = useSpotState('preset', 'year-to-date');
  const [range, setRange] = useSpotState('range', periodRange('year-to-date', today(), fiscalStart) ?? { from: today(), to: today() });
  const [filters, setFilters] = useSpotState<ExpenseFilters>('filters', { paidFrom: null, category: null, search: '' });
  const [filterOpen, setFilterOpen] = useState(false);
  const [page, setPage] = useSpotState('page', 0);
  // A new fiscal start moves a preset period with it; a custom one stays.
  const [rangeFiscalStart, setRangeFiscalStart] = useSpotState('fiscalStart', fiscalStart);
  useEffect(() => {
    if (rangeFiscalStart === fiscalStart) return;
    setRangeFiscalStart(fiscalStart);
    if (preset === 'custom') return;
    const next = periodRange(preset, today(), fiscalStart);
    if (next) setRange(next);
  }, [fiscalStart]); // eslint-disable-line react-hooks/exhaustive-deps
  const [note, setNote] = useState<string | null>(null);
  const [achOpen, setAchOpen] = useState(false);
  const problem = rangeProblem(range.from, range.to);
  const accounts = useQuery(() => loadAccounts(), []);
  const expenses = useQuery(() => (problem ? Promise.resolve([]) : expensesBetween(range.from, range.to)), [range.from, range.to, problem]);
  const accountList: AccountRow[] = accounts.status === 'ok' ? accounts.data : [];
  const byId = useMemo(() => new Map(accountList.map((a) => [a.id, a])), [accountList]);
  const nameOf = (id: number) => byId.get(id)?.name ?? '';
  const labelById = (id: number) => {
    const account = byId.get(id);
    return account ? labelOf(account) : '';
  };
  const all = expenses.status === 'ok' ? expenses.data : [];
  const filtered = useMemo(() => filterExpenses(all, filters, nameOf), [all, filters, byId]); // eslint-disable-line react-hooks/exhaustive-deps
  const shown = pageOfExpenses(filtered, page);
  const filter = (change: Partial<ExpenseFilters>) => {
    setFilters({ ...filters, ...change });
    setPage(0);
  };

  const exportCsv = async () => {
    const csv = expensesCsv(company.name, range.from, range.to, filtered, nameOf, labelById);
    try {
      const saved = await saveCsvFile(csv.fileName, toCsv(csv.rows));
      if (saved) setNote(`Saved ${saved}`);
    } catch (e) {
      setNote(`Couldn't save: ${errorText(e)}`);
    }
  };

  let body;
  if (problem) body = <p className="form-error">{problem}</p>;
  else if (expenses.status !== 'ok') body = <PageStatus state={expenses} />;
  else if (all.length === 0)
    body = <p className="placeholder-line">No expenses in this period. Checks and card charges entered with New expense (or added from Banking) show here; bills are on the Bills page.</p>;
  else if (filtered.length === 0) body = <p className="placeholder-line">No expenses match these filters.</p>;
  else
    body = (
      <>
        <table className="data-table expenses-table">
          <thead>
            <tr>
              <th>Date</th>
              <th>No.</th>
              <th>Vendor</th>
              <th>Category</th>
              <th>Paid from</th>
              <th>Memo</th>
              <th className="num">Amount</th>
              <th aria-label="Attachments" />
            </tr>
          </thead>
          <tbody>
            {shown.rows.map((row) => (
              <tr key={row.id} className="clickable" onClick={() => onOpen(row.id)}>
                <td>{formatDate(row.date)}</td>
                <td>{row.reference ?? ''}</td>
                <td>{row.payee ?? ''}</td>
                <td>{categoryNames(row, nameOf)}</td>
                <td>{row.paid_from_id === null ? '' : labelById(row.paid_from_id)}</td>
                <td>{row.memo ?? ''}</td>
                <td className="num">{formatMoney(row.total)}</td>
                <td>{row.attachments > 0 && <span role="img" aria-label={`${row.attachments} attached`} title={`${row.attachments} attached`}><PaperclipIcon /></span>}</td>
              </tr>
            ))}
          </tbody>
        </table>
        {shown.pages > 1 && (
          <div className="pager">
            <button type="button" className="secondary" disabled={shown.page === 0} onClick={() => setPage(shown.page - 1)}>
              ← Newer
            </button>
            <span>{`Page ${shown.page + 1} of ${shown.pages} · ${filtered.length} expenses`}</span>
            <button type="button" className="secondary" disabled={shown.page >= shown.pages - 1} onClick={() => setPage(shown.page + 1)}>
              Older →
            </button>
          </div>
        )}
      </>
    );

  return (
    <div className="expenses-page">
      <div className="page-header">
        <h1 className="page-title">Expenses</h1>
        <PinButton />
        <span className="spacer" />
        {note && <span className="muted no-print">{note}</span>}
        <SplitButton
          label="New expense"
          onClick={onNew}
          menuLabel="More"
          options={[
            { label: 'Print / PDF', onSelect: () => void printPage(true, 'Expenses') },
            { label: 'Export CSV', onSelect: () => void exportCsv() },
            { label: 'Create ACH file', onSelect: () => setAchOpen(true) },
          ]}
        />
      </div>
      <ChecksWaitingNotice onPrinted={(message) => message && setNote(message)} />
      <div className="report-controls">
        <label className="field narrow">
          <span>Period</span>
          <select
            value={preset}
            onChange={(e) => {
              setPreset(e.target.value);
              const next = periodRange(e.target.value, today(), fiscalStart);
              if (next) setRange(next);
              setPage(0);
            }}
          >
            {PERIOD_PRESETS.map((p) => (
              <option key={p.id} value={p.id}>
                {p.label}
              </option>
            ))}
            <option value="custom">Custom</option>
          </select>
        </label>
        {preset === 'custom' && (
          <>
            <label className="field narrow">
              <span>From</span>
              <DateField value={range.from} onChange={(e) => (setRange({ ...range, from: e.target.value }), setPage(0))} />
            </label>
            <label className="field narrow">
              <span>To</span>
              <DateField value={range.to} onChange={(e) => (setRange({ ...range, to: e.target.value }), setPage(0))} />
            </label>
          </>
        )}
        <button type="button" className="secondary" title="Filter by account or category" onClick={() => setFilterOpen(!filterOpen)}>
          {filterButtonLabel(filters)}
        </button>
        <input
          type="search"
          aria-label="Search expenses"
          placeholder="Vendor, memo, check no., amount"
          value={filters.search}
          onChange={(e) => filter({ search: e.target.value })}
        />
      </div>
      {(filterOpen || filters.paidFrom !== null || filters.category !== null) && (
        <div className="filter-row">
          <label className="field">
            <span>Paid from</span>
            <AccountPicker accounts={accountList} value={filters.paidFrom} onChange={(id) => filter({ paidFrom: id })} filter={isBankOrCard} placeholder="All accounts" ariaLabel="Paid from" />
          </label>
          <label className="field">
            <span>Category</span>
            <AccountPicker accounts={accountList} value={filters.category} onChange={(id) => filter({ category: id })} filter={(a) => !isBankOrCard(a)} placeholder="All categories" ariaLabel="Category" />
          </label>
          {(filters.paidFrom !== null || filters.category !== null) && (
            <button type="button" className="link-button" onClick={() => filter({ paidFrom: null, category: null })}>
              Clear filters
            </button>
          )}
        </div>
      )}
      <div className="screen-card total-card">
        <span>Total</span>
        <strong>{`$${formatMoney(shown.total)}`}</strong>
        <span className="muted">{expenseCountText(filtered.length, range.from, range.to)}</span>
      </div>
      {body}
      {achOpen && (
        <CreateAchFileDialog
          onClose={(message) => {
            setAchOpen(false);
            if (message) setNote(message);
          }}
        />
      )}
    </div>
  );
}
