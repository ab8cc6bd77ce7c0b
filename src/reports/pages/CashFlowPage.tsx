// Statement of cash flows: the change in the bank accounts over a period,
// explained from net income and the change of every other balance-sheet
// account. Always from the accrual books.
import { addDays, describePeriod } from '../../format';
import { selectRows } from '../../db';
import { cashFlowStatement, type CashFlowStatement } from '../../ledger';
import {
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
} from '../../ui';
import { PeriodPicker, useReportRange } from '../frame/period';
import { csvPeriod, periodMeta, ReportFrame } from '../frame/ReportFrame';
import { datasetTotals } from '../queries';
import type { ReportPageProps } from './pageProps';

const TITLE = 'Statement of Cash Flows';
const COLUMNS: Column[] = [{ kind: 'amount', key: 'cur', label: 'Amount', data: 0 }];
const SECTIONS = [
  ['operating', 'Operating activities', 'Net cash from operating activities'],
  ['investing', 'Investing activities', 'Net cash from investing activities'],
  ['financing', 'Financing activities', 'Net cash from financing activities'],
] as const;

export function cashFlowCsv(statement: CashFlowStatement): CsvValue[][] {
  return [
    statementCsvHeader(COLUMNS),
    ...SECTIONS.flatMap(([key, title, total]) => statementCsvSection(title, mergeDatasets([statement[key]]), COLUMNS, undefined, total)),
    statementCsvRow('Net change in cash', [statement.netChange], COLUMNS),
    statementCsvRow('Cash at beginning of period', [statement.beginningCash], COLUMNS),
    statementCsvRow('Cash at end of period', [statement.endingCash], COLUMNS),
  ];
}

async function loadCashFlow(from: string, to: string): Promise<CashFlowStatement> {
  const [[period, before], taxAccounts] = await Promise.all([
    datasetTotals([{ from, to }, { from: null, to: addDays(from, -1) }], 'accrual'),
    selectRows<{ account_id: number }>('SELECT DISTINCT account_id FROM tax_rates'),
  ]);
  const beginningCash = before.filter((a) => a.type === 'asset' && a.subtype === 'bank').reduce((sum, a) => sum + a.balance, 0);
  return cashFlowStatement(period, new Set(taxAccounts.map((t) => t.account_id)), beginningCash);
}

export function CashFlowPage({ onOpenAccount, embedded }: ReportPageProps) {
  const period = useReportRange('year-to-date', { paused: Boolean(embedded) });
  const from = embedded?.from ?? period.range.from;
  const to = embedded?.to ?? period.range.to;
  const invalid = from > to;
  const state = useQuery(() => (invalid ? Promise.resolve(null) : loadCashFlow(from, to)), [from, to, invalid], true);
  const title = embedded?.title ?? TITLE;
  const open = (accountId: number) => onOpenAccount(accountId, { from, to, basis: 'accrual' });
  return (
    <ReportFrame
      title={title}
      pin={!embedded}
      invalid={invalid}
      state={state}
      meta={periodMeta(from, to)}
      controls={!embedded && <PeriodPicker period={period} />}
      actions={{
        name: TITLE,
        title,
        period: csvPeriod(from, to),
        when: describePeriod(from, to),
        rows: () => (state.data ? cashFlowCsv(state.data) : []),
      }}
      render={(statement) =>
        statement && (
          <StatementTable
            columns={COLUMNS}
            footer={
              <>
                <StatementRow label="Net change in cash" amounts={[statement.netChange]} columns={COLUMNS} />
                <StatementRow label="Cash at beginning of period" amounts={[statement.beginningCash]} columns={COLUMNS} />
                <StatementRow className="grand-total-row" label="Cash at end of period" amounts={[statement.endingCash]} columns={COLUMNS} dollars />
              </>
            }
          >
            {SECTIONS.map(([key, sectionTitle, total]) => (
              <StatementSection
                key={key}
                title={sectionTitle}
                section={mergeDatasets([statement[key]])}
                columns={COLUMNS}
                totalLabel={total}
                emptyLabel="None in this period"
                onOpenAccount={open}
              />
            ))}
          </StatementTable>
        )
      }
    />
  );
}
