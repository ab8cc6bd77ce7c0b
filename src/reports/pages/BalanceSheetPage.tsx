// Balance sheet: assets, liabilities and equity as of a day, with this
// fiscal year's net income and earlier years' earnings worked out from the
// income and expense accounts, and whether both sides agree.
import { useMemo } from 'react';
import { asOfText, fiscalYearStart, MONTH_NAMES } from '../../format';
import { balanceSheet, type BalanceSheet } from '../../ledger';
import {
  balanceSheetColumns,
  HighlightContext,
  HighlightNote,
  mergeDatasets,
  StatementRow,
  StatementSection,
  StatementTable,
  statementCsvHeader,
  statementCsvRow,
  statementCsvSection,
  useQuery,
  type Column,
  type CsvValue,
  type MergedSection,
  type StatementGroup,
} from '../../ui';
import { CustomizationPills, CustomizePanel, useReportOptions, type ReportOptions } from '../frame/options';
import type { Basis } from '../ledgerLines';
import { AsOfPicker, useAsOfDate } from '../frame/period';
import { asOfMeta, csvAsOf, ReportFrame } from '../frame/ReportFrame';
import { datasetTotals } from '../queries';
import type { ReportPageProps } from './pageProps';
import { SaveReportControl } from '../frame/customReports';

const TITLE = 'Balance Sheet';

const ASSET_GROUPS: StatementGroup[] = [
  { id: 'bank', title: 'Bank accounts', total: 'Total bank accounts' },
  { id: 'receivable', title: 'Accounts receivable', total: 'Total accounts receivable' },
  { id: 'other_current', title: 'Other current assets', total: 'Total other current assets' },
  { summary: 'Total current assets', of: ['bank', 'receivable', 'other_current'] },
  { id: 'fixed', title: 'Fixed assets', total: 'Total fixed assets' },
];

const LIABILITY_GROUPS: StatementGroup[] = [
  { id: 'payable', title: 'Accounts payable', total: 'Total accounts payable' },
  { id: 'credit_card', title: 'Credit cards', total: 'Total credit cards' },
  { id: 'line_of_credit', title: 'Lines of credit', total: 'Total lines of credit' },
  { id: 'other_current', title: 'Other current liabilities', total: 'Total other current liabilities' },
  { summary: 'Total current liabilities', of: ['payable', 'credit_card', 'line_of_credit', 'other_current'] },
  { id: 'long_term', title: 'Long-term liabilities', total: 'Total long-term liabilities' },
];

export interface BalanceSheetData {
  columns: Column[];
  dates: string[];
  assets: MergedSection;
  liabilities: MergedSection;
  equity: MergedSection;
  totalLiabilitiesAndEquity: number[];
  balanced: boolean;
}

export function combineBalanceSheets(columns: Column[], dates: string[], sheets: BalanceSheet[]): BalanceSheetData {
  return {
    columns,
    dates,
    assets: mergeDatasets(sheets.map((s) => s.assets)),
    liabilities: mergeDatasets(sheets.map((s) => s.liabilities)),
    equity: mergeDatasets(sheets.map((s) => s.equity)),
    totalLiabilitiesAndEquity: sheets.map((s) => s.totalLiabilitiesAndEquity),
    balanced: sheets.every((s) => s.balanced),
  };
}

export function balanceSheetCsv(data: BalanceSheetData): CsvValue[][] {
  const { columns } = data;
  return [
    statementCsvHeader(columns),
    ...statementCsvSection('Assets', data.assets, columns, undefined, 'Total assets'),
    ...statementCsvSection('Liabilities', data.liabilities, columns, undefined, 'Total liabilities'),
    ...statementCsvSection('Equity', data.equity, columns, undefined, 'Total equity'),
    statementCsvRow('Total liabilities and equity', data.totalLiabilitiesAndEquity, columns),
  ];
}

// Balances as of each column's date and each date's fiscal year so far,
// from one reading of the ledger lines.
export async function loadBalanceSheet(asOf: string, custom: ReportOptions, basis: Basis, fiscalStart: number): Promise<BalanceSheetData> {
  const { datasets, columns } = balanceSheetColumns(asOf, custom, fiscalStart);
  const dates = datasets.map((d) => d.to);
  const totals = await datasetTotals(
    [...dates.map((to) => ({ from: null, to })), ...dates.map((to) => ({ from: fiscalYearStart(to, fiscalStart), to }))],
    basis,
  );
  const sheets = dates.map((_, i) => balanceSheet(totals[i], totals[dates.length + i], custom.showZero));
  return combineBalanceSheets(columns, dates, sheets);
}

export function BalanceSheetPage({ onOpenAccount, saved, embedded, highlight, onClearHighlight, onSavedReport }: ReportPageProps) {
  const asOf = useAsOfDate({ embeddedTo: embedded?.to, saved });
  const options = useReportOptions('bs', saved?.options, Boolean(embedded));
  const { basis } = options;
  const custom = options.options;
  const fiscalStart = asOf.fiscalStart;

  const state = useQuery(() => loadBalanceSheet(asOf.asOf, custom, basis, fiscalStart), [asOf.asOf, basis, JSON.stringify(custom), fiscalStart], true);

  const title = embedded?.title ?? custom.title ?? TITLE;
  const highlighted = useMemo(() => new Set(highlight?.ids ?? []), [highlight]);
  const open = (data: BalanceSheetData) => (accountId: number, dataset: number) =>
    onOpenAccount(accountId, { to: data.dates[dataset] ?? data.dates[0], basis });

  return (
    <ReportFrame
      title={title}
      pin={!embedded}
      state={state}
      meta={asOfMeta(asOf.asOf, basis)}
      controls={
        !embedded && (
          <>
            <AsOfPicker asOf={asOf} />
            <CustomizePanel report="bs" title={TITLE} state={options} />
            <SaveReportControl
              choices={{ base: 'bs', period: asOf.preset, from: asOf.asOf, to: asOf.asOf, options: custom }}
              saved={saved}
              defaultName={TITLE}
              onSaved={(record, isNew) => onSavedReport?.(record, isNew)}
            />
          </>
        )
      }
      above={
        <>
          {!embedded && <CustomizationPills report="bs" state={options} />}
          {highlight && onClearHighlight && <HighlightNote label={highlight.label} onClear={onClearHighlight} />}
        </>
      }
      actions={{
        name: 'Balance Sheet',
        title,
        period: csvAsOf(asOf.asOf, basis),
        when: asOfText(asOf.asOf),
        landscape: (state.data?.columns.length ?? 0) > 4,
        rows: () => (state.data ? balanceSheetCsv(state.data) : []),
      }}
      render={(data) => (
        <HighlightContext.Provider value={highlighted}>
          <BalanceSheetTable data={data} onOpenAccount={open(data)} />
          {fiscalStart !== 1 && (
            <p className="report-footnote">{`Fiscal year starts ${MONTH_NAMES[fiscalStart - 1]} 1: net income is this fiscal year's; earlier years are in retained earnings.`}</p>
          )}
        </HighlightContext.Provider>
      )}
    />
  );
}

function BalanceSheetTable({ data, onOpenAccount }: { data: BalanceSheetData; onOpenAccount: (accountId: number, dataset: number) => void }) {
  const { columns } = data;
  const badge = data.balanced ? (
    <span className="badge badge-good">Balanced</span>
  ) : (
    <span className="badge badge-bad" role="alert">
      Does not balance
    </span>
  );
  return (
    <StatementTable
      columns={columns}
      footer={<StatementRow className="grand-total-row" label="Total liabilities and equity" amounts={data.totalLiabilitiesAndEquity} columns={columns} badge={badge} dollars />}
    >
      <StatementSection title="Assets" section={data.assets} columns={columns} totalLabel="Total assets" groups={ASSET_GROUPS} onOpenAccount={onOpenAccount} dollars />
      <StatementSection title="Liabilities" section={data.liabilities} columns={columns} totalLabel="Total liabilities" groups={LIABILITY_GROUPS} onOpenAccount={onOpenAccount} />
      <StatementSection title="Equity" section={data.equity} columns={columns} totalLabel="Total equity" onOpenAccount={onOpenAccount} />
    </StatementTable>
  );
}
