// How a statement report's customisation becomes datasets (date ranges with
// optional tag filters, each queried separately) and columns (how each cell
// is computed from the datasets). Dates here use UTC calendar arithmetic, so
// the results never depend on the computer's time zone.

import { MONTH_ABBREVIATIONS } from '../../format';

export type ColumnsBy = 'total' | 'month' | 'quarter' | 'year' | 'project' | 'track1' | 'track2';
export type CompareTo = 'none' | 'previous-period' | 'previous-year';
export type TagKind = 'project' | 'track1' | 'track2';
export type TagColumn = 'project_id' | 'track1_id' | 'track2_id';

export interface ReportCustomization {
  columnsBy: ColumnsBy;
  compareTo: CompareTo;
  dollarChange: boolean;
  percentChange: boolean;
  percentOfIncome: boolean;
  showZero: boolean;
  basis?: 'accrual' | 'cash';
  tags?: Partial<Record<TagKind, number | null>>;
  fitOnePage?: boolean;
  hideColumns?: string[];
  hideTotals?: boolean;
}

export const DEFAULT_REPORT_CUSTOMIZATION: ReportCustomization = {
  columnsBy: 'total',
  compareTo: 'none',
  dollarChange: true,
  percentChange: true,
  percentOfIncome: false,
  showZero: false,
};

export const TAG_COLUMNS: Readonly<Record<TagKind, TagColumn>> = {
  project: 'project_id',
  track1: 'track1_id',
  track2: 'track2_id',
};

export interface Dataset {
  from: string | null;
  to: string;
  tag?: { column: TagColumn; id: number | null };
  budget?: boolean;
}

export type ColumnKind = 'amount' | 'percent-of-income' | 'change' | 'percent-change' | 'percent-of';

export interface Column {
  kind: ColumnKind;
  key: string;
  label: string;
  group?: string;
  data?: number;
  a?: number;
  b?: number;
}

export interface Period {
  label: string;
  from: string;
  to: string;
}

export interface TagChoice {
  id: number;
  name: string;
}

export type TagLists = Partial<Record<TagKind, TagChoice[]>>;

// --- calendar arithmetic -------------------------------------------------

const pad2 = (n: number) => String(n).padStart(2, '0');

function ymd(date: string): [number, number, number] {
  const [y, m, d] = date.split('-').map(Number);
  return [y, m, d];
}

// A date from parts that may overflow (month 13, day 0), in UTC.
function utcDate(year: number, month: number, day: number): string {
  const date = new Date(Date.UTC(2000, 0, 1));
  date.setUTCFullYear(year, month - 1, day);
  return `${date.getUTCFullYear()}-${pad2(date.getUTCMonth() + 1)}-${pad2(date.getUTCDate())}`;
}

function utcAddDays(date: string, days: number): string {
  const [y, m, d] = ymd(date);
  return utcDate(y, m, d + days);
}

function utcDaysBetween(a: string, b: string): number {
  const [ay, am, ad] = ymd(a);
  const [by, bm, bd] = ymd(b);
  return Math.round((Date.UTC(by, bm - 1, bd) - Date.UTC(ay, am - 1, ad)) / 86_400_000);
}

const monthIndex = (y: number, m: number) => y * 12 + (m - 1);
const lastDay = (y: number, m: number) => utcDate(y, m + 1, 0);
const maxDate = (a: string, b: string) => (a > b ? a : b);
const minDate = (a: string, b: string) => (a < b ? a : b);

// --- periods and comparison ranges --------------------------------------

export function periodColumns(from: string, to: string, unit: 'month' | 'quarter' | 'year', fiscalStart = 1): Period[] {
  let [y, m] = ymd(from);
  const offset = (m - fiscalStart + 12) % 12;
  if (unit === 'quarter') m -= offset % 3;
  if (unit === 'year') m -= offset;
  if (m < 1) {
    m += 12;
    y -= 1;
  }
  const [toY, toM] = ymd(to);
  const step = unit === 'month' ? 1 : unit === 'quarter' ? 3 : 12;
  const periods: Period[] = [];
  for (let i = monthIndex(y, m); i <= monthIndex(toY, toM); i += step) {
    const py = Math.floor(i / 12);
    const pm = (i % 12) + 1;
    periods.push({
      label: periodLabel(py, pm, unit, fiscalStart),
      from: maxDate(utcDate(py, pm, 1), from),
      to: minDate(lastDay(py, pm + step - 1), to),
    });
  }
  return periods;
}

function periodLabel(year: number, month: number, unit: 'month' | 'quarter' | 'year', fiscalStart: number): string {
  if (unit === 'month') return `${MONTH_ABBREVIATIONS[month - 1]} ${year}`;
  // A fiscal year is named by the calendar year in which it ends.
  const startYear = month >= fiscalStart ? year : year - 1;
  const fiscalYear = fiscalStart === 1 ? startYear : startYear + 1;
  if (unit === 'year') return fiscalStart === 1 ? String(year) : `FY ${fiscalYear}`;
  const quarter = Math.floor(((month - fiscalStart + 12) % 12) / 3) + 1;
  return fiscalStart === 1 ? `Q${quarter} ${year}` : `FQ${quarter} ${fiscalYear}`;
}

export function wholeMonths(from: string, to: string): number | null {
  const [fy, fm, fd] = ymd(from);
  const [ty, tm] = ymd(to);
  if (fd !== 1 || to !== lastDay(ty, tm)) return null;
  return monthIndex(ty, tm) - monthIndex(fy, fm) + 1;
}

export function previousPeriod(from: string, to: string): { from: string; to: string } {
  const months = wholeMonths(from, to);
  const end = utcAddDays(from, -1);
  if (months !== null) {
    const [fy, fm] = ymd(from);
    return { from: utcDate(fy, fm - months, 1), to: end };
  }
  const days = utcDaysBetween(from, to) + 1;
  return { from: utcAddDays(end, -(days - 1)), to: end };
}

export function sameDayLastYear(date: string): string {
  const [y, m, d] = ymd(date);
  const last = Number(lastDay(y - 1, m).slice(8));
  return utcDate(y - 1, m, Math.min(d, last));
}

export function endOfPreviousMonth(date: string): string {
  const [y, m] = ymd(date);
  return utcDate(y, m, 0);
}

const monthDay = (date: string) => {
  const [, m, d] = ymd(date);
  return `${MONTH_ABBREVIATIONS[m - 1]} ${d}`;
};

export function shortDateLabel(date: string): string {
  return `${monthDay(date)}, ${ymd(date)[0]}`;
}

export function rangeLabel(from: string, to: string): string {
  if (ymd(from)[0] === ymd(to)[0]) return `${monthDay(from)} – ${monthDay(to)}, ${ymd(to)[0]}`;
  return `${shortDateLabel(from)} – ${shortDateLabel(to)}`;
}

// --- columns --------------------------------------------------------------

export function compareColumns(
  current: { label: string },
  comparison: { label: string },
  c: ReportCustomization,
  withPercentOfIncome: boolean,
): Column[] {
  const columns: Column[] = [{ kind: 'amount', key: 'cur', label: current.label, data: 0 }];
  if (withPercentOfIncome) columns.push({ kind: 'percent-of-income', key: 'cur-pct', label: '% of income', data: 0 });
  columns.push({ kind: 'amount', key: 'cmp', label: comparison.label, data: 1 });
  if (withPercentOfIncome) columns.push({ kind: 'percent-of-income', key: 'cmp-pct', label: '% of income', data: 1 });
  if (c.dollarChange) columns.push({ kind: 'change', key: 'chg', label: '$ change', a: 0, b: 1 });
  if (c.percentChange) columns.push({ kind: 'percent-change', key: 'pchg', label: '% change', a: 0, b: 1 });
  return columns;
}

function amountWithPercent(key: string, label: string, data: number, percent: boolean): Column[] {
  const columns: Column[] = [{ kind: 'amount', key, label, data }];
  if (percent) columns.push({ kind: 'percent-of-income', key: `${key}-pct`, label: '% of income', data });
  return columns;
}

const isTagKind = (by: ColumnsBy): by is TagKind => by === 'project' || by === 'track1' || by === 'track2';

export function profitLossColumns(
  from: string,
  to: string,
  c: ReportCustomization,
  fiscalStart = 1,
  tagLists: TagLists = {},
): { datasets: Dataset[]; columns: Column[] } {
  const percent = c.percentOfIncome;
  const datasets: Dataset[] = [];
  const columns: Column[] = [];
  const by = c.columnsBy;

  if (isTagKind(by)) {
    const column = TAG_COLUMNS[by];
    const chosen = c.tags?.[by] ?? null;
    const tags = (tagLists[by] ?? []).filter((t) => chosen === null || t.id === chosen);
    const named: { id: number | null; name: string }[] = [...tags];
    if (chosen === null) named.push({ id: null, name: by === 'project' ? 'No project' : 'Not tagged' });
    named.forEach((tag, i) => {
      datasets.push({ from, to, tag: { column, id: tag.id } });
      columns.push(...amountWithPercent(`t${i}`, tag.name, i, percent));
    });
    datasets.push({ from, to });
    columns.push(...amountWithPercent('total', 'Total', datasets.length - 1, percent));
    return { datasets, columns };
  }

  if (by === 'month' || by === 'quarter' || by === 'year') {
    const periods = periodColumns(from, to, by, fiscalStart);
    periods.forEach((period, i) => {
      datasets.push({ from: period.from, to: period.to });
      columns.push(...amountWithPercent(`p${i}`, period.label, i, percent));
    });
    if (periods.length > 1) {
      datasets.push({ from, to });
      columns.push(...amountWithPercent('total', 'Total', datasets.length - 1, percent));
    }
    return { datasets, columns };
  }

  if (c.compareTo !== 'none') {
    const comparison =
      c.compareTo === 'previous-year'
        ? { from: sameDayLastYear(from), to: sameDayLastYear(to) }
        : previousPeriod(from, to);
    return {
      datasets: [{ from, to }, comparison],
      columns: compareColumns(
        { label: rangeLabel(from, to) },
        { label: rangeLabel(comparison.from, comparison.to) },
        c,
        percent,
      ),
    };
  }

  return { datasets: [{ from, to }], columns: amountWithPercent('cur', 'Amount', 0, percent) };
}

export function budgetColumns(
  from: string,
  to: string,
  c: ReportCustomization,
  fiscalStart = 1,
): { datasets: Dataset[]; columns: Column[] } {
  let periods: (Period & { key: string })[] =
    c.columnsBy === 'month' || c.columnsBy === 'quarter'
      ? periodColumns(from, to, c.columnsBy, fiscalStart).map((p, i) => ({ ...p, key: `p${i}` }))
      : [];
  if (periods.length > 1) periods.push({ label: 'Total', from, to, key: 'total' });
  else periods = [{ label: '', from, to, key: periods.length === 1 ? 'p0' : 'total' }];

  const datasets: Dataset[] = [];
  const columns: Column[] = [];
  for (const period of periods) {
    const actual = datasets.push({ from: period.from, to: period.to }) - 1;
    const budget = datasets.push({ from: period.from, to: period.to, budget: true }) - 1;
    const group = period.label || undefined;
    const p = period.key;
    columns.push({ kind: 'amount', key: `${p}-actual`, label: 'Actual', group, data: actual });
    columns.push({ kind: 'amount', key: `${p}-budget`, label: 'Budget', group, data: budget });
    if (c.dollarChange) columns.push({ kind: 'change', key: `${p}-over`, label: 'Over budget', group, a: actual, b: budget });
    if (c.percentChange) columns.push({ kind: 'percent-of', key: `${p}-pct`, label: '% of budget', group, a: actual, b: budget });
  }
  return { datasets, columns };
}

export function balanceSheetColumns(
  asOf: string,
  c: ReportCustomization,
  fiscalStart = 1,
): { datasets: Dataset[]; columns: Column[] } {
  if (c.compareTo === 'none') {
    return { datasets: [{ from: null, to: asOf }], columns: [{ kind: 'amount', key: 'cur', label: 'Amount', data: 0 }] };
  }
  let end: string;
  if (c.compareTo === 'previous-year') {
    const [y, m] = ymd(asOf);
    const fiscalYear = m >= fiscalStart ? y : y - 1;
    end = utcDate(fiscalYear, fiscalStart, 0);
  } else {
    end = endOfPreviousMonth(asOf);
  }
  return {
    datasets: [
      { from: null, to: asOf },
      { from: null, to: end },
    ],
    columns: compareColumns({ label: shortDateLabel(asOf) }, { label: shortDateLabel(end) }, c, false),
  };
}

export function datasetFilter(c: ReportCustomization, dataset: Dataset): Partial<Record<TagColumn, number | null>> {
  const filter: Partial<Record<TagColumn, number | null>> = {};
  for (const kind of Object.keys(TAG_COLUMNS) as TagKind[]) {
    const id = c.tags?.[kind];
    if (id !== undefined && id !== null) filter[TAG_COLUMNS[kind]] = id;
  }
  if (dataset.tag) filter[dataset.tag.column] = dataset.tag.id;
  return filter;
}

// Pages of at most `most` columns; columns of one group are never split.
export function pageColumns(columns: readonly Column[], most = 12): Column[][] {
  const blocks: Column[][] = [];
  for (const column of columns) {
    const last = blocks[blocks.length - 1];
    if (last && column.group !== undefined && last[0].group === column.group) last.push(column);
    else blocks.push([column]);
  }
  const pages: Column[][] = [];
  for (const block of blocks) {
    const page = pages[pages.length - 1];
    if (page && page.length + block.length <= most) page.push(...block);
    else pages.push([...block]);
  }
  return pages;
}

// --- lines and cells ------------------------------------------------------

export interface StatementLine {
  key: string;
  accountId?: number | null;
  code?: string | null;
  name: string;
  amount: number;
  group?: string | null;
}

export interface MergedLine {
  key: string;
  accountId: number | null;
  code: string | null;
  name: string;
  amounts: number[];
  group: string | null;
}

export interface MergedSection {
  lines: MergedLine[];
  totals: number[];
}

const nameOrder = new Intl.Collator('en', { sensitivity: 'base', numeric: true });

export function mergeDatasets(perDataset: readonly { lines: readonly StatementLine[]; total: number }[]): MergedSection {
  const merged = new Map<string, MergedLine>();
  perDataset.forEach(({ lines }, index) => {
    for (const line of lines) {
      let entry = merged.get(line.key);
      if (!entry) {
        entry = {
          key: line.key,
          accountId: line.accountId ?? null,
          code: line.code ?? null,
          name: line.name,
          amounts: perDataset.map(() => 0),
          group: line.group ?? null,
        };
        merged.set(line.key, entry);
      }
      entry.amounts[index] = line.amount;
    }
  });
  const all = Array.from(merged.values());
  const accounts = all.filter((l) => l.accountId !== null).sort((a, b) => nameOrder.compare(a.name, b.name));
  const derived = all.filter((l) => l.accountId === null);
  return { lines: [...accounts, ...derived], totals: perDataset.map((d) => d.total) };
}

export type Cell = { money: number } | { ratio: number | null };

function ratio(numerator: number, divisor: number): number | null {
  return divisor === 0 ? null : numerator / divisor;
}

export function columnCells(columns: readonly Column[], amounts: readonly number[], income: readonly number[] = []): Cell[] {
  const at = (i: number | undefined) => (i === undefined ? 0 : (amounts[i] ?? 0));
  return columns.map((column): Cell => {
    switch (column.kind) {
      case 'amount':
        return { money: at(column.data) };
      case 'change':
        return { money: at(column.a) - at(column.b) };
      case 'percent-change':
        return { ratio: ratio(at(column.a) - at(column.b), Math.abs(at(column.b))) };
      case 'percent-of':
        return { ratio: ratio(at(column.a), at(column.b)) };
      case 'percent-of-income':
        return { ratio: ratio(at(column.data), column.data === undefined ? 0 : (income[column.data] ?? 0)) };
      default:
        return { money: 0 };
    }
  });
}

export function formatRatio(value: number | null | undefined): string {
  if (value === null || value === undefined || !Number.isFinite(value)) return '—';
  // Halves round away from zero, so a fall reads as far as the same rise
  // (Math.round alone takes −6.25 to −6.2 but 6.25 to 6.3).
  const percent = (Math.sign(value) * Math.round(Math.abs(value) * 1000)) / 10;
  const text = Math.abs(percent).toFixed(1);
  return percent < 0 ? `−${text}%` : `${text}%`;
}

// --- customisation chips --------------------------------------------------

export interface Chip {
  key: string;
  label: string;
  undo: Partial<ReportCustomization> | null;
}

export function customizationChips(c: ReportCustomization, kind: 'pl' | 'bs' | 'bva', defaultBasis: 'accrual' | 'cash' = 'accrual'): Chip[] {
  const chips: Chip[] = [];
  if (c.basis && c.basis !== defaultBasis) {
    chips.push({ key: 'basis', label: c.basis === 'cash' ? 'Cash basis' : 'Accrual basis', undo: { basis: undefined } });
  }
  if (kind === 'bva') {
    if (c.columnsBy !== 'total') chips.push({ key: 'columns', label: `By ${c.columnsBy}`, undo: { columnsBy: 'total' } });
    if (!c.dollarChange) chips.push({ key: 'dollarChange', label: 'No over budget', undo: { dollarChange: true } });
    if (!c.percentChange) chips.push({ key: 'percentChange', label: 'No % of budget', undo: { percentChange: true } });
  }
  if (kind === 'pl' && c.columnsBy !== 'total') {
    const label =
      c.columnsBy === 'project' ? 'By project' : isTagKind(c.columnsBy) ? 'By category' : `By ${c.columnsBy}`;
    chips.push({ key: 'columns', label, undo: { columnsBy: 'total' } });
  }
  const comparing = c.compareTo !== 'none' && (kind === 'bs' || (kind === 'pl' && c.columnsBy === 'total'));
  if (comparing) {
    const label =
      c.compareTo === 'previous-year'
        ? kind === 'bs'
          ? 'vs. last year end'
          : 'vs. last year'
        : kind === 'bs'
          ? 'vs. last month end'
          : 'vs. previous period';
    chips.push({ key: 'compare', label, undo: { compareTo: 'none' } });
  }
  if (kind === 'pl' && c.percentOfIncome) chips.push({ key: 'percentOfIncome', label: '% of income', undo: { percentOfIncome: false } });
  if (c.showZero) chips.push({ key: 'showZero', label: 'Showing zero rows', undo: { showZero: false } });
  if (c.fitOnePage) chips.push({ key: 'fitOnePage', label: 'Fewer pages', undo: { fitOnePage: false } });
  const hidden = c.hideColumns?.length ?? 0;
  if (hidden > 0) {
    chips.push({ key: 'hideColumns', label: `${hidden} column${hidden === 1 ? '' : 's'} hidden`, undo: { hideColumns: [] } });
  }
  if (c.hideTotals) chips.push({ key: 'hideTotals', label: 'No totals', undo: { hideTotals: false } });
  return chips;
}
