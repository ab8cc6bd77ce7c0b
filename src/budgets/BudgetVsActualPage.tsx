// Budget versus actual: one budget beside the books in the profit and loss
// layout, for the whole range or by month or quarter; a budget for a
// project or tracking option compares only the lines carrying it.
import { useState } from 'react';
import { usePrefs } from '../companyData';
import { describePeriod, today } from '../format';
import { plSections } from '../ledger';
import {
  combineProfitLoss,
  CustomizationPills,
  CustomizePanel,
  datasetTotals,
  periodMeta,
  ProfitLossTable,
  profitLossCsv,
  ReportFrame,
  trackingChoices,
  useReportOptions,
  type ProfitLossData,
  type RegisterRange,
} from '../reports';
import { budgetColumns, DateField, pageColumns, useQuery } from '../ui';
import { budgetFilters, getBudget, listBudgets, scopeLabel, type BudgetRow } from './budgetData';
import { budgetRange, fiscalStartMonth, fiscalYearLabel, prorateBudget, type BudgetPeriodChoice } from './budgetModel';
import './budgets.css';

const TITLE = 'Budget vs. Actual';

export interface BudgetVsActualPageProps {
  budgetId?: number | null;
  onOpenAccount: (accountId: number, range: RegisterRange) => void;
  onEditBudget: (id: number) => void;
  onNewBudget: () => void;
}

// The given budget, else the stored one, else this fiscal year's, else the
// newest.
export function chooseBudget(budgets: readonly BudgetRow[], given: number | null | undefined, stored: number | undefined, thisYear: string): BudgetRow | null {
  return (
    budgets.find((b) => b.id === given) ??
    budgets.find((b) => b.id === stored) ??
    budgets.find((b) => b.start_month === thisYear) ??
    budgets[0] ??
    null
  );
}

const PERIOD_CHOICES: [BudgetPeriodChoice, string][] = [
  ['year', 'Whole year'],
  ['year-to-date', 'Year to date'],
  ['year-to-last-month', 'Year to last month'],
  ['custom', 'Custom'],
];

export function BudgetVsActualPage({ budgetId, onOpenAccount, onEditBudget, onNewBudget }: BudgetVsActualPageProps) {
  const { prefs } = usePrefs();
  const options = useReportOptions('bva');
  const { basis } = options;
  const custom = options.options;
  const [choice, setChoice] = useState<BudgetPeriodChoice>('year-to-date');
  const [customRange, setCustomRange] = useState<{ from: string; to: string } | null>(null);
  const lists = useQuery(() => Promise.all([listBudgets(), trackingChoices()]), []);
  const budgets = lists.data?.[0] ?? [];
  const budget = chooseBudget(budgets, budgetId, custom.budgetId, fiscalStartMonth(today(), prefs.fiscalStartMonth));
  const range = budget ? (choice === 'custom' && customRange ? customRange : budgetRange(budget.start_month, choice, today())) : null;
  const invalid = range !== null && range.from > range.to;

  const state = useQuery(
    async () => {
      if (!budget || !range || invalid) return null;
      const [full, filters] = await Promise.all([getBudget(budget.id), budgetFilters(budget)]);
      const { datasets, columns } = budgetColumns(range.from, range.to, custom, prefs.fiscalStartMonth);
      const actualSets = datasets.filter((d) => !d.budget);
      const actuals = await datasetTotals(actualSets.map((d) => ({ from: d.from, to: d.to, filters })), basis);
      const accounts = actuals[0] ?? [];
      let next = 0;
      const perDataset = datasets.map((d) =>
        plSections(d.budget ? prorateBudget(full?.lines ?? [], accounts, d.from ?? range.from, d.to) : actuals[next++], custom.showZero),
      );
      return combineProfitLoss(columns, datasets, perDataset);
    },
    [budget?.id, range?.from, range?.to, basis, JSON.stringify(custom), prefs.fiscalStartMonth],
    true,
  );

  const title = custom.title ?? TITLE;
  if (lists.status === 'ok' && !budget) {
    return (
      <div className="report-page">
        <h1 className="page-title">{title}</h1>
        <p className="empty-state">
          No budgets yet.{' '}
          <button type="button" className="link-button" onClick={onNewBudget}>
            New budget
          </button>
        </p>
      </div>
    );
  }
  const from = range?.from ?? '';
  const to = range?.to ?? '';
  const scope = budget ? scopeLabel(budget, lists.data?.[1]) : '';
  return (
    <ReportFrame
      title={title}
      invalid={invalid}
      state={budget ? state : lists.status === 'error' ? { status: 'error', error: lists.error } : { status: 'loading' }}
      meta={range ? periodMeta(from, to, basis) : ''}
      controls={
        budget && (
          <>
            <label className="field">
              <span>Budget</span>
              <select value={budget.id} onChange={(e) => options.update({ budgetId: Number(e.target.value) })}>
                {budgets.map((b) => (
                  <option key={b.id} value={b.id}>
                    {[b.name, fiscalYearLabel(b.start_month), ...(b.project_id !== null || b.option_id !== null ? [scopeLabel(b, lists.data?.[1])] : [])].join(' · ')}
                  </option>
                ))}
              </select>
            </label>
            <label className="field">
              <span>Period</span>
              <select
                value={choice}
                onChange={(e) => {
                  const next = e.target.value as BudgetPeriodChoice;
                  if (next === 'custom' && range) setCustomRange(range);
                  setChoice(next);
                }}
              >
                {PERIOD_CHOICES.map(([value, label]) => (
                  <option key={value} value={value}>
                    {label}
                  </option>
                ))}
              </select>
            </label>
            {choice === 'custom' && range && (
              <>
                <label className="field">
                  <span>From</span>
                  <DateField value={from} onChange={(e) => e.target.value && setCustomRange({ from: e.target.value, to })} />
                </label>
                <label className="field">
                  <span>To</span>
                  <DateField value={to} onChange={(e) => e.target.value && setCustomRange({ from, to: e.target.value })} />
                </label>
              </>
            )}
            <CustomizePanel report="bva" title={TITLE} state={options} />
            <button type="button" className="secondary" onClick={() => onEditBudget(budget.id)}>
              Edit budget
            </button>
          </>
        )
      }
      above={
        <>
          <CustomizationPills report="bva" state={options} />
          {budget && (budget.project_id !== null || budget.option_id !== null) && <p className="report-footnote">{`Only lines for ${scope}.`}</p>}
        </>
      }
      actions={{
        name: 'Budget vs Actual',
        title,
        period: `${budget?.name ?? ''}, ${from} to ${to}, ${basis} basis`,
        when: range ? describePeriod(from, to) : null,
        landscape: (state.data?.columns.length ?? 0) > 4,
        rows: () => (state.data ? profitLossCsv(state.data) : []),
      }}
      render={(data) =>
        data && (
          <BudgetTables
            data={data}
            onOpenAccount={(accountId, dataset) => {
              const r = data.ranges[dataset] ?? data.ranges[0];
              onOpenAccount(accountId, { from: r.from, to: r.to, basis });
            }}
          />
        )
      }
    />
  );
}

// On screen one table; in print, when the columns do not fit twelve to a
// page, the table once per page of columns (a period's columns together)
// in place of the screen's.
function BudgetTables({ data, onOpenAccount }: { data: ProfitLossData; onOpenAccount: (accountId: number, dataset: number) => void }) {
  const pages = pageColumns(data.columns);
  const table = <ProfitLossTable data={data} onOpenAccount={onOpenAccount} />;
  if (pages.length <= 1) return table;
  return (
    <>
      <div className="bva-screen">{table}</div>
      {pages.map((columns, i) => (
        <div key={i} className={i === 0 ? 'bva-print-page' : 'bva-print-page print-page-break'}>
          <ProfitLossTable data={{ ...data, columns }} onOpenAccount={onOpenAccount} />
        </div>
      ))}
    </>
  );
}
