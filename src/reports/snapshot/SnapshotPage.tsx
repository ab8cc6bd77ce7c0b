// The monthly snapshot: one month and its fiscal year to date, from its sales
// and as booked, with five tiles, the twelve-month chart and where the
// business stands. It reads the company's default basis.
import { useState, type ReactNode } from 'react';
import { saveSetting, usePrefs } from '../../companyData';
import { formatDollars, formatMoney, MONTH_NAMES, today } from '../../format';
import { errorText } from '../../shell';
import { HelpDot, useQuery } from '../../ui';
import { lastDayOfMonth } from '../charts/chartMath';
import { SalesChart } from '../charts/SalesChart';
import { csvPeriod, periodMeta, ReportFrame } from '../frame/ReportFrame';
import { SortHeaderRow, useSort } from '../frame/sort';
import { quantityText, shareText, type SalesRow } from '../salesModel';
import { loadSnapshot, previousMonth, type Snapshot } from './snapshotData';
import {
  bookedRows,
  hasBeforeBooks,
  namesList,
  positionRows,
  salesRows,
  salesSince,
  shortDate,
  snapshotCsv,
  type Row,
  type SnapshotDrill,
} from './snapshotRows';
import '../reports.css';

const TITLE = 'Monthly snapshot';

export interface SnapshotPageProps {
  month: string | null;
  onMonth?: (month: string) => void;
  embedded?: { to?: string; title?: string };
  // Absent when embedded: figures then lead nowhere.
  onDrill?: (drill: SnapshotDrill) => void;
  onOpenProducts?: () => void;
  onImportHistory?: () => void;
}

export { previousMonth, snapshotCsv };
export type { Snapshot };

const cellText = (value: number | string) => (typeof value === 'number' ? formatMoney(value) : value);

function FigureTable({ title, intro, columns, rows, onDrill }: { title: string; intro?: string; columns: [string, string]; rows: Row[]; onDrill?: (d: SnapshotDrill) => void }) {
  const cell = (value: number | string, drill: SnapshotDrill | undefined) =>
    drill && onDrill && typeof value === 'number' ? (
      <button type="button" className="link-button amount-link" onClick={() => onDrill(drill)}>
        {cellText(value)}
      </button>
    ) : (
      cellText(value)
    );
  return (
    <section className="screen-card snapshot-card" aria-label={title}>
      <h2>{title}</h2>
      {intro && <p className="muted">{intro}</p>}
      <table className="report-table">
        <thead>
          <tr>
            <th />
            <th className="amount-cell">{columns[0]}</th>
            <th className="amount-cell">{columns[1]}</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((row, i) => (
            <tr key={i} className={row.strong ? 'total-row' : undefined}>
              <td>{row.label}</td>
              <td className="amount-cell">{cell(row.month, row.drill?.month)}</td>
              <td className="amount-cell">{cell(row.ytd, row.drill?.ytd)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </section>
  );
}

function Tile({ label, value, previous, note }: { label: string; value: number; previous: number | null; note?: string }) {
  let change: ReactNode;
  if (previous === null) change = 'Last month was before moving in';
  else if (previous === value) change = 'Same as last month';
  else change = `${value > previous ? '▲' : '▼'} ${formatDollars(Math.abs(value - previous))} from last month`;
  return (
    <div className={value < 0 ? 'snapshot-tile negative' : 'snapshot-tile'}>
      <span className="tile-label">{label}</span>
      <strong className="tile-value">{formatDollars(value)}</strong>
      {note && <span className="tile-note">{note}</span>}
      <span className="tile-change">{change}</span>
    </div>
  );
}

// What the page can't show for want of inventory set-up.
function SetupNotice({ s }: { s: Snapshot }) {
  const { tracked, noEstimates, hasInventoryAccount, hasMaterialsAccount } = s.setup;
  if (!(tracked || !noEstimates) || (hasInventoryAccount && hasMaterialsAccount)) return null;
  return (
    <div className="notice snapshot-notice" role="note">
      {!hasInventoryAccount && <p>Inventory isn't set up, so this report can't show stock on hand.</p>}
      {!hasMaterialsAccount && <p>Inventory purchases aren't set up, so purchases here include every cost of goods sold account.</p>}
      <HelpDot guide="inventory-monthly" section="accounts">
        How to set up inventory
      </HelpDot>
    </div>
  );
}

// The time before the books: opening balances and documents carried over,
// or months brought in from the old app. Hiding it is a company setting,
// so it stays hidden on every computer sharing the books.
function MovingInNotice({ s, embedded, onImportHistory }: { s: Snapshot; embedded: boolean; onImportHistory?: () => void }) {
  const [hidden, setHidden] = useState<string[]>(s.setup.hiddenNotes);
  const [error, setError] = useState<string | null>(null);
  const withHistory = s.ytd.hasHistory || s.month.hasHistory;
  const key = withHistory ? 'history' : 'opening';
  if (!(hasBeforeBooks(s) || withHistory) || hidden.includes(key)) return null;
  const hide = async () => {
    const next = [...hidden, key];
    try {
      await saveSetting('snapshot_hidden_notes', JSON.stringify(next));
      setHidden(next);
    } catch (e) {
      setError(errorText(e));
    }
  };
  const canSplit = s.setup.booksStart !== null && s.setup.history === null;
  return (
    <div className="notice snapshot-notice" role="note">
      {withHistory ? (
        <p>
          Months before you moved in are as booked in your old app (from its Profit and Loss by Month): with no sales behind them here, their operating profit counts
          materials as booked.{' '}
          {s.ytd.beginningKnown
            ? 'Their inventory is worked back from your month-end inventory entries.'
            : 'The inventory you started the year with isn’t in your books, so year-to-date inventory lines show “—”.'}
        </p>
      ) : (
        <p>
          This period includes the time before you moved in (opening balances and carried-over documents). It counts under As booked, but not in the sales figures,
          operating profit, or the chart, since the sales behind it aren't in your books; nor is the inventory you started the year with, so year-to-date inventory
          lines show “—”.
          {canSplit && !embedded && onImportHistory && (
            <>
              {' '}
              <button type="button" className="link-button" onClick={onImportHistory}>
                Bring in the months before you moved in…
              </button>
            </>
          )}
        </p>
      )}
      <HelpDot guide="inventory-monthly" section="moving-in">
        How inventory works here
      </HelpDot>{' '}
      {!embedded && (
        <button type="button" className="link-button" onClick={() => void hide()}>
          Hide
        </button>
      )}
      {error && <p className="form-error">{error}</p>}
    </div>
  );
}

const PRODUCT_COLUMNS = ['quantity', 'averagePrice', 'amount', 'profit', 'margin'] as const;

// A product's estimated profit: a service's sales less its cost account's
// month; a product's sales less its cost when the cost is known.
function productProfit(row: SalesRow, s: Snapshot): number | null {
  if (row.service) return row.costAccountId === null ? null : row.amount - (s.month.serviceCostBy.get(row.costAccountId) ?? 0);
  return row.cost === null ? null : row.amount - row.cost;
}

function ProductsSold({ s, monthName, onDrill, onOpenProducts }: { s: Snapshot; monthName: string; onDrill?: (d: SnapshotDrill) => void; onOpenProducts?: () => void }) {
  const estimates = !s.setup.noEstimates;
  const rows = s.month.sales.rows;
  const value = (row: SalesRow, column: string) => {
    if (column === 'label') return row.label;
    if (column === 'quantity') return row.quantity;
    if (column === 'averagePrice') return row.averagePrice;
    if (column === 'amount') return row.amount;
    const profit = productProfit(row, s);
    if (column === 'profit') return profit;
    return profit === null || row.amount === 0 ? null : profit / row.amount;
  };
  const sort = useSort(rows, value);
  const [allNames, setAllNames] = useState(false);
  const title = `Products sold in ${monthName}`;
  const headings: Record<(typeof PRODUCT_COLUMNS)[number], string> = { quantity: 'Qty', averagePrice: 'Avg. price', amount: 'Sales', profit: 'Est. profit', margin: 'Margin' };
  const shown = PRODUCT_COLUMNS.filter((c) => estimates || (c !== 'profit' && c !== 'margin'));
  const cellOf = (row: SalesRow, column: (typeof PRODUCT_COLUMNS)[number]): ReactNode => {
    const v = value(row, column);
    if (v === null || v === undefined) return '—';
    if (column === 'quantity') return quantityText(v as number);
    if (column === 'margin') return shareText(v as number, 1);
    return formatMoney(v as number);
  };
  const productDrill = (row: SalesRow): SnapshotDrill => ({
    view: 'sales',
    from: s.range.from,
    to: s.range.to,
    highlight: null,
    productId: row.key.startsWith('p') ? Number(row.key.slice(1)) : null,
  });
  const uncosted = s.month.sales.uncostedProducts;
  const named = allNames ? uncosted : uncosted.slice(0, 3);
  const profitTotal = rows.reduce<number | null>((sum, r) => {
    const p = productProfit(r, s);
    return sum === null || p === null ? null : sum + p;
  }, 0);
  return (
    <section className="screen-card snapshot-card" aria-label={title}>
      <h2>{title}</h2>
      {rows.length === 0 ? (
        <p className="placeholder-line">No sales this month.</p>
      ) : (
        <table className="report-table">
          <SortHeaderRow label="Product or service" columns={shown.map((id) => ({ id, label: headings[id] }))} sort={sort} />
          <tbody>
            {sort.rows.map((row) => (
              <tr key={row.key}>
                <td>{row.label}</td>
                {shown.map((c) => (
                  <td key={c} className="amount-cell">
                    {c === 'amount' && onDrill ? (
                      <button type="button" className="link-button amount-link" onClick={() => onDrill(productDrill(row))}>
                        {cellOf(row, c)}
                      </button>
                    ) : (
                      cellOf(row, c)
                    )}
                  </td>
                ))}
              </tr>
            ))}
          </tbody>
          {rows.length > 1 && (
            <tfoot>
              <tr className="total-row">
                <td>Total</td>
                {shown.map((c) => (
                  <td key={c} className="amount-cell">
                    {c === 'amount' ? formatMoney(s.month.sales.total) : c === 'profit' && profitTotal !== null ? formatMoney(profitTotal) : c === 'margin' && profitTotal !== null ? shareText(profitTotal, s.month.sales.total) : ''}
                  </td>
                ))}
              </tr>
            </tfoot>
          )}
        </table>
      )}
      {estimates && uncosted.length > 0 && (
        <p className="report-footnote">
          {named.map((p, i) => (
            <span key={p.productId}>
              {i > 0 && (i === named.length - 1 && (allNames || uncosted.length <= 3) ? ' and ' : ', ')}
              {onOpenProducts ? (
                <button type="button" className="link-button" onClick={onOpenProducts}>
                  {p.name}
                </button>
              ) : (
                p.name
              )}
            </span>
          ))}
          {!allNames && uncosted.length > 3 && (
            <>
              {' and '}
              <button type="button" className="link-button" onClick={() => setAllNames(true)}>
                {`${uncosted.length - 3} more`}
              </button>
            </>
          )}{' '}
          {uncosted.length === 1
            ? 'has no assigned estimated cost, which is right for services. If it uses materials, click to add its cost.'
            : 'have no assigned estimated cost, which is right for services. If one uses materials, click to add its cost.'}
          {uncosted.length > 3 && onOpenProducts && (
            <>
              {' To add several at once, go to '}
              <button type="button" className="link-button" onClick={onOpenProducts}>
                Products & services
              </button>
              .
            </>
          )}
        </p>
      )}
    </section>
  );
}

const defaultMonth = () => previousMonth(today().slice(0, 7));

export function SnapshotPage({ month: remembered, onMonth, embedded, onDrill, onOpenProducts, onImportHistory }: SnapshotPageProps) {
  const { prefs } = usePrefs();
  const basis = prefs.reportBasis;
  const month = embedded?.to?.slice(0, 7) ?? remembered ?? defaultMonth();
  const state = useQuery(() => loadSnapshot(month, basis, prefs.fiscalStartMonth), [month, basis, prefs.fiscalStartMonth], true);
  const title = embedded?.title ?? TITLE;
  const thisYear = Number(today().slice(0, 4));
  const years = Array.from({ length: 11 }, (_, i) => thisYear - i);
  if (!years.includes(Number(month.slice(0, 4)))) years.push(Number(month.slice(0, 4)));
  const monthLabel = `${MONTH_NAMES[Number(month.slice(5, 7)) - 1]} ${month.slice(0, 4)}`;
  const from = `${month}-01`;
  const to = lastDayOfMonth(month);
  const choose = (next: string) => onMonth?.(next);
  const drill = embedded ? undefined : onDrill;

  return (
    <ReportFrame
      title={title}
      pin={!embedded}
      state={state}
      meta={periodMeta(from, to, basis)}
      controls={
        !embedded && (
          <>
            <label className="field">
              <span>Month</span>
              <select value={Number(month.slice(5, 7))} onChange={(e) => choose(`${month.slice(0, 4)}-${e.target.value.padStart(2, '0')}`)}>
                {MONTH_NAMES.map((name, i) => (
                  <option key={name} value={i + 1}>
                    {name}
                  </option>
                ))}
              </select>
            </label>
            <label className="field">
              <span>Year</span>
              <select value={Number(month.slice(0, 4))} onChange={(e) => choose(`${e.target.value}-${month.slice(5, 7)}`)}>
                {years.sort((a, b) => b - a).map((y) => (
                  <option key={y} value={y}>
                    {y}
                  </option>
                ))}
              </select>
            </label>
          </>
        )
      }
      actions={{ name: TITLE, title, period: csvPeriod(from, to, basis), when: monthLabel, rows: () => (state.data ? snapshotCsv(state.data) : []) }}
      render={(s) => {
        const m = s.month;
        const p = s.previous;
        const prevKnown = !p.hasOpening || p.hasHistory;
        const salesNote = m.figures.sales === 0 ? undefined : `${((m.figures.operatingProfit / m.figures.sales) * 100).toFixed(1)}% of sales`;
        const anyLoss = s.trend.some((t) => t.operatingProfit < 0);
        const since = salesSince(s);
        const secondColumn = since ? `Since ${shortDate(since)}` : 'Year to date';
        const estimates = !s.setup.noEstimates;
        return (
          <div className="snapshot">
            {!embedded && <SetupNotice s={s} />}
            <MovingInNotice key={month} s={s} embedded={Boolean(embedded)} onImportHistory={onImportHistory} />
            <div className="snapshot-tiles">
              <Tile label="Sales" value={m.figures.sales} previous={prevKnown ? p.figures.sales : null} />
              <Tile label="Operating profit" value={m.figures.operatingProfit} previous={prevKnown ? p.figures.operatingProfit : null} note={salesNote} />
              <Tile label="Net income (as booked)" value={m.booked.netIncome} previous={p.booked.netIncome} />
              <Tile label="Cash" value={m.atEnd.cash} previous={p.atEnd.cash} />
              <Tile label="Where you stand" value={m.atEnd.total} previous={p.atEnd.total} />
            </div>
            <section className="screen-card" aria-label="Sales and operating profit, last 12 months">
              <h2>Sales and operating profit, last 12 months</h2>
              <ul className="chart-legend">
                <li style={{ ['--swatch' as string]: 'var(--accent)' }}>Sales</li>
                <li style={{ ['--swatch' as string]: '#6b8fb5' }}>Operating profit</li>
                {anyLoss && <li style={{ ['--swatch' as string]: 'var(--danger)' }}>Loss</li>}
              </ul>
              <SalesChart data={s.trend} onChoose={embedded ? undefined : choose} />
            </section>
            <div className="snapshot-pair">
              <FigureTable
                title="From this month's sales"
                intro={
                  !estimates
                    ? undefined
                    : s.setup.tracked
                      ? "Sales less what they cost (from inventory, else estimated) and this month's other expenses."
                      : "Sales less what they cost to make (estimated) and this month's other expenses."
                }
                columns={[monthLabel, secondColumn]}
                rows={salesRows(s)}
                onDrill={drill}
              />
              <FigureTable
                title="As booked"
                intro={s.setup.tracked || m.booked.beginningInventory !== 0 || m.booked.endingInventory !== 0 ? 'Inventory used shown as beginning + purchases − ending (P&L).' : undefined}
                columns={[monthLabel, 'Year to date']}
                rows={bookedRows(s)}
                onDrill={drill}
              />
            </div>
            <div className="snapshot-pair">
              <ProductsSold s={s} monthName={monthLabel} onDrill={drill} onOpenProducts={embedded ? undefined : onOpenProducts} />
              <FigureTable
                title="Where you stand"
                intro="What you have (and should receive) less what you owe, at month end."
                columns={['Month end', 'Month before']}
                rows={positionRows(s)}
                onDrill={drill}
              />
            </div>
            {estimates && (
              <div className="report-footnote snapshot-footnotes">
                <p>
                  Operating profit: what you sold, less each product's estimated materials cost and every other cost as recorded. It isn't thrown off by buying ahead
                  or behind.
                </p>
                <p>
                  Net income: what your Profit & Loss shows. The line between them explains the difference. Each sale uses the product's estimated cost on its recorded
                  date of sale.{' '}
                  <HelpDot guide="inventory-monthly" section="snapshot">
                    How this report works
                  </HelpDot>
                </p>
              </div>
            )}
          </div>
        );
      }}
    />
  );
}
