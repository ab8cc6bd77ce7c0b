// Profit and loss: income, cost of goods sold, expenses and the other
// sections for a period, in one or many columns.
import { useEffect, useMemo, useRef } from 'react';
import { describePeriod, formatDate, today } from '../../format';
import { plSections, type ProfitLossSections } from '../../ledger';
import {
  HighlightContext,
  HighlightNote,
  mergeDatasets,
  profitLossColumns,
  StatementRow,
  StatementSection,
  StatementTable,
  statementCsvHeader,
  statementCsvRow,
  statementCsvSection,
  datasetFilter,
  useQuery,
  type Column,
  type CsvValue,
  type MergedSection,
  type TagLists,
} from '../../ui';
import type { Basis } from '../ledgerLines';
import { CustomizationPills, CustomizePanel, useReportOptions, type ReportOptions, type ReportOptionsState } from '../frame/options';
import { PeriodPicker, useReportRange } from '../frame/period';
import { csvPeriod, periodMeta, ReportFrame } from '../frame/ReportFrame';
import { datasetTotals, trackingChoices } from '../queries';
import type { ReportPageProps } from './pageProps';
import { SaveReportControl } from '../frame/customReports';

const TITLE = 'Profit & Loss';

export interface ProfitLossData {
  columns: Column[];
  ranges: { from: string | null; to: string }[];
  merged: Record<'income' | 'costOfSales' | 'expenses' | 'otherIncome' | 'otherExpenses', MergedSection>;
  income: number[];
  grossProfit: number[];
  netOperatingIncome: number[];
  netIncome: number[];
}

const SECTION_KEYS = ['income', 'costOfSales', 'expenses', 'otherIncome', 'otherExpenses'] as const;

export function combineProfitLoss(columns: Column[], ranges: ProfitLossData['ranges'], perDataset: ProfitLossSections[]): ProfitLossData {
  const merged = Object.fromEntries(SECTION_KEYS.map((key) => [key, mergeDatasets(perDataset.map((d) => d[key]))])) as ProfitLossData['merged'];
  return {
    columns,
    ranges,
    merged,
    income: perDataset.map((d) => d.income.total),
    grossProfit: perDataset.map((d) => d.grossProfit),
    netOperatingIncome: perDataset.map((d) => d.netOperatingIncome),
    netIncome: perDataset.map((d) => d.netIncome),
  };
}

export function profitLossCsv(data: ProfitLossData): CsvValue[][] {
  const { columns, merged, income } = data;
  const hasCost = merged.costOfSales.lines.length > 0;
  const hasOther = merged.otherIncome.lines.length > 0 || merged.otherExpenses.lines.length > 0;
  const rows: CsvValue[][] = [statementCsvHeader(columns)];
  rows.push(...statementCsvSection('Income', merged.income, columns, income, 'Total income'));
  if (hasCost) {
    rows.push(...statementCsvSection('Cost of goods sold', merged.costOfSales, columns, income, 'Total cost of goods sold'));
    rows.push(statementCsvRow('Gross profit', data.grossProfit, columns, income));
  }
  rows.push(...statementCsvSection('Expenses', merged.expenses, columns, income, 'Total expenses'));
  rows.push(statementCsvRow('Net operating income', data.netOperatingIncome, columns, income));
  if (hasOther) {
    if (merged.otherIncome.lines.length > 0) rows.push(...statementCsvSection('Other income', merged.otherIncome, columns, income, 'Total other income'));
    if (merged.otherExpenses.lines.length > 0) rows.push(...statementCsvSection('Other expenses', merged.otherExpenses, columns, income, 'Total other expenses'));
    rows.push(statementCsvRow('Net other income', data.netOperatingIncome.map((n, i) => data.netIncome[i] - n), columns, income));
  }
  rows.push(statementCsvRow('Net income', data.netIncome, columns, income));
  return rows;
}

// Every column's figures from one reading of the ledger lines.
export async function loadProfitLoss(from: string, to: string, custom: ReportOptions, basis: Basis, fiscalStart: number, tagLists: TagLists): Promise<ProfitLossData> {
  const { datasets, columns } = profitLossColumns(from, to, custom, fiscalStart, tagLists);
  const totals = await datasetTotals(
    datasets.map((d) => ({ from: d.from, to: d.to, filters: datasetFilter(custom, d) })),
    basis,
  );
  return combineProfitLoss(columns, datasets, totals.map((accounts) => plSections(accounts, custom.showZero)));
}

export function ProfitLossPage({ onOpenAccount, saved, embedded, highlight, onClearHighlight, onSavedReport, focus, onEndFocus }: ReportPageProps) {
  const period = useReportRange('year-to-date', { saved, paused: Boolean(embedded) || Boolean(focus) });
  const from = embedded?.from ?? focus?.from ?? period.range.from;
  const to = embedded?.to ?? (focus ? today() : period.range.to);
  const options = useReportOptions('pl', saved?.options, Boolean(embedded));
  useProjectFocus(focus ?? null, options);
  const { basis } = options;
  const custom: ReportOptions = options.options;
  const choices = useQuery(() => trackingChoices(), []);
  const tagLists = choices.data;

  const invalid = from > to;
  const state = useQuery(
    async () => (invalid ? null : loadProfitLoss(from, to, custom, basis, period.fiscalStart, tagLists ?? {})),
    [from, to, basis, JSON.stringify(custom), period.fiscalStart, tagLists],
    true,
  );

  const title = embedded?.title ?? custom.title ?? TITLE;
  const highlighted = useMemo(() => new Set(highlight?.ids ?? []), [highlight]);
  const open = (data: ProfitLossData) => (accountId: number, dataset: number) => {
    const range = data.ranges[dataset] ?? data.ranges[0];
    onOpenAccount(accountId, { from: range.from, to: range.to, basis });
  };

  return (
    <ReportFrame
      title={title}
      pin={!embedded}
      invalid={invalid}
      state={state}
      meta={periodMeta(from, to, basis)}
      controls={
        !embedded && (
          <>
            <PeriodPicker period={period} />
            <CustomizePanel report="pl" title={TITLE} state={options} tagLists={tagLists} tagNames={tagLists?.names} />
            <SaveReportControl
              choices={{ base: 'pl', period: period.preset, from, to, options: custom }}
              saved={saved}
              defaultName={TITLE}
              onSaved={(record, isNew) => onSavedReport?.(record, isNew)}
            />
          </>
        )
      }
      above={
        <>
          {!embedded && <CustomizationPills report="pl" state={options} tagLists={tagLists} tagNames={tagLists?.names} />}
          {highlight && onClearHighlight && <HighlightNote label={highlight.label} note={highlight.note ?? undefined} onClear={onClearHighlight} />}
          {focus && onEndFocus && (
            <HighlightNote
              label="project"
              note={`Showing ${tagLists?.project.find((p) => p.id === focus.project)?.name ?? 'one project'} since ${formatDate(focus.from)}.`}
              onClear={onEndFocus}
            />
          )}
        </>
      }
      actions={{
        name: 'Profit and Loss',
        title,
        period: csvPeriod(from, to, basis),
        when: describePeriod(from, to),
        landscape: (state.data?.columns.length ?? 0) > 4,
        rows: () => (state.data ? profitLossCsv(state.data) : []),
      }}
      render={(data: ProfitLossData | null) =>
        data && (
          <HighlightContext.Provider value={highlighted}>
            <ProfitLossTable data={data} onOpenAccount={open(data)} />
          </HighlightContext.Provider>
        )
      }
    />
  );
}

// Focused on one project, the page keeps its tags and columns aside, shows
// that project alone (columns by project become one total) without storing
// the change, and puts them back when the focus ends.
function useProjectFocus(focus: { project: number; from: string } | null, options: ReportOptionsState): void {
  const kept = useRef<Pick<ReportOptions, 'tags' | 'columnsBy'> | null>(null);
  useEffect(() => {
    if (focus) {
      kept.current ??= { tags: options.options.tags, columnsBy: options.options.columnsBy };
      const columnsBy = kept.current.columnsBy === 'project' ? 'total' : kept.current.columnsBy;
      options.apply({ tags: { ...kept.current.tags, project: focus.project }, columnsBy });
    } else if (kept.current) {
      options.apply(kept.current);
      kept.current = null;
    }
  }, [focus?.project, focus?.from]);
}

export function ProfitLossTable({ data, onOpenAccount }: { data: ProfitLossData; onOpenAccount: (accountId: number, dataset: number) => void }) {
  const { columns, merged, income } = data;
  const hasCost = merged.costOfSales.lines.length > 0;
  const hasOtherIncome = merged.otherIncome.lines.length > 0;
  const hasOtherExpenses = merged.otherExpenses.lines.length > 0;
  const single = columns.filter((c) => c.kind === 'amount').length === 1;
  const loss = single && data.netIncome[0] < 0;
  const common = { columns, income, onOpenAccount };
  return (
    <StatementTable
      columns={columns}
      footer={<StatementRow className="grand-total-row" label={loss ? 'Net loss' : 'Net income'} amounts={data.netIncome} columns={columns} income={income} dollars />}
    >
      <StatementSection title="Income" section={merged.income} totalLabel="Total income" emptyLabel="No income in this period" {...common} />
      {hasCost && (
        <>
          <StatementSection title="Cost of goods sold" section={merged.costOfSales} totalLabel="Total cost of goods sold" {...common} />
          <tbody>
            <StatementRow label="Gross profit" amounts={data.grossProfit} columns={columns} income={income} />
          </tbody>
        </>
      )}
      <StatementSection title="Expenses" section={merged.expenses} totalLabel="Total expenses" emptyLabel="No expenses in this period" {...common} />
      {(hasOtherIncome || hasOtherExpenses) && (
        <>
          <tbody>
            <StatementRow label="Net operating income" amounts={data.netOperatingIncome} columns={columns} income={income} />
          </tbody>
          {hasOtherIncome && <StatementSection title="Other income" section={merged.otherIncome} totalLabel="Total other income" {...common} />}
          {hasOtherExpenses && <StatementSection title="Other expenses" section={merged.otherExpenses} totalLabel="Total other expenses" {...common} />}
          <tbody>
            <StatementRow
              label="Net other income"
              amounts={data.netIncome.map((n, i) => n - data.netOperatingIncome[i])}
              columns={columns}
              income={income}
            />
          </tbody>
        </>
      )}
    </StatementTable>
  );
}
