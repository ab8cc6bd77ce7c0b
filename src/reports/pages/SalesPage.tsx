// Sales: every income account's sales for a period (other income aside, so
// the total matches total income on the profit and loss), grouped by
// product, category, customer or month, with estimated costs where products
// carry them; or every sale line by line.
import { useMemo, useState } from 'react';
import { describePeriod, formatDate, formatDollars, formatMoney } from '../../format';
import { selectRows } from '../../db';
import { centsForCsv, useQuery, type CsvValue } from '../../ui';
import { CustomizationPills, CustomizePanel, useReportOptions } from '../frame/options';
import { PeriodPicker, useReportRange } from '../frame/period';
import { PickMany, type PickOption } from '../frame/PickMany';
import { csvPeriod, periodMeta, ReportFrame } from '../frame/ReportFrame';
import { SaveReportControl } from '../frame/customReports';
import { SortHeaderRow, useSort } from '../frame/sort';
import { SkippedRows, useWindowedRows } from '../frame/windowedRows';
import { salesLines, type SalesLine } from '../queries';
import { accountTotals } from '../reportData';
import {
  costFootnote,
  quantityText,
  rowProfit,
  SALES_GROUPS,
  salesTitle,
  shareText,
  summarizeSales,
  type SalesGroupBy,
  type SalesRow,
  type SalesSummary,
} from '../salesModel';
import type { ReportPageProps } from './pageProps';

export interface SalesChoices {
  groupBy: SalesGroupBy;
  productId: number | null;
  customerIds: number[];
  detail: boolean;
}

export interface SalesPageProps extends ReportPageProps {
  productId?: number | null;
}

function startingChoices(saved: Record<string, unknown> | undefined, productId: number | null | undefined): SalesChoices {
  const s = (saved ?? {}) as Partial<SalesChoices>;
  const product = productId ?? (typeof s.productId === 'number' ? s.productId : null);
  return {
    groupBy: SALES_GROUPS.some((g) => g.id === s.groupBy) ? (s.groupBy as SalesGroupBy) : 'product',
    productId: product,
    customerIds: Array.isArray(s.customerIds) ? s.customerIds.filter((x): x is number => typeof x === 'number') : [],
    detail: productId != null ? true : Boolean(s.detail),
  };
}

// The columns of the totals view, as Customize lists them; hiding the
// estimated profit hides the estimated cost and the margin with it.
export const SALES_COLUMNS = [
  { id: 'quantity', label: 'Quantity' },
  { id: 'averagePrice', label: 'Average price' },
  { id: 'amount', label: 'Amount' },
  { id: 'share', label: '% of sales' },
  { id: 'profit', label: 'Estimated profit' },
] as const;

interface TotalsColumn {
  id: string;
  label: string;
  cell: (row: SalesRow) => number | string | null;
  text: (row: SalesRow) => string;
  csv: (row: SalesRow) => CsvValue;
  total: (s: SalesSummary) => string;
  csvTotal: (s: SalesSummary) => CsvValue;
}

const money = (cents: number | null) => (cents === null ? '' : formatMoney(cents));
const csvMoney = (cents: number | null): CsvValue => (cents === null ? '' : centsForCsv(cents));

export function totalsColumns(summary: SalesSummary, byQuantity: boolean, hidden: readonly string[]): TotalsColumn[] {
  const show = (id: string) => !hidden.includes(id);
  const allQuantities = summary.rows.every((r) => r.quantity !== null);
  const totalQuantity = allQuantities ? Math.round(summary.rows.reduce((s, r) => s + (r.quantity ?? 0), 0) * 100) / 100 : null;
  const margin = (profit: number | null, amount: number) => (profit === null || amount === 0 ? '' : `${((profit / amount) * 100).toFixed(1)}%`);
  const columns: TotalsColumn[] = [];
  if (byQuantity && show('quantity')) {
    columns.push({ id: 'quantity', label: 'Quantity', cell: (r) => r.quantity, text: (r) => quantityText(r.quantity), csv: (r) => r.quantity ?? '', total: () => quantityText(totalQuantity), csvTotal: () => totalQuantity ?? '' });
  }
  if (byQuantity && show('averagePrice')) {
    columns.push({ id: 'averagePrice', label: 'Average price', cell: (r) => r.averagePrice, text: (r) => money(r.averagePrice), csv: (r) => csvMoney(r.averagePrice), total: () => '', csvTotal: () => '' });
  }
  if (show('amount')) {
    columns.push({ id: 'amount', label: 'Amount', cell: (r) => r.amount, text: (r) => formatMoney(r.amount), csv: (r) => centsForCsv(r.amount), total: (s) => formatDollars(s.total), csvTotal: (s) => centsForCsv(s.total) });
  }
  if (show('share')) {
    columns.push({ id: 'share', label: '% of sales', cell: (r) => r.amount, text: (r) => shareText(r.amount, summary.total), csv: (r) => shareText(r.amount, summary.total), total: () => '100.0%', csvTotal: () => '100.0%' });
  }
  if (summary.costedSales !== 0 && show('profit')) {
    const profit = summary.costedSales - summary.cost;
    columns.push(
      { id: 'cost', label: 'Est. cost', cell: (r) => r.cost, text: (r) => money(r.cost), csv: (r) => csvMoney(r.cost), total: (s) => formatMoney(s.cost), csvTotal: (s) => centsForCsv(s.cost) },
      { id: 'profit', label: 'Est. profit', cell: rowProfit, text: (r) => money(rowProfit(r)), csv: (r) => csvMoney(rowProfit(r)), total: () => formatMoney(profit), csvTotal: () => centsForCsv(profit) },
      {
        id: 'margin',
        label: 'Margin',
        cell: (r) => { const p = rowProfit(r); return p === null || r.amount === 0 ? null : p / r.amount; },
        text: (r) => margin(rowProfit(r), r.amount),
        csv: (r) => margin(rowProfit(r), r.amount),
        total: () => margin(profit, summary.costedSales),
        csvTotal: () => margin(profit, summary.costedSales),
      },
    );
  }
  return columns;
}

const DETAIL_COLUMNS = (groupBy: SalesGroupBy, hidden: readonly string[]) =>
  [
    { id: 'date', label: 'Date', text: (l: SalesLine) => formatDate(l.date), csv: (l: SalesLine): CsvValue => l.date },
    groupBy === 'customer'
      ? { id: 'party', label: 'Product or service', text: (l: SalesLine) => l.product ?? l.account, csv: (l: SalesLine): CsvValue => l.product ?? l.account }
      : { id: 'party', label: 'Customer', text: (l: SalesLine) => l.customer ?? '', csv: (l: SalesLine): CsvValue => l.customer ?? '' },
    { id: 'number', label: 'Num', text: (l: SalesLine) => l.reference ?? '', csv: (l: SalesLine): CsvValue => l.reference ?? '' },
    { id: 'description', label: 'Description', text: (l: SalesLine) => l.description ?? '', csv: (l: SalesLine): CsvValue => l.description ?? '' },
    { id: 'quantity', label: 'Quantity', text: (l: SalesLine) => quantityText(l.quantity === null ? null : Math.round(l.quantity * 100) / 100), csv: (l: SalesLine): CsvValue => l.quantity ?? '' },
    { id: 'averagePrice', label: 'Rate', text: (l: SalesLine) => money(l.rate), csv: (l: SalesLine): CsvValue => csvMoney(l.rate) },
    { id: 'amount', label: 'Amount', text: (l: SalesLine) => formatMoney(l.amount), csv: (l: SalesLine): CsvValue => centsForCsv(l.amount) },
  ].filter((c) => !hidden.includes(c.id) || c.id === 'amount');

export function salesCsv(summary: SalesSummary, groupBy: SalesGroupBy, detail: boolean, byQuantity: boolean, hidden: readonly string[], hideTotals: boolean): CsvValue[][] {
  const heading = SALES_GROUPS.find((g) => g.id === groupBy)?.label ?? '';
  if (!detail) {
    const columns = totalsColumns(summary, byQuantity, hidden);
    return [
      [heading, ...columns.map((c) => c.label)],
      ...summary.rows.map((r) => [r.label, ...columns.map((c) => c.csv(r))]),
      ['Total', ...columns.map((c) => c.csvTotal(summary))],
    ];
  }
  const columns = DETAIL_COLUMNS(groupBy, hidden);
  const padded = (label: string, amount: number): CsvValue[] => [label, ...Array<CsvValue>(columns.length - 1).fill(''), centsForCsv(amount)];
  const rows: CsvValue[][] = [[heading, ...columns.map((c) => c.label)]];
  for (const r of summary.rows) {
    for (const line of r.details) rows.push([r.label, ...columns.map((c) => c.csv(line))]);
    if (!hideTotals) rows.push(padded(`Total for ${r.label}`, r.amount));
  }
  rows.push(padded('Total', summary.total));
  return rows;
}

interface SalesData {
  summary: SalesSummary;
  operatingExpenses: number;
}

export function SalesPage({ onOpenTransaction, saved, embedded, onSavedReport, productId }: SalesPageProps) {
  const period = useReportRange('year-to-date', { saved, paused: Boolean(embedded) });
  const from = embedded?.from ?? period.range.from;
  const to = embedded?.to ?? period.range.to;
  const options = useReportOptions('sales', saved?.options, Boolean(embedded));
  const { basis } = options;
  const hidden = options.options.hideColumns ?? [];
  const hideTotals = Boolean(options.options.hideTotals);
  const showZero = options.options.showZero;
  const [choices, setChoices] = useState<SalesChoices>(() => startingChoices(saved?.sales, productId));
  const change = (changes: Partial<SalesChoices>) => setChoices((current) => ({ ...current, ...changes }));
  const { groupBy, customerIds, detail } = choices;
  const chosenProduct = choices.productId;

  const lists = useQuery(async () => {
    const [products, customers] = await Promise.all([
      selectRows<{ id: number; name: string; is_active: number }>('SELECT id, name, is_active FROM products ORDER BY name COLLATE NOCASE'),
      selectRows<{ id: number; name: string; is_active: number }>('SELECT id, name, is_active FROM payees WHERE is_customer = 1 ORDER BY name COLLATE NOCASE'),
    ]);
    return {
      products,
      customers: customers.map((c): PickOption => ({ id: c.id, name: `${c.name}${c.is_active ? '' : ' (inactive)'}` })),
      customerNames: new Map(customers.map((c) => [c.id, c.name])),
    };
  }, []);

  const invalid = from > to;
  const state = useQuery(
    async (): Promise<SalesData | null> => {
      if (invalid) return null;
      const [lines, balances] = await Promise.all([salesLines(from, to, basis), accountTotals(to, from, basis)]);
      const otherIncome = new Set(balances.filter((a) => a.detail === 'other_income').map((a) => a.id));
      const customers = new Set(customerIds);
      const kept = lines.filter(
        (l) => !otherIncome.has(l.account_id) && (chosenProduct === null || l.product_id === chosenProduct) && (customers.size === 0 || (l.customer_id !== null && customers.has(l.customer_id))),
      );
      const products = lists.data?.products ?? [];
      const seeds =
        groupBy === 'product' && showZero
          ? products.filter((p) => (chosenProduct === null ? p.is_active === 1 : p.id === chosenProduct)).map((p) => ({ key: `p${p.id}`, label: p.name }))
          : [];
      const operatingExpenses = balances
        .filter((a) => a.type === 'expense' && a.cost_of_sales !== 1 && a.detail !== 'other_expense')
        .reduce((sum, a) => sum + a.balance, 0);
      return { summary: summarizeSales(kept, groupBy, seeds), operatingExpenses };
    },
    [from, to, basis, invalid, groupBy, chosenProduct, customerIds.join(','), showZero, lists.data],
    true,
  );

  const productName = chosenProduct === null ? null : (lists.data?.products.find((p) => p.id === chosenProduct)?.name ?? `Product #${chosenProduct}`);
  const customerNames = customerIds.map((id) => lists.data?.customerNames.get(id) ?? `Customer #${id}`);
  const defaultTitle = salesTitle(groupBy, productName, customerNames);
  const title = embedded?.title ?? options.options.title ?? defaultTitle;
  const byQuantity = groupBy === 'product' || groupBy === 'category' || chosenProduct !== null;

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
            <label className="field">
              <span>Group by</span>
              <select value={groupBy} onChange={(e) => change({ groupBy: e.target.value as SalesGroupBy })}>
                {SALES_GROUPS.map((g) => (
                  <option key={g.id} value={g.id}>
                    {g.label}
                  </option>
                ))}
              </select>
            </label>
            <label className="field">
              <span>Product or service</span>
              <select value={chosenProduct ?? ''} onChange={(e) => change({ productId: e.target.value === '' ? null : Number(e.target.value) })}>
                <option value="">All</option>
                {lists.data?.products.map((p) => (
                  <option key={p.id} value={p.id}>
                    {p.name}
                    {p.is_active ? '' : ' (inactive)'}
                  </option>
                ))}
              </select>
            </label>
            <PickMany label="Customers" allLabel="All customers" noun="customers" options={lists.data?.customers ?? []} value={customerIds} onChange={(ids) => change({ customerIds: ids })} />
            <label className="check">
              <input type="checkbox" checked={detail} onChange={(e) => change({ detail: e.target.checked })} /> Show each sale
            </label>
            <CustomizePanel report="sales" title={defaultTitle} state={options} columns={SALES_COLUMNS} />
            <SaveReportControl
              choices={{ base: 'sales', period: period.preset, from, to, options: options.options, sales: { ...choices } }}
              saved={saved}
              defaultName={defaultTitle}
              onSaved={(record, isNew) => onSavedReport?.(record, isNew)}
            />
          </>
        )
      }
      above={!embedded && <CustomizationPills report="sales" state={options} />}
      actions={{
        name: title,
        title,
        period: csvPeriod(from, to, basis),
        when: describePeriod(from, to),
        landscape: detail,
        rows: () => (state.data ? salesCsv(state.data.summary, groupBy, detail, byQuantity, hidden, hideTotals) : []),
      }}
      render={(data) => {
        if (!data) return null;
        const { summary } = data;
        if (summary.rows.length === 0) return <p className="empty-state">No sales in this period.</p>;
        return (
          <>
            {detail ? (
              <SalesDetailTable summary={summary} groupBy={groupBy} hidden={hidden} hideTotals={hideTotals} onOpenTransaction={onOpenTransaction} />
            ) : (
              <SalesTotalsTable summary={summary} heading={SALES_GROUPS.find((g) => g.id === groupBy)?.label ?? ''} columns={totalsColumns(summary, byQuantity, hidden)} />
            )}
            {summary.costedSales !== 0 && chosenProduct === null && customerIds.length === 0 && <ProfitBox summary={summary} operatingExpenses={data.operatingExpenses} />}
            {chosenProduct !== null && <p className="report-footnote">Only invoice and sales lines for this product or service.</p>}
            {customerIds.length > 0 && <p className="report-footnote">{customerIds.length === 1 ? 'Only sales to this customer.' : 'Only sales to these customers.'}</p>}
          </>
        );
      }}
    />
  );
}

function SalesTotalsTable({ summary, heading, columns }: { summary: SalesSummary; heading: string; columns: TotalsColumn[] }) {
  const sort = useSort(summary.rows, (row, column) => (column === 'label' ? row.label : (columns.find((c) => c.id === column)?.cell(row) ?? null)));
  return (
    <div className="card">
      <table className="report-table sales-totals">
        <SortHeaderRow label={heading} columns={columns} sort={sort} />
        <tbody>
          {sort.rows.map((row) => (
            <tr key={row.key}>
              <td>{row.label}</td>
              {columns.map((c) => (
                <td key={c.id} className="amount-cell">
                  {c.text(row)}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
        <tfoot>
          <tr className="grand-total-row">
            <td>Total sales</td>
            {columns.map((c) => (
              <td key={c.id} className="amount-cell">
                {c.total(summary)}
              </td>
            ))}
          </tr>
        </tfoot>
      </table>
    </div>
  );
}

type FlatRow = { type: 'head'; row: SalesRow } | { type: 'line'; line: SalesLine; n: number } | { type: 'total'; row: SalesRow };

function SalesDetailTable({
  summary,
  groupBy,
  hidden,
  hideTotals,
  onOpenTransaction,
}: {
  summary: SalesSummary;
  groupBy: SalesGroupBy;
  hidden: readonly string[];
  hideTotals: boolean;
  onOpenTransaction: (id: number) => void;
}) {
  const columns = DETAIL_COLUMNS(groupBy, hidden);
  const rows = useMemo(() => {
    const flat: FlatRow[] = [];
    let n = 0;
    for (const row of summary.rows) {
      flat.push({ type: 'head', row });
      for (const line of row.details) flat.push({ type: 'line', line, n: n++ });
      if (!hideTotals) flat.push({ type: 'total', row });
    }
    return flat;
  }, [summary, hideTotals]);
  const { anchor, first, last } = useWindowedRows(rows.length);
  const totalQuantity = summary.rows.every((r) => r.quantity !== null) ? summary.rows.reduce((s, r) => s + (r.quantity ?? 0), 0) : null;
  const cellsOf = (values: Record<string, string>) =>
    columns.slice(1).map((c) => (
      <td key={c.id} className={['quantity', 'averagePrice', 'amount'].includes(c.id) ? 'amount-cell' : undefined}>
        {values[c.id] ?? ''}
      </td>
    ));
  return (
    <div className="card">
      <table className="report-table sales-detail" ref={anchor}>
        <thead>
          <tr>
            {columns.map((c) => (
              <th key={c.id} className={['quantity', 'averagePrice', 'amount'].includes(c.id) ? 'amount-cell' : undefined}>
                {c.label}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          <SkippedRows count={first} />
          {rows.slice(first, last).map((item) => {
            if (item.type === 'head') {
              return (
                <tr key={`h${item.row.key}`} className="account-head">
                  <td colSpan={columns.length}>{item.row.label}</td>
                </tr>
              );
            }
            if (item.type === 'total') {
              return (
                <tr key={`t${item.row.key}`} className="total-row">
                  <td>{`Total for ${item.row.label}`}</td>
                  {cellsOf({ quantity: quantityText(item.row.quantity), averagePrice: money(item.row.averagePrice), amount: formatMoney(item.row.amount) })}
                </tr>
              );
            }
            const { line } = item;
            return (
              <tr key={`l${item.n}`} className="clickable" onClick={() => onOpenTransaction(line.transaction_id)}>
                {columns.map((c) => (
                  <td key={c.id} className={['quantity', 'averagePrice', 'amount'].includes(c.id) ? 'amount-cell' : undefined}>
                    {c.text(line)}
                  </td>
                ))}
              </tr>
            );
          })}
          <SkippedRows count={rows.length - last} />
        </tbody>
        <tfoot>
          <tr className="grand-total-row">
            <td>Total sales</td>
            {cellsOf({ quantity: quantityText(totalQuantity === null ? null : Math.round(totalQuantity * 100) / 100), amount: formatDollars(summary.total) })}
          </tr>
        </tfoot>
      </table>
    </div>
  );
}

function ProfitBox({ summary, operatingExpenses }: { summary: SalesSummary; operatingExpenses: number }) {
  const gross = summary.total - summary.cost;
  const rows: [string, string][] = [
    ['Sales', formatMoney(summary.total)],
    ['Estimated cost of what sold', `(${formatMoney(summary.cost)})`],
    ['Estimated gross profit', formatMoney(gross)],
    ['Operating expenses', `(${formatMoney(operatingExpenses)})`],
    ['Estimated operating profit', formatMoney(gross - operatingExpenses)],
  ];
  return (
    <div className="card sales-profit-box">
      <table className="report-table">
        <tbody>
          {rows.map(([label, value], i) => (
            <tr key={label} className={i === 2 || i === 4 ? 'total-row' : undefined}>
              <td>{label}</td>
              <td className="amount-cell">{value}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <p className="report-footnote">{costFootnote(summary.uncosted)}</p>
    </div>
  );
}
