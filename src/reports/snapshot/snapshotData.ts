// The monthly snapshot's reading of the books: a month, its fiscal year to
// date and the month before, each from its sales and as booked, and the
// twelve-month trend; every balance from one reading of the ledger lines.
import { selectRow, selectRows } from '../../db';
import { addDays, fiscalYearStart } from '../../format';
import { lastDayOfMonth, lastMonths } from '../charts/chartMath';
import type { TrendMonth } from '../charts/SalesChart';
import type { Basis } from '../ledgerLines';
import { beforeBooksTotals, datasetTotals, inventoryAdjustmentAccounts, salesLines, type DatasetRange, type SalesLine } from '../queries';
import type { AccountTotal } from '../reportData';
import { summarizeSales, type SalesSummary } from '../salesModel';
import { addFigures, bookedFigures, lessBeforeBooks, positionAt, snapshotFigures, withInventory, type Figures, type Position } from './snapshotFigures';

export interface DateSpan {
  from: string;
  to: string;
}

export interface SnapshotSetup {
  basis: Basis;
  inventoryCounter: ReadonlySet<number>;
  booksStart: string | null;
  // The months before moving in, as booked in the old app.
  history: DateSpan | null;
  tracked: boolean;
  noEstimates: boolean;
  serviceAccounts: ReadonlySet<number>;
  hasInventoryAccount: boolean;
  hasMaterialsAccount: boolean;
  hiddenNotes: string[];
}

export interface PeriodSnapshot {
  booked: Figures;
  figures: Figures;
  beginningKnown: boolean;
  serviceCostBy: Map<number, number>;
  openingNet: number;
  hasOpening: boolean;
  hasHistory: boolean;
  sales: SalesSummary;
  atEnd: Position;
  atEndBalances: AccountTotal[];
  beforeBalances: AccountTotal[];
}

export interface Snapshot {
  setup: SnapshotSetup;
  month: PeriodSnapshot;
  ytd: PeriodSnapshot;
  previous: PeriodSnapshot;
  trend: TrendMonth[];
  range: { from: string; to: string; ytdFrom: string };
}

export function previousMonth(month: string): string {
  return lastMonths(`${month}-01`, 2)[0];
}

const overlapOf = (a: DateSpan, b: DateSpan): DateSpan | null => {
  const from = a.from > b.from ? a.from : b.from;
  const to = a.to < b.to ? a.to : b.to;
  return from <= to ? { from, to } : null;
};

// The ranges a page needs, each read once however often it is asked for.
class Datasets {
  readonly ranges: DatasetRange[] = [];
  private readonly seen = new Map<string, number>();

  add(from: string | null, to: string): number {
    const key = `${from}|${to}`;
    let index = this.seen.get(key);
    if (index === undefined) {
      index = this.ranges.push({ from, to }) - 1;
      this.seen.set(key, index);
    }
    return index;
  }
}

export async function loadSnapshotSetup(basis: Basis): Promise<SnapshotSetup> {
  const [settings, products, accounts, inventoryCounter] = await Promise.all([
    selectRow<{ books_start: string | null; inventory: string | null; history_from: string | null; hidden: string | null }>(
      `SELECT (SELECT value FROM settings WHERE key = 'books_start') AS books_start,
              (SELECT value FROM settings WHERE key = 'inventory') AS inventory,
              (SELECT value FROM settings WHERE key = 'history_from') AS history_from,
              (SELECT value FROM settings WHERE key = 'snapshot_hidden_notes') AS hidden`,
    ),
    selectRows<{ id: number; cost_account_id: number | null; no_material_cost: number; cost: number | null }>(
      'SELECT id, cost_account_id, no_material_cost, cost FROM products',
    ),
    selectRows<{ type: string; detail: string | null }>('SELECT type, detail FROM accounts'),
    inventoryAdjustmentAccounts(),
  ]);
  const booksStart = settings?.books_start || null;
  const tracked = settings?.inventory === '1';
  const historyFrom = settings?.history_from || null;
  return {
    basis,
    inventoryCounter,
    booksStart,
    history: historyFrom && booksStart ? { from: `${historyFrom}-01`, to: addDays(booksStart, -1) } : null,
    tracked,
    noEstimates: !tracked && !products.some((p) => (p.cost ?? 0) > 0),
    serviceAccounts: new Set(products.filter((p) => p.no_material_cost === 1 && p.cost_account_id !== null).map((p) => p.cost_account_id as number)),
    hasInventoryAccount: accounts.some((a) => a.type === 'asset' && a.detail === 'inventory'),
    hasMaterialsAccount: accounts.some((a) => a.type === 'expense' && a.detail === 'materials'),
    hiddenNotes: parseHiddenNotes(settings?.hidden ?? null),
  };
}

// The notes hidden on the snapshot: a JSON list of names; anything else
// hides nothing.
export function parseHiddenNotes(text: string | null): string[] {
  try {
    const value: unknown = JSON.parse(text ?? '[]');
    return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : [];
  } catch {
    return [];
  }
}

// What a month of the trend needs of the ledger: its activity and the part
// of it the history covers.
interface TrendPlan {
  span: DateSpan;
  activity: number;
  overlap: { span: DateSpan; index: number } | null;
}

// What one period needs of the ledger, registered before the single read.
interface PeriodPlan extends TrendPlan {
  before: number;
  atEnd: number;
  // Worked-back stock: the history end's balances and the adjustments from
  // the day after each end to the history end.
  historyEnd: number | null;
  beginningAdjustments: number | null;
  endingAdjustments: number | null;
}

function planTrendMonth(span: DateSpan, setup: SnapshotSetup, sets: Datasets): TrendPlan {
  const overlap = setup.history ? overlapOf(span, setup.history) : null;
  return { span, activity: sets.add(span.from, span.to), overlap: overlap && { span: overlap, index: sets.add(overlap.from, overlap.to) } };
}

function planPeriod(span: DateSpan, setup: SnapshotSetup, sets: Datasets): PeriodPlan {
  const { history } = setup;
  const canWorkBack = history !== null && setup.inventoryCounter.size > 0;
  // Stock on day d is known from the history's end for d in [start − 1, end).
  const within = (d: string) => canWorkBack && history !== null && d >= addDays(history.from, -1) && d < history.to;
  const dayBefore = addDays(span.from, -1);
  return {
    ...planTrendMonth(span, setup, sets),
    before: sets.add(null, dayBefore),
    atEnd: sets.add(null, span.to),
    historyEnd: canWorkBack && history ? sets.add(null, history.to) : null,
    beginningAdjustments: within(dayBefore) && history ? sets.add(span.from, history.to) : null,
    endingAdjustments: within(span.to) && history ? sets.add(addDays(span.to, 1), history.to) : null,
  };
}

const sumOf = (balances: readonly AccountTotal[], ids: ReadonlySet<number>) => balances.reduce((sum, a) => (ids.has(a.id) ? sum + a.balance : sum), 0);

function periodSnapshot(plan: PeriodPlan, setup: SnapshotSetup, totals: AccountTotal[][], beforeBooks: Map<number, number>, lines: readonly SalesLine[], otherIncomeIds: ReadonlySet<number>): PeriodSnapshot {
  const { from, to } = plan.span;
  const counter = setup.inventoryCounter;
  const activity = totals[plan.activity];
  const before = totals[plan.before];
  const atEnd = totals[plan.atEnd];
  const sales = summarizeSales(
    lines.filter((l) => l.date >= from && l.date <= to && !otherIncomeIds.has(l.account_id)),
    'product',
  );
  const common = { before, atEnd, inventoryCounter: counter, serviceAccounts: setup.serviceAccounts, noEstimates: setup.noEstimates };
  let booked = snapshotFigures({ ...common, period: activity, estimatedCost: 0, noEstimates: true });
  let figures = snapshotFigures({ ...common, period: lessBeforeBooks(activity, beforeBooks), estimatedCost: sales.cost });
  if (plan.overlap) figures = addFigures(figures, bookedFigures(totals[plan.overlap.index], counter));

  let beginningWorked = false;
  if (plan.historyEnd !== null) {
    const stockAtHistoryEnd = positionAt(totals[plan.historyEnd]).inventory;
    const worked = (index: number | null) => (index === null ? null : stockAtHistoryEnd + sumOf(totals[index], counter));
    const beginning = worked(plan.beginningAdjustments);
    const ending = worked(plan.endingAdjustments);
    beginningWorked = beginning !== null;
    booked = withInventory(booked, beginning, ending);
    figures = withInventory(figures, beginning, ending);
  }
  const hasOpening = [...beforeBooks.values()].some((v) => v !== 0);
  const { booksStart } = setup;
  return {
    booked,
    figures,
    beginningKnown: beginningWorked || booksStart === null || from >= addDays(booksStart, -1),
    serviceCostBy: new Map(activity.filter((a) => setup.serviceAccounts.has(a.id)).map((a) => [a.id, a.balance])),
    openingNet: booked.netIncome - figures.netIncome,
    hasOpening,
    hasHistory: plan.overlap !== null,
    sales,
    atEnd: positionAt(atEnd),
    atEndBalances: atEnd,
    beforeBalances: before,
  };
}

// A month of the trend: as booked when it overlaps the history; otherwise
// the month's activity less what belongs before the books, its estimate
// from every income line of the month.
function trendMonth(month: string, plan: TrendPlan, setup: SnapshotSetup, totals: AccountTotal[][], beforeBooks: Map<number, number>, lines: readonly SalesLine[]): TrendMonth {
  const { from, to } = plan.span;
  if (plan.overlap) {
    const f = bookedFigures(totals[plan.activity], setup.inventoryCounter);
    return { month, sales: f.sales, operatingProfit: f.operatingProfit };
  }
  const estimate = summarizeSales(lines.filter((l) => l.date >= from && l.date <= to), 'product').cost;
  const f = snapshotFigures({
    period: lessBeforeBooks(totals[plan.activity], beforeBooks),
    before: [],
    atEnd: [],
    inventoryCounter: setup.inventoryCounter,
    estimatedCost: estimate,
    serviceAccounts: new Set(),
    noEstimates: setup.noEstimates,
  });
  return { month, sales: f.sales, operatingProfit: f.operatingProfit };
}

export async function loadSnapshot(month: string, basis: Basis, fiscalStart: number): Promise<Snapshot> {
  const setup = await loadSnapshotSetup(basis);
  const from = `${month}-01`;
  const to = lastDayOfMonth(month);
  const ytdFrom = fiscalYearStart(to, fiscalStart);
  const prev = previousMonth(month);
  const trendMonths = lastMonths(from, 12);

  const sets = new Datasets();
  const periods: DateSpan[] = [
    { from, to },
    { from: ytdFrom, to },
    { from: `${prev}-01`, to: addDays(from, -1) },
  ];
  const trendSpans = trendMonths.map((m) => ({ from: `${m}-01`, to: lastDayOfMonth(m) }));
  const spans = [...periods, ...trendSpans];
  const plans = periods.map((span) => planPeriod(span, setup, sets));
  const trendPlans = trendSpans.map((span) => planTrendMonth(span, setup, sets));
  const linesFrom = spans.reduce((first, s) => (s.from < first ? s.from : first), from);
  const [totals, lines, ...beforeBooks] = await Promise.all([
    datasetTotals(sets.ranges, basis),
    salesLines(linesFrom, to, basis),
    ...spans.map((s) => beforeBooksTotals(s.from, s.to, setup.booksStart)),
  ]);
  const otherIncomeIds = new Set(totals[plans[0].activity].filter((a) => a.type === 'income' && (a.detail === 'other_income' || a.detail === 'other_expense')).map((a) => a.id));
  const period = (i: number) => periodSnapshot(plans[i], setup, totals, beforeBooks[i], lines, otherIncomeIds);
  return {
    setup,
    month: period(0),
    ytd: period(1),
    previous: period(2),
    trend: trendMonths.map((m, i) => trendMonth(m, trendPlans[i], setup, totals, beforeBooks[3 + i], lines)),
    range: { from, to, ytdFrom },
  };
}
