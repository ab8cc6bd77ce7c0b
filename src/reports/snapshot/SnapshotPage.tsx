// The monthly snapshot: one month and its fiscal year to date, from its sales
// and as booked, with five tiles, the twelve-month chart and where the
// business stands. It reads the company's default basis.
import type { ReactNode } from 'react';
import { usePrefs } from '../../app/context';
import { selectRow, selectRows } from '../../db';
import { addDays, fiscalYearStart, formatDollars, formatMoney, MONTH_NAMES, today } from '../../format';
import { centsForCsv, useQuery, type CsvValue } from '../../ui';
import { lastDayOfMonth, lastMonths } from '../charts/chartMath';
import { SalesChart, type TrendMonth } from '../charts/SalesChart';
import { csvPeriod, periodMeta, ReportFrame } from '../frame/ReportFrame';
import type { Basis } from '../ledgerLines';
import { beforeBooksTotals, datasetTotals, inventoryAdjustmentAccounts, salesLines, type DatasetRange } from '../queries';
import type { AccountTotal } from '../reportData';
import { estimatedCostOf, lessBeforeBooks, positionAt, snapshotFigures, type Figures, type Position } from './snapshotFigures';
import { shareText } from '../salesModel';
import '../reports.css';

const TITLE = 'Monthly snapshot';

export interface SnapshotPageProps {
  month: string | null;
  onMonth?: (month: string) => void;
  embedded?: { to?: string; title?: string };
}


export function previousMonth(month: string): string {
  return lastMonths(`${month}-01`, 2)[0];
}

interface PeriodFigures {
  figures: Figures;
  booked: Figures;
  atEnd: Position;
  hasOpening: boolean;
}

export interface Snapshot {
  month: PeriodFigures;
  ytd: PeriodFigures;
  previous: PeriodFigures;
  trend: TrendMonth[];
  tracked: boolean;
  noEstimates: boolean;
  range: { from: string; to: string; ytdFrom: string };
}

async function loadSnapshot(month: string, basis: Basis, fiscalStart: number): Promise<Snapshot> {
  const from = `${month}-01`;
  const to = lastDayOfMonth(month);
  const ytdFrom = fiscalYearStart(to, fiscalStart);
  const prev = previousMonth(month);
  const prevFrom = `${prev}-01`;
  const prevTo = addDays(from, -1);
  const trendMonths = lastMonths(from, 12);
  const trendFrom = `${trendMonths[0]}-01`;

  const [settings, products, counter] = await Promise.all([
    selectRow<{ books_start: string | null; inventory: string | null }>(
      `SELECT (SELECT value FROM settings WHERE key = 'books_start') AS books_start, (SELECT value FROM settings WHERE key = 'inventory') AS inventory`,
    ),
    selectRows<{ cost_account_id: number | null; no_material_cost: number; cost: number | null }>('SELECT cost_account_id, no_material_cost, cost FROM products'),
    inventoryAdjustmentAccounts(),
  ]);
  const booksStart = settings?.books_start ?? null;
  const tracked = settings?.inventory === '1';
  const noEstimates = !tracked && !products.some((p) => (p.cost ?? 0) > 0);
  const serviceAccounts = new Set(products.filter((p) => p.no_material_cost === 1 && p.cost_account_id !== null).map((p) => p.cost_account_id as number));

  // Every balance the page needs, from one reading of the ledger lines.
  const periods: [string, string][] = [[from, to], [ytdFrom, to], [prevFrom, prevTo], ...trendMonths.map((m): [string, string] => [`${m}-01`, lastDayOfMonth(m)])];
  const datasets: DatasetRange[] = [
    ...periods.map(([f, t]) => ({ from: f, to: t })),
    ...[from, ytdFrom, prevFrom].map((f) => ({ from: null, to: addDays(f, -1) })),
    ...[to, prevTo].map((t) => ({ from: null, to: t })),
  ];
  const linesFrom = ytdFrom < trendFrom ? ytdFrom : trendFrom;
  const [totals, lines, ...beforeBooks] = await Promise.all([
    datasetTotals(datasets, basis),
    salesLines(linesFrom, to, basis),
    ...periods.map(([f, t]) => beforeBooksTotals(f, t, booksStart)),
  ]);
  const otherIncomeIds = new Set(totals[0].filter((a) => a.type === 'income' && (a.detail === 'other_income' || a.detail === 'other_expense')).map((a) => a.id));
  const estimateOf = (f: string, t: string, everyIncomeLine = false) =>
    estimatedCostOf(lines.filter((l) => l.date >= f && l.date <= t && (everyIncomeLine || !otherIncomeIds.has(l.account_id))));

  const figuresOf = (index: number, before: AccountTotal[], atEnd: AccountTotal[], services: ReadonlySet<number>): PeriodFigures => {
    const [f, t] = periods[index];
    const common = { before, atEnd, inventoryCounter: counter, serviceAccounts: services, noEstimates };
    const booked = snapshotFigures({ ...common, period: totals[index], estimatedCost: 0, noEstimates: true });
    const figures = snapshotFigures({ ...common, period: lessBeforeBooks(totals[index], beforeBooks[index]), estimatedCost: estimateOf(f, t, services.size === 0) });
    return { figures, booked, atEnd: positionAt(atEnd), hasOpening: [...beforeBooks[index].values()].some((v) => v !== 0) };
  };
  const n = periods.length;
  const month_ = figuresOf(0, totals[n], totals[n + 3], serviceAccounts);
  const ytd = figuresOf(1, totals[n + 1], totals[n + 3], serviceAccounts);
  const previous = figuresOf(2, totals[n + 2], totals[n + 4], serviceAccounts);
  const trend = trendMonths.map((m, i) => {
    const { figures } = figuresOf(3 + i, [], [], new Set());
    return { month: m, sales: figures.sales, operatingProfit: figures.operatingProfit };
  });
  return { month: month_, ytd, previous, trend, tracked, noEstimates, range: { from, to, ytdFrom } };
}


interface Row {
  label: string;
  month: number | string;
  ytd: number | string;
  strong?: boolean;
}

function salesRows(s: Snapshot): Row[] {
  const m = s.month.figures;
  const y = s.ytd.figures;
  const rows: Row[] = [{ label: 'Sales', month: m.sales, ytd: y.sales }];
  const costShown = !(s.noEstimates && m.margin === m.sales && y.margin === y.sales);
  if (costShown) {
    const label = s.noEstimates ? 'Cost of goods sold' : s.tracked ? 'Cost of what sold' : 'Cost of what sold (estimated)';
    rows.push(
      { label, month: -(m.estimatedCost + m.serviceCosts), ytd: -(y.estimatedCost + y.serviceCosts) },
      { label: 'Margin', month: m.margin, ytd: y.margin, strong: true },
      { label: '% of sales', month: shareText(m.margin, m.sales), ytd: shareText(y.margin, y.sales) },
    );
  }
  rows.push(
    { label: 'Other costs: labor, freight, overhead', month: -m.operatingCosts, ytd: -y.operatingCosts },
    { label: 'Operating profit', month: m.operatingProfit, ytd: y.operatingProfit, strong: true },
    { label: '% of sales', month: shareText(m.operatingProfit, m.sales), ytd: shareText(y.operatingProfit, y.sales) },
  );
  if (!s.noEstimates) {
    rows.push({ label: s.tracked ? 'Untracked materials' : 'Materials variance (as booked vs. estimated)', month: m.materialsDifference, ytd: y.materialsDifference });
  }
  if (m.otherNet !== 0 || y.otherNet !== 0) rows.push({ label: 'Other income less other expenses', month: m.otherNet, ytd: y.otherNet });
  if (s.month.hasOpening || s.ytd.hasOpening) {
    rows.push({ label: 'Before moving in (opening balances)', month: s.month.booked.netIncome - m.netIncome, ytd: s.ytd.booked.netIncome - y.netIncome });
  }
  rows.push({ label: 'Net income as booked', month: s.month.booked.netIncome, ytd: s.ytd.booked.netIncome, strong: true });
  return rows;
}

function bookedRows(s: Snapshot): Row[] {
  const m = s.month.booked;
  const y = s.ytd.booked;
  const inventory = s.tracked || m.beginningInventory !== 0 || m.endingInventory !== 0;
  const rows: Row[] = [{ label: 'Income', month: m.sales + m.otherIncome, ytd: y.sales + y.otherIncome }];
  if (inventory) {
    rows.push(
      { label: 'Beginning inventory', month: m.beginningInventory, ytd: y.beginningInventory },
      { label: '+ Purchases', month: m.purchases, ytd: y.purchases },
      { label: '− Ending inventory', month: -m.endingInventory, ytd: -y.endingInventory },
      { label: 'Inventory used', month: -m.materials, ytd: -y.materials },
    );
  } else if (m.materials !== 0 || y.materials !== 0) {
    rows.push({ label: 'Cost of goods sold', month: -m.materials, ytd: -y.materials });
  }
  rows.push({ label: 'Other expenses', month: -m.otherExpenses, ytd: -y.otherExpenses }, { label: 'Net income', month: m.netIncome, ytd: y.netIncome, strong: true });
  return rows;
}

const POSITION_ROWS: [keyof Position, string, number][] = [
  ['cash', 'Cash (bank accounts)', 1],
  ['inventory', 'Inventory', 1],
  ['receivables', 'Owed by customers', 1],
  ['payables', 'Owed to vendors', -1],
  ['cards', 'Credit cards', -1],
  ['loans', 'Loans and other debts', -1],
];

function positionRows(s: Snapshot): Row[] {
  const now = s.month.atEnd;
  const before = s.previous.atEnd;
  return [
    ...POSITION_ROWS.filter(([key]) => now[key] !== 0 || before[key] !== 0).map(([key, label, sign]) => ({ label, month: sign * now[key], ytd: sign * before[key] })),
    { label: 'Where you stand', month: now.total, ytd: before.total, strong: true },
  ];
}

export function snapshotCsv(s: Snapshot): CsvValue[][] {
  const cell = (v: number | string) => (typeof v === 'number' ? centsForCsv(v) : v);
  const rows = (list: Row[]) => list.map((r) => [r.label, cell(r.month), cell(r.ytd)]);
  return [
    ['', 'Month', 'Year to date'],
    ...rows(salesRows(s)),
    [],
    ...rows(bookedRows(s)),
    [],
    ['Where you stand', 'Month end', ''],
    ...positionRows(s).map((r) => [r.label, cell(r.month)]),
  ];
}

function FigureTable({ title, intro, columns, rows }: { title: string; intro?: string; columns: [string, string]; rows: Row[] }) {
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
              <td className="amount-cell">{typeof row.month === 'number' ? formatMoney(row.month) : row.month}</td>
              <td className="amount-cell">{typeof row.ytd === 'number' ? formatMoney(row.ytd) : row.ytd}</td>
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

const defaultMonth = () => previousMonth(today().slice(0, 7));

export function SnapshotPage({ month: remembered, onMonth, embedded }: SnapshotPageProps) {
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
        const prevKnown = !p.hasOpening;
        const salesNote = m.figures.sales === 0 ? undefined : `${((m.figures.operatingProfit / m.figures.sales) * 100).toFixed(1)}% of sales`;
        const anyLoss = s.trend.some((t) => t.operatingProfit < 0);
        return (
          <div className="snapshot">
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
                intro={s.noEstimates ? undefined : s.tracked ? 'Sales less what they cost (from inventory, else estimated) and this month\'s other expenses.' : "Sales less what they cost to make (estimated) and this month's other expenses."}
                columns={[monthLabel, 'Year to date']}
                rows={salesRows(s)}
              />
              <FigureTable title="As booked" columns={[monthLabel, 'Year to date']} rows={bookedRows(s)} />
            </div>
            <FigureTable title="Where you stand" intro="What you have (and should receive) less what you owe, at month end." columns={['Month end', 'Month before']} rows={positionRows(s)} />
          </div>
        );
      }}
    />
  );
}
