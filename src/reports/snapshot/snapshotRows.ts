// The rows of the monthly snapshot's tables and its CSV: pure functions of
// the loaded snapshot, so the page and the export say the same.
import { MONTH_NAMES, addDays } from '../../format';
import { centsForCsv, type CsvValue } from '../../ui';
import { shareText } from '../salesModel';
import type { PeriodSnapshot, Snapshot } from './snapshotData';
import { materialAccounts, positionAccounts, type PositionClass } from './snapshotFigures';

// Where a figure leads: the report, its dates and the accounts behind it.
export interface SnapshotDrill {
  view: 'profit-loss' | 'balance-sheet' | 'ar-aging' | 'ap-aging' | 'sales';
  from: string | null;
  to: string;
  highlight: { ids: number[]; label: string; note?: string } | null;
  productId?: number | null;
}

export interface Row {
  label: string;
  month: number | string;
  ytd: number | string;
  strong?: boolean;
  drill?: { month?: SnapshotDrill; ytd?: SnapshotDrill };
}

// "Mar 5"
export function shortDate(date: string): string {
  return `${MONTH_NAMES[Number(date.slice(5, 7)) - 1].slice(0, 3)} ${Number(date.slice(8, 10))}`;
}

// The day sales are counted from when the books start inside the year to
// date and no history covers the year's start; else null.
export function salesSince(s: Snapshot): string | null {
  const { booksStart, history } = s.setup;
  if (!booksStart || booksStart <= s.range.ytdFrom || booksStart > s.range.to) return null;
  if (history && history.from <= s.range.ytdFrom) return null;
  return booksStart;
}

export const costRowLabel = (s: Snapshot) =>
  s.setup.noEstimates ? 'Cost of goods sold' : s.setup.tracked ? 'Cost of what sold' : 'Cost of what sold (estimated)';

export const materialsRowLabel = (s: Snapshot) => (s.setup.tracked ? 'Untracked materials' : 'Materials variance (as booked vs. estimated)');

export const hasBeforeBooks = (s: Snapshot) => s.month.hasOpening || s.ytd.hasOpening;

// The accounts behind each of the figures of a period, for highlighting.
export function figureGroups(p: PeriodSnapshot, s: Snapshot) {
  const isOther = (detail: string | null) => detail === 'other_income' || detail === 'other_expense';
  const balances = p.atEndBalances;
  const materials = materialAccounts(balances, s.setup.inventoryCounter);
  const ids = (keep: (a: (typeof balances)[number]) => boolean) => balances.filter(keep).map((a) => a.id);
  return {
    sales: ids((a) => a.type === 'income' && !isOther(a.detail)),
    otherIncome: ids((a) => a.type === 'income' && isOther(a.detail)),
    materials: ids((a) => a.type === 'expense' && !isOther(a.detail) && materials.has(a.id)),
    serviceCosts: ids((a) => a.type === 'expense' && !isOther(a.detail) && !materials.has(a.id) && s.setup.serviceAccounts.has(a.id)),
    operatingCosts: ids((a) => a.type === 'expense' && !isOther(a.detail) && !materials.has(a.id) && !s.setup.serviceAccounts.has(a.id)),
    otherExpenses: ids((a) => a.type === 'expense' && isOther(a.detail)),
  };
}

// Drills into the profit and loss for the month and the year to date.
function plDrills(s: Snapshot, label: string, pick: (g: ReturnType<typeof figureGroups>) => number[]): Row['drill'] {
  const drill = (p: PeriodSnapshot, from: string): SnapshotDrill => ({ view: 'profit-loss', from, to: s.range.to, highlight: { ids: pick(figureGroups(p, s)), label } });
  return { month: drill(s.month, s.range.from), ytd: drill(s.ytd, s.range.ytdFrom) };
}

export function salesRows(s: Snapshot): Row[] {
  const m = s.month.figures;
  const y = s.ytd.figures;
  const rows: Row[] = [{ label: 'Sales', month: m.sales, ytd: y.sales, drill: plDrills(s, 'Sales', (g) => g.sales) }];
  const costShown = !(s.setup.noEstimates && m.margin === m.sales && y.margin === y.sales);
  if (costShown) {
    const cost = costRowLabel(s);
    const costDrill: SnapshotDrill = { view: 'sales', from: s.range.from, to: s.range.to, highlight: null };
    rows.push(
      {
        label: cost,
        month: -(m.estimatedCost + m.serviceCosts),
        ytd: -(y.estimatedCost + y.serviceCosts),
        drill: s.setup.noEstimates ? plDrills(s, cost, (g) => [...g.materials, ...g.serviceCosts]) : { month: costDrill, ytd: { ...costDrill, from: s.range.ytdFrom } },
      },
      { label: 'Margin', month: m.margin, ytd: y.margin, strong: true },
      { label: '% of sales', month: shareText(m.margin, m.sales), ytd: shareText(y.margin, y.sales) },
    );
  }
  rows.push(
    { label: 'Other costs: labor, freight, overhead', month: -m.operatingCosts, ytd: -y.operatingCosts, drill: plDrills(s, 'Other costs', (g) => g.operatingCosts) },
    { label: 'Operating profit', month: m.operatingProfit, ytd: y.operatingProfit, strong: true },
    { label: '% of sales', month: shareText(m.operatingProfit, m.sales), ytd: shareText(y.operatingProfit, y.sales) },
  );
  if (!s.setup.noEstimates) {
    rows.push({ label: materialsRowLabel(s), month: m.materialsDifference, ytd: y.materialsDifference, drill: plDrills(s, 'Materials', (g) => g.materials) });
  }
  if (m.otherNet !== 0 || y.otherNet !== 0) {
    rows.push({ label: 'Other income less other expenses', month: m.otherNet, ytd: y.otherNet, drill: plDrills(s, 'Other income and expenses', (g) => [...g.otherIncome, ...g.otherExpenses]) });
  }
  if (hasBeforeBooks(s)) {
    const since = salesSince(s);
    const label = since ? `Before moving in (${shortDate(s.range.ytdFrom)} – ${shortDate(addDays(since, -1))})` : 'Before moving in (opening balances)';
    rows.push({ label, month: s.month.openingNet, ytd: s.ytd.openingNet });
  }
  rows.push({ label: 'Net income as booked', month: s.month.booked.netIncome, ytd: s.ytd.booked.netIncome, strong: true });
  return rows;
}

export const showsInventory = (s: Snapshot) => s.setup.tracked || s.month.booked.beginningInventory !== 0 || s.month.booked.endingInventory !== 0;

export function bookedRows(s: Snapshot): Row[] {
  const m = s.month.booked;
  const y = s.ytd.booked;
  const known = s.ytd.beginningKnown;
  const ytdCell = (value: number) => (known ? value : '—');
  const rows: Row[] = [{ label: 'Income', month: m.sales + m.otherIncome, ytd: y.sales + y.otherIncome, drill: plDrills(s, 'Income', (g) => [...g.sales, ...g.otherIncome]) }];
  if (showsInventory(s)) {
    const inventoryIds = (p: PeriodSnapshot) => positionAccounts(p.atEndBalances, 'inventory');
    // The beginning is the day before the range, never before the day
    // before the books start.
    const beginning = (from: string): SnapshotDrill => {
      const floor = s.setup.booksStart ? addDays(s.setup.booksStart, -1) : null;
      const day = addDays(from, -1);
      return { view: 'balance-sheet', from: null, to: floor && day < floor ? floor : day, highlight: { ids: inventoryIds(s.month), label: 'Inventory' } };
    };
    const ending: SnapshotDrill = { view: 'balance-sheet', from: null, to: s.range.to, highlight: { ids: inventoryIds(s.month), label: 'Inventory' } };
    rows.push(
      { label: 'Beginning inventory', month: m.beginningInventory, ytd: ytdCell(y.beginningInventory), drill: { month: beginning(s.range.from), ytd: beginning(s.range.ytdFrom) } },
      { label: '+ Purchases', month: m.purchases, ytd: ytdCell(y.purchases) },
      { label: '− Ending inventory', month: -m.endingInventory, ytd: ytdCell(-y.endingInventory), drill: { month: ending, ytd: ending } },
      { label: 'Inventory used', month: -m.materials, ytd: -y.materials, drill: plDrills(s, 'Inventory used', (g) => g.materials) },
    );
  } else if (m.materials !== 0 || y.materials !== 0) {
    rows.push({ label: 'Cost of goods sold', month: -m.materials, ytd: -y.materials, drill: plDrills(s, 'Cost of goods sold', (g) => g.materials) });
  }
  rows.push(
    { label: 'Other expenses', month: -m.otherExpenses, ytd: -y.otherExpenses, drill: plDrills(s, 'Other expenses', (g) => [...g.serviceCosts, ...g.operatingCosts, ...g.otherExpenses]) },
    { label: 'Net income', month: m.netIncome, ytd: y.netIncome, strong: true },
  );
  return rows;
}

const POSITION_ROWS: [PositionClass, string, number, SnapshotDrill['view']][] = [
  ['cash', 'Cash (bank accounts)', 1, 'balance-sheet'],
  ['inventory', 'Inventory', 1, 'balance-sheet'],
  ['receivables', 'Owed by customers', 1, 'ar-aging'],
  ['payables', 'Owed to vendors', -1, 'ap-aging'],
  ['cards', 'Credit cards', -1, 'balance-sheet'],
  ['loans', 'Loans and other debts', -1, 'balance-sheet'],
];

export function positionRows(s: Snapshot): Row[] {
  const now = s.month.atEnd;
  const before = s.previous.atEnd;
  const monthBefore = addDays(s.range.from, -1);
  const drill = (kind: PositionClass, label: string, view: SnapshotDrill['view'], to: string, p: PeriodSnapshot): SnapshotDrill => ({
    view,
    from: null,
    to,
    highlight: view === 'balance-sheet' ? { ids: positionAccounts(p.atEndBalances, kind), label } : null,
  });
  return [
    ...POSITION_ROWS.filter(([key]) => now[key] !== 0 || before[key] !== 0).map(([key, label, sign, view]) => ({
      label,
      month: sign * now[key],
      ytd: sign * before[key],
      drill: { month: drill(key, label, view, s.range.to, s.month), ytd: drill(key, label, view, monthBefore, s.previous) },
    })),
    { label: 'Where you stand', month: now.total, ytd: before.total, strong: true },
  ];
}

export function snapshotCsv(s: Snapshot): CsvValue[][] {
  const cell = (v: number | string) => (typeof v === 'number' ? centsForCsv(v) : v);
  const m = s.month;
  const y = s.ytd;
  const row = (label: string, month: number | string, ytd: number | string): CsvValue[] => [label, cell(month), cell(ytd)];
  const rows: CsvValue[][] = [['', 'Month', 'Year to date'], row('Sales', m.figures.sales, y.figures.sales)];
  const cost = (p: PeriodSnapshot) => -(p.figures.estimatedCost + p.figures.serviceCosts);
  rows.push(
    row(costRowLabel(s), cost(m), cost(y)),
    row('Margin', m.figures.margin, y.figures.margin),
    row('Margin, % of sales', shareText(m.figures.margin, m.figures.sales), shareText(y.figures.margin, y.figures.sales)),
    row('Other costs', -m.figures.operatingCosts, -y.figures.operatingCosts),
    row('Operating profit', m.figures.operatingProfit, y.figures.operatingProfit),
    row('Operating profit, % of sales', shareText(m.figures.operatingProfit, m.figures.sales), shareText(y.figures.operatingProfit, y.figures.sales)),
  );
  if (!s.setup.noEstimates) rows.push(row(materialsRowLabel(s), m.figures.materialsDifference, y.figures.materialsDifference));
  rows.push(
    row('Other income less other expenses', m.figures.otherNet, y.figures.otherNet),
    row('Before moving in (opening balances)', m.openingNet, y.openingNet),
    row('Net income as booked', m.booked.netIncome, y.booked.netIncome),
    [],
    row('Income', m.booked.sales + m.booked.otherIncome, y.booked.sales + y.booked.otherIncome),
  );
  const known = y.beginningKnown;
  const ytdStock = (v: number) => (known ? v : '—');
  if (showsInventory(s)) {
    rows.push(
      row('Beginning inventory', m.booked.beginningInventory, ytdStock(y.booked.beginningInventory)),
      row('Purchases', m.booked.purchases, ytdStock(y.booked.purchases)),
      row('Ending inventory', -m.booked.endingInventory, ytdStock(-y.booked.endingInventory)),
      row('Inventory used', -m.booked.materials, -y.booked.materials),
    );
  } else {
    rows.push(row('Cost of goods sold', -m.booked.materials, -y.booked.materials));
  }
  rows.push(row('Other expenses', -m.booked.otherExpenses, -y.booked.otherExpenses), row('Net income', m.booked.netIncome, y.booked.netIncome), [], ['Where you stand', 'Month end', '']);
  const now = m.atEnd;
  rows.push(...POSITION_ROWS.map(([key, label, sign]) => [key === 'cash' ? 'Cash' : label, cell(sign * now[key])]), ['Total', cell(now.total)]);
  return rows;
}

// "A", "A and B", "A, B and C"
export function namesList(names: readonly string[]): string {
  if (names.length <= 1) return names.join('');
  return `${names.slice(0, -1).join(', ')} and ${names[names.length - 1]}`;
}
