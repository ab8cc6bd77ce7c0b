// The stock reports: Stock on hand as of a date, one item's activity over
// a period, and the history of products' estimated costs with the sales
// each cost covered.
import { useMemo, useState } from 'react';
import { firstTransactionDate } from '../ledger';
import { addDays, formatDate, formatMoney, PERIOD_PRESETS, periodRange, today } from '../format';
import { ReportActions } from '../output';
import { ReportRunAt, ReportTitle, salesLines } from '../reports';
import { centsForCsv, DateField, PageStatus, reportAsOfDefault, useQuery, useReportPeriod } from '../ui';
import { errorText } from '../shell';
import { formatUnitCost } from '../ui/lines/itemMath';
import { loadItemActivity, loadMoreItemActivity, loadStockOnHand, type ItemActivityPart } from './activity';
import { StockTable } from './InventoryPage';
import { loadAllProductCosts, loadProducts, type ProductCostRow } from './products';
import { formatQuantity } from './stock';
import './inventory.css';

const wholeCents = (average: number | null) => (average === null ? '' : centsForCsv(Math.round(average)));

export function StockOnHandReport({ onItemActivity }: { onItemActivity: (productId: number) => void }) {
  const [asOf] = useState(reportAsOfDefault);
  const state = useQuery(() => loadStockOnHand(asOf), [asOf]);
  const data = state.data;
  const unitemized = data ? data.booksBalance - data.total : 0;
  const rows = data
    ? [
        ['Item', 'Kind', 'On hand', 'Average cost', 'Value'],
        ...data.rows.map((r) => [r.name, r.kind, formatQuantity(r.quantity), wholeCents(r.average), centsForCsv(r.value)]),
        ['Total', '', '', '', centsForCsv(data.total)],
        ...(unitemized !== 0
          ? [['Inventory accounts\' balance', '', '', '', centsForCsv(data.booksBalance)], ['Entered without an item', '', '', '', centsForCsv(unitemized)]]
          : []),
      ]
    : [];
  return (
    <div className="stock-on-hand">
      <ReportTitle title="Stock on hand">
        {data && <ReportActions name="Stock on hand" title={`Stock on hand as of ${formatDate(asOf)}`} period={`As of ${asOf}`} rows={rows} />}
      </ReportTitle>
      <p className="muted">{`As of ${formatDate(asOf)}`}</p>
      <PageStatus state={state} />
      {data && (
        <div className="screen-card table-wrap">
          <StockTable rows={data.rows} onRow={onItemActivity} />
          <p className="total-line"><span>{`Total on ${formatDate(asOf)}`}</span> <strong>{formatMoney(data.total)}</strong></p>
          {unitemized !== 0 && (
            <>
              <p className="total-line"><span>Inventory accounts' balance</span> <strong>{formatMoney(data.booksBalance)}</strong></p>
              <p className="total-line"><span>Entered without an item</span> <strong>{formatMoney(unitemized)}</strong></p>
            </>
          )}
        </div>
      )}
      <ReportRunAt />
    </div>
  );
}

// The rows shown first, and how many more each "Show more" brings: only
// those are read, each page carrying the running figures of the one before.
const ACTIVITY_WINDOW = 300;
const MORE_ROWS = ACTIVITY_WINDOW * 10;
// The export reads what isn't shown yet in pages this large.
const EXPORT_PAGE = 20_000;

export function ItemActivityPage({ productId, onProduct, onOpenTransaction }: {
  productId: number | null;
  onProduct: (id: number) => void;
  onOpenTransaction: (id: number) => void;
}) {
  const products = useQuery(async () => (await loadProducts()).filter((p) => p.kind !== 'service'), []);
  const { preset, setPreset, range, setRange } = useReportPeriod('this-year');
  const chosen = productId ?? products.data?.[0]?.id ?? null;
  const state = useQuery(async () => (chosen === null ? null : loadItemActivity(chosen, range.from, range.to, ACTIVITY_WINDOW)), [chosen, range.from, range.to]);
  // The rows read since, kept with the first read they carry on from, so a
  // new item or period starts again from its own first rows.
  const [more, setMore] = useState<{ from: ItemActivityPart; part: ItemActivityPart } | null>(null);
  const [moreFailed, setMoreFailed] = useState<{ from: ItemActivityPart; text: string } | null>(null);
  const first = state.data ?? null;
  const activity = more && more.from === first ? more.part : first;
  const item = products.data?.find((p) => p.id === chosen);
  const showMore = async () => {
    if (!activity || !first) return;
    try {
      setMore({ from: first, part: await loadMoreItemActivity(activity, MORE_ROWS) });
      setMoreFailed(null);
    } catch (e) {
      setMoreFailed({ from: first, text: `Couldn't show more: ${errorText(e)}` });
    }
  };
  const average = (e: { quantity: number; value: number }) => (e.quantity > 1e-9 ? e.value / e.quantity : null);
  const csv = async () => {
    let all = activity!;
    while (all.next !== null) all = await loadMoreItemActivity(all, EXPORT_PAGE);
    return [
      ['Date', 'What', 'With', 'Qty', 'Value', 'On hand', 'Average cost'],
      [all.from, 'On hand before', '', '', centsForCsv(all.before.value), formatQuantity(all.before.quantity), wholeCents(average(all.before))],
      ...all.rows.map((r) => [r.date, r.label, [r.payee, r.reference].filter(Boolean).join(' '), formatQuantity(r.quantity), centsForCsv(r.value), formatQuantity(r.onHand), wholeCents(r.average)]),
    ];
  };

  return (
    <div className="item-activity">
      <ReportTitle title="Item activity">
        {activity && item && <ReportActions name="Item activity" title={`Item activity, ${item.name}`} period={`${range.from} to ${range.to}`} rows={csv} />}
      </ReportTitle>
      <div className="report-controls">
        <select aria-label="Item" value={chosen ?? ''} onChange={(e) => onProduct(Number(e.target.value))}>
          {products.data?.map((p) => <option key={p.id} value={p.id}>{p.name}</option>)}
        </select>
        <select
          aria-label="Period"
          value={preset}
          onChange={(e) => {
            setPreset(e.target.value);
            const next = periodRange(e.target.value, today(), 1);
            if (next) setRange(next);
          }}
        >
          {PERIOD_PRESETS.map((p) => <option key={p.id} value={p.id}>{p.label}</option>)}
          <option value="custom">Custom</option>
        </select>
        <DateField aria-label="From" value={range.from} onChange={(e) => { setPreset('custom'); setRange({ ...range, from: e.target.value }); }} />
        <DateField aria-label="To" value={range.to} onChange={(e) => { setPreset('custom'); setRange({ ...range, to: e.target.value }); }} />
      </div>
      <PageStatus state={state} />
      {activity && (
        <div className="screen-card table-wrap">
          <table className="clickable-rows">
            <thead><tr><th>Date</th><th>What</th><th>With</th><th className="num">Qty</th><th className="num">Value</th><th className="num">On hand</th><th className="num">Average cost</th></tr></thead>
            <tbody>
              <tr className="before-row">
                <td>{formatDate(range.from)}</td><td>On hand before</td><td /><td /><td className="num">{formatMoney(activity.before.value)}</td>
                <td className="num">{formatQuantity(activity.before.quantity)}</td>
                <td className="num">{average(activity.before) === null ? '—' : formatUnitCost(average(activity.before)!)}</td>
              </tr>
              {activity.rows.map((r, i) => (
                <tr key={i} onClick={() => onOpenTransaction(r.transactionId)}>
                  <td>{formatDate(r.date)}</td><td>{r.label}</td><td>{[r.payee, r.reference].filter(Boolean).join(' · ')}</td>
                  <td className="num">{`${r.quantity > 0 ? '+' : ''}${formatQuantity(r.quantity)}`}</td>
                  <td className="num">{formatMoney(r.value)}</td><td className="num">{formatQuantity(r.onHand)}</td>
                  <td className="num">{r.average === null ? '—' : formatUnitCost(r.average)}</td>
                </tr>
              ))}
            </tbody>
            <tfoot>
              <tr>
                <td colSpan={4}>{`On hand ${formatDate(range.to)}`}</td><td className="num">{formatMoney(activity.after.value)}</td>
                <td className="num">{formatQuantity(activity.after.quantity)}</td>
                <td className="num">{average(activity.after) === null ? '—' : formatUnitCost(average(activity.after)!)}</td>
              </tr>
            </tfoot>
          </table>
          {activity.moves === 0 && <p className="notice">Nothing moved in this period.</p>}
          {activity.next !== null && activity.moves > activity.rows.length && (
            <button type="button" className="link-button" onClick={() => void showMore()}>{`Show ${activity.moves - activity.rows.length} more`}</button>
          )}
          {moreFailed && moreFailed.from === first && <p className="notice" role="alert">{moreFailed.text}</p>}
        </div>
      )}
      <ReportRunAt />
    </div>
  );
}

export interface CostPeriod {
  productId: number;
  product: string;
  category: string | null;
  from: string;
  to: string | null;
  cost: number | null;
  change: number | null;
  quantity: number;
  sales: number;
  first: boolean;
  only: boolean;
}

// A product's sale as cost history counts it: returns (credits) negative.
export interface ProductSale {
  productId: number;
  date: string;
  quantity: number;
  amount: number;
}

const SALE_KINDS = new Set(['invoice', 'sales_receipt', 'credit_memo']);

// The sales of products between two dates, from the reports' sales lines.
async function productSales(from: string, to: string): Promise<ProductSale[]> {
  const lines = await salesLines(from, to, 'accrual');
  return lines.flatMap((line) => {
    if (line.product_id === null || !SALE_KINDS.has(line.kind)) return [];
    const quantity = Math.abs(line.quantity ?? 1);
    return [{ productId: line.product_id, date: line.date, quantity: line.amount < 0 ? -quantity : quantity, amount: line.amount }];
  });
}

// Each product's history as periods, with each sale added to the period in
// effect on its date (found by binary search; before the first, the first).
export function costPeriods(history: readonly ProductCostRow[], sales: readonly ProductSale[]): CostPeriod[] {
  const periods: CostPeriod[] = [];
  const byProduct = new Map<number, CostPeriod[]>();
  for (let i = 0; i < history.length; i++) {
    const row = history[i];
    const next = history[i + 1]?.product_id === row.product_id ? history[i + 1] : null;
    const list = byProduct.get(row.product_id) ?? [];
    const previous = list[list.length - 1];
    const change = previous && previous.cost !== null && row.cost !== null && previous.cost !== 0 ? (row.cost - previous.cost) / previous.cost : null;
    const period: CostPeriod = {
      productId: row.product_id, product: row.product, category: row.category, from: row.effective_from,
      to: next ? addDays(next.effective_from, -1) : null, cost: row.cost, change, quantity: 0, sales: 0, first: list.length === 0, only: false,
    };
    list.push(period);
    byProduct.set(row.product_id, list);
    periods.push(period);
  }
  for (const list of byProduct.values()) if (list.length === 1) list[0].only = true;
  for (const sale of sales) {
    const list = byProduct.get(sale.productId);
    if (!list) continue;
    let low = 0;
    let high = list.length - 1;
    while (low < high) {
      const mid = (low + high + 1) >> 1;
      if (list[mid].from <= sale.date) low = mid;
      else high = mid - 1;
    }
    list[low].quantity += sale.quantity;
    list[low].sales += sale.amount;
  }
  return periods;
}

export function periodWhen(p: CostPeriod): string {
  if (p.only) return 'All dates';
  if (p.first) return `Through ${formatDate(p.to ?? today())}`;
  return p.to ? `From ${formatDate(p.from)} to ${formatDate(p.to)}` : `From ${formatDate(p.from)} on`;
}

const changeText = (change: number | null) => (change === null ? '' : `${change >= 0 ? '+' : ''}${(change * 100).toFixed(1)}%`);
const quantityText = (q: number) =>
  q === 0 ? '' : Number.isInteger(q) ? q.toLocaleString('en-US') : q.toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 });

export function ProductCostHistoryPage() {
  const [onlyChanged, setOnlyChanged] = useState(false);
  const state = useQuery(async () => {
    const [history, first] = await Promise.all([loadAllProductCosts(), firstTransactionDate()]);
    return costPeriods(history, await productSales(first ?? today(), today()));
  }, []);
  const periods = useMemo(() => {
    const all = state.data ?? [];
    return onlyChanged ? all.filter((p) => !p.only) : all;
  }, [state.data, onlyChanged]);
  const csv = [
    ['Product', 'Category', 'From', 'To', 'Estimated cost', 'Change', 'Quantity sold', 'Sales'],
    ...periods.map((p) => [p.product, p.category ?? '', p.from, p.to ?? '', p.cost === null ? '' : centsForCsv(Math.round(p.cost)), changeText(p.change), p.quantity, centsForCsv(p.sales)]),
  ];
  return (
    <div className="product-costs">
      <ReportTitle title="Product cost history">
        {state.data && <ReportActions name="Product cost history" period="All dates" rows={csv} />}
      </ReportTitle>
      <label className="check"><input type="checkbox" checked={onlyChanged} onChange={(e) => setOnlyChanged(e.target.checked)} /> Only products whose cost changed</label>
      <PageStatus state={state} />
      {state.data && (periods.length === 0 ? (
        <p className="notice">{onlyChanged ? "No product's cost has changed yet." : 'No products have an estimated cost yet.'}</p>
      ) : (
        <div className="screen-card table-wrap">
          <table>
            <thead><tr><th>Product</th><th>When</th><th className="num">Estimated cost</th><th className="num">Change</th><th className="num">Qty sold</th><th className="num">Sales</th></tr></thead>
            <tbody>
              {periods.map((p) => (
                <tr key={`${p.productId}:${p.from}`}>
                  <td>{p.first ? p.product : ''}</td>
                  <td>{periodWhen(p)}</td>
                  <td className="num">{p.cost === null ? 'None' : formatUnitCost(p.cost)}</td>
                  <td className="num">{changeText(p.change)}</td>
                  <td className="num">{quantityText(p.quantity)}</td>
                  <td className="num">{p.sales === 0 ? '' : formatMoney(p.sales)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      ))}
      <p className="muted">
        Each sale counts at the estimated cost in effect on its recorded date of sale; the first cost also covers sales before it. Change a cost (with the date it takes effect) on the product.
      </p>
      <ReportRunAt />
    </div>
  );
}
