// Transactions: the lines of the accounts the user picks over a period,
// narrowed to some payees, grouped by payee, account or month, as totals per
// group or with every line. Busy accounts hold hundreds of thousands of
// lines, so the screen draws only the rows near the view; export and print
// take every line.
import { Fragment, useMemo, useState } from 'react';
import { describePeriod, formatDate, formatMoney, formatDollars } from '../../format';
import { kindLabel, loadAccounts, roleLabel } from '../../ledger';
import { centsForCsv, useAccountLabel, useQuery, type CsvValue } from '../../ui';
import { CustomizationPills, CustomizePanel, useReportOptions } from '../frame/options';
import { PeriodPicker, useReportRange } from '../frame/period';
import { PickMany, type PickOption } from '../frame/PickMany';
import { csvPeriod, periodMeta, ReportFrame } from '../frame/ReportFrame';
import { SaveReportControl } from '../frame/customReports';
import { SortHeader, sortRows, useSort } from '../frame/sort';
import { SkippedRows, useWindowedRows } from '../frame/windowedRows';
import { linesForAccounts, payeesWithTransactions } from '../queries';
import {
  groupTransactions,
  MIXED_SIGNS_NOTE,
  totalsFootnote,
  TRANSACTION_COLUMNS,
  TRANSACTION_GROUPS,
  transactionsTitle,
  type GroupedTransactions,
  type ShownLine,
  type TransactionColumn,
  type TransactionGroup,
  type TransactionGroupBy,
} from '../transactionsModel';
import type { ReportPageProps } from './pageProps';

export interface TransactionChoices {
  accountIds: number[];
  payeeIds: number[];
  groupBy: TransactionGroupBy;
  detail: boolean;
}

const DEFAULT_CHOICES: TransactionChoices = { accountIds: [], payeeIds: [], groupBy: 'none', detail: false };

function startingChoices(saved?: Record<string, unknown>): TransactionChoices {
  const s = (saved ?? {}) as Partial<TransactionChoices>;
  const ids = (v: unknown) => (Array.isArray(v) ? v.filter((x): x is number => typeof x === 'number') : []);
  return {
    accountIds: ids(s.accountIds),
    payeeIds: ids(s.payeeIds),
    groupBy: TRANSACTION_GROUPS.some((g) => g.id === s.groupBy) ? (s.groupBy as TransactionGroupBy) : DEFAULT_CHOICES.groupBy,
    detail: typeof s.detail === 'boolean' ? s.detail : DEFAULT_CHOICES.detail,
  };
}

const groupHeading = (groupBy: TransactionGroupBy) => TRANSACTION_GROUPS.find((g) => g.id === groupBy)?.label ?? '';

// The detail columns the page shows: the grouping's own column is left out.
export function detailColumns(groupBy: TransactionGroupBy, hidden: readonly string[] = []): (typeof TRANSACTION_COLUMNS)[number][] {
  return TRANSACTION_COLUMNS.filter((c) => c.id !== groupBy && !hidden.includes(c.id));
}

function cellText(line: ShownLine, column: TransactionColumn): string {
  switch (column) {
    case 'date':
      return formatDate(line.date);
    case 'type':
      return kindLabel(line.kind);
    case 'reference':
      return line.reference ?? '';
    case 'payee':
      return line.payee ?? '';
    case 'account':
      return line.account;
    case 'memo':
      return line.memo ?? '';
  }
}

const csvCell = (line: ShownLine, column: TransactionColumn) => (column === 'date' ? line.date : cellText(line, column));

export function transactionsCsv(data: GroupedTransactions, groupBy: TransactionGroupBy, detail: boolean, hidden: readonly string[], hideTotals: boolean): CsvValue[][] {
  const grouped = groupBy !== 'none';
  const heading = groupHeading(groupBy);
  if (grouped && !detail) {
    const count = !hidden.includes('count');
    const rows: CsvValue[][] = [[heading, ...(count ? ['Transactions'] : []), 'Amount']];
    for (const g of data.groups) rows.push([g.label, ...(count ? [g.count] : []), centsForCsv(g.amount)]);
    rows.push(['Total', ...(count ? [data.count] : []), centsForCsv(data.total)]);
    return rows;
  }
  const columns = detailColumns(groupBy, hidden);
  const lead = grouped ? 1 : 0;
  const rows: CsvValue[][] = [[...(grouped ? [heading] : []), ...columns.map((c) => c.label), 'Amount']];
  const padded = (label: string, amount: number): CsvValue[] => [label, ...Array<CsvValue>(columns.length + lead - 1).fill(''), centsForCsv(amount)];
  for (const g of data.groups) {
    for (const line of g.lines) rows.push([...(grouped ? [g.label] : []), ...columns.map((c) => csvCell(line, c.id)), centsForCsv(line.shown)]);
    if (grouped && !hideTotals) rows.push(padded(`Total for ${g.label}`, g.amount));
  }
  rows.push(padded('Total', data.total));
  return rows;
}

export function TransactionsPage({ onOpenTransaction, saved, embedded, onSavedReport }: ReportPageProps) {
  const period = useReportRange('year-to-date', { saved, paused: Boolean(embedded) });
  const from = embedded?.from ?? period.range.from;
  const to = embedded?.to ?? period.range.to;
  const options = useReportOptions('tx', saved?.options, Boolean(embedded));
  const { basis } = options;
  const hidden = options.options.hideColumns ?? [];
  const hideTotals = Boolean(options.options.hideTotals);
  const [choices, setChoices] = useState<TransactionChoices>(() => startingChoices(saved?.transactions));
  const change = (changes: Partial<TransactionChoices>) => setChoices((current) => ({ ...current, ...changes }));
  const { accountIds, payeeIds, groupBy } = choices;
  const grouped = groupBy !== 'none';
  const detail = !grouped || choices.detail;
  const label = useAccountLabel();

  const lists = useQuery(async () => {
    const [accounts, payees] = await Promise.all([loadAccounts(), payeesWithTransactions()]);
    return {
      accounts: accounts.map((a): PickOption => ({ id: a.id, name: `${label(a)}${a.is_active ? '' : ' (inactive)'}` })),
      accountNames: new Map(accounts.map((a) => [a.id, a.name])),
      payees: payees.map((p): PickOption => ({ id: p.id, name: `${p.name}${p.is_active ? '' : ' (inactive)'}`, hint: roleLabel(p) })),
      payeeNames: new Map(payees.map((p) => [p.id, p.name])),
    };
  }, []);

  const invalid = from > to;
  const state = useQuery(
    async () => (invalid || accountIds.length === 0 ? null : linesForAccounts(from, to, basis, accountIds)),
    [from, to, basis, accountIds.join(','), invalid],
    true,
  );
  const data = useMemo(() => (state.data ? groupTransactions(state.data, groupBy, payeeIds) : null), [state.data, groupBy, payeeIds.join(',')]);

  const accountNames = accountIds.map((id) => lists.data?.accountNames.get(id) ?? `Account #${id}`);
  const payeeNames = payeeIds.map((id) => lists.data?.payeeNames.get(id) ?? `Payee #${id}`);
  const defaultTitle = transactionsTitle(accountNames, groupBy);
  const title = embedded?.title ?? options.options.title ?? defaultTitle;
  const customizeColumns = detail ? detailColumns(groupBy) : [{ id: 'count', label: 'Transactions' }];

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
            <PickMany label="Accounts" allLabel="Choose accounts" noun="accounts" options={lists.data?.accounts ?? []} value={accountIds} onChange={(ids) => change({ accountIds: ids })} />
            <PickMany label="Payees" allLabel="All payees" noun="payees" options={lists.data?.payees ?? []} value={payeeIds} onChange={(ids) => change({ payeeIds: ids })} />
            <label className="field">
              <span>Group by</span>
              <select value={groupBy} onChange={(e) => change({ groupBy: e.target.value as TransactionGroupBy })}>
                {TRANSACTION_GROUPS.map((g) => (
                  <option key={g.id} value={g.id}>
                    {g.label}
                  </option>
                ))}
              </select>
            </label>
            {grouped && (
              <label className="check">
                <input type="checkbox" checked={choices.detail} onChange={(e) => change({ detail: e.target.checked })} /> Show each transaction
              </label>
            )}
            <CustomizePanel report="tx" title={defaultTitle} state={options} columns={customizeColumns} />
            {accountIds.length > 0 && (
              <SaveReportControl
                choices={{ base: 'tx', period: period.preset, from, to, options: options.options, transactions: { ...choices } }}
                saved={saved}
                defaultName={defaultTitle}
                onSaved={(record, isNew) => onSavedReport?.(record, isNew)}
              />
            )}
          </>
        )
      }
      above={!embedded && <CustomizationPills report="tx" state={options} />}
      actions={
        accountIds.length > 0
          ? {
              name: title,
              title,
              period: csvPeriod(from, to, basis),
              when: describePeriod(from, to),
              landscape: detail,
              rows: () => (data ? transactionsCsv(data, groupBy, detail, hidden, hideTotals) : []),
            }
          : undefined
      }
      render={() => {
        if (accountIds.length === 0) return <p className="empty-state">Choose the accounts to report on.</p>;
        if (!data || data.groups.length === 0) return <p className="empty-state">No transactions in this period.</p>;
        return (
          <>
            {detail ? (
              <DetailTable data={data} groupBy={groupBy} hidden={hidden} hideTotals={hideTotals} onOpenTransaction={onOpenTransaction} />
            ) : (
              <TotalsTable data={data} heading={groupHeading(groupBy)} showCount={!hidden.includes('count')} />
            )}
            {!detail && <p className="report-footnote">{totalsFootnote(accountNames, payeeNames)}</p>}
            {data.mixedSigns && <p className="report-footnote">{MIXED_SIGNS_NOTE}</p>}
          </>
        );
      }}
    />
  );
}

function TotalsTable({ data, heading, showCount }: { data: GroupedTransactions; heading: string; showCount: boolean }) {
  const sort = useSort(data.groups, (g, column) => (column === 'label' ? g.label : column === 'count' ? g.count : g.amount));
  return (
    <div className="card">
      <table className="report-table transactions-totals">
        <thead>
          <tr>
            <SortHeader column="label" label={heading} sort={sort} />
            {showCount && <SortHeader column="count" label="Transactions" sort={sort} numeric />}
            <SortHeader column="amount" label="Amount" sort={sort} numeric />
          </tr>
        </thead>
        <tbody>
          {sort.rows.map((g) => (
            <tr key={g.key}>
              <td>{g.label}</td>
              {showCount && <td className="amount-cell">{g.count}</td>}
              <td className="amount-cell">{formatMoney(g.amount)}</td>
            </tr>
          ))}
        </tbody>
        <tfoot>
          <tr className="grand-total-row">
            <td>Total</td>
            {showCount && <td className="amount-cell">{data.count}</td>}
            <td className="amount-cell">{formatDollars(data.total)}</td>
          </tr>
        </tfoot>
      </table>
    </div>
  );
}

type FlatRow = { type: 'head'; group: TransactionGroup } | { type: 'line'; line: ShownLine; n: number } | { type: 'total'; group: TransactionGroup };

function DetailTable({
  data,
  groupBy,
  hidden,
  hideTotals,
  onOpenTransaction,
}: {
  data: GroupedTransactions;
  groupBy: TransactionGroupBy;
  hidden: readonly string[];
  hideTotals: boolean;
  onOpenTransaction: (id: number) => void;
}) {
  const grouped = groupBy !== 'none';
  const columns = detailColumns(groupBy, hidden);
  // Sorting orders the lines inside each group; by amount it orders the
  // groups too.
  const sort = useSort(data.groups, (g, column) => (column === 'amount' ? g.amount : null));
  const rows = useMemo(() => {
    const flat: FlatRow[] = [];
    let n = 0;
    for (const group of sort.rows) {
      if (grouped) flat.push({ type: 'head', group });
      const lines = sort.column ? sortRows(group.lines, lineSortValue, sort.column, sort.descending) : group.lines;
      for (const line of lines) flat.push({ type: 'line', line, n: n++ });
      if (grouped && !hideTotals) flat.push({ type: 'total', group });
    }
    return flat;
  }, [sort.rows, sort.column, sort.descending, grouped, hideTotals]);
  const { anchor, first, last } = useWindowedRows(rows.length);
    const span = columns.length;

  return (
    <div className="card">
      <table className="report-table transactions-detail" ref={anchor}>
        <thead>
          <tr>
            {columns.map((c) => (
              <SortHeader key={c.id} column={c.id} label={c.label} sort={sort} />
            ))}
            <SortHeader column="amount" label="Amount" sort={sort} numeric />
          </tr>
        </thead>
        <tbody>
          <SkippedRows count={first} />
          {rows.slice(first, last).map((row) => {
            if (row.type === 'head') {
              return (
                <tr key={`h${row.group.key}`} className="account-head">
                  <td colSpan={span + 1}>{row.group.label}</td>
                </tr>
              );
            }
            if (row.type === 'total') {
              return (
                <tr key={`t${row.group.key}`} className="total-row">
                  <td colSpan={span}>{`Total for ${row.group.label}`}</td>
                  <td className="amount-cell">{formatMoney(row.group.amount)}</td>
                </tr>
              );
            }
            const { line } = row;
            return (
              <tr key={`${line.row_key}-${row.n}`} className="clickable" onClick={() => onOpenTransaction(line.transaction_id)}>
                {columns.map((c) => (
                  <Fragment key={c.id}>
                    <td>{cellText(line, c.id)}</td>
                  </Fragment>
                ))}
                <td className="amount-cell">{formatMoney(line.shown)}</td>
              </tr>
            );
          })}
          <SkippedRows count={rows.length - last} />
        </tbody>
        <tfoot>
          <tr className="grand-total-row">
            <td colSpan={span}>Total</td>
            <td className="amount-cell">{formatDollars(data.total)}</td>
          </tr>
        </tfoot>
      </table>
    </div>
  );
}

const lineSortValue = (line: ShownLine, column: string) =>
  column === 'amount' ? line.shown : column === 'date' ? line.date : cellText(line, column as TransactionColumn);
