// Management reports: packages of a cover page, a table of contents, notes
// pages and reports, kept in the company's settings and run for a period.
import { fiscalYearStart, periodRange, PERIOD_PRESETS, today, type DateRange } from '../../format';
import { settingsList } from '../frame/settingsList';
import { sanitizeNotes } from './notes';

export interface NotesPage {
  key: string;
  title: string;
  html: string;
}

export interface PackageItem {
  key: string;
  // A standard report id, or "custom:" and a custom report's id.
  report: string;
  period: 'package' | 'year-to-date';
  title?: string;
}

export interface Cover {
  title: string;
  subtitle: string;
  preparedBy: string;
  disclaimer: string;
  logo: boolean;
}

export interface ManagementReport {
  id: string;
  name: string;
  period: string;
  from: string;
  to: string;
  cover: Cover;
  contents: boolean;
  notes: NotesPage[];
  reports: PackageItem[];
  fewerPages?: boolean;
}

export const STANDARD_REPORTS: readonly { id: string; title: string }[] = [
  { id: 'snapshot', title: 'Monthly snapshot' },
  { id: 'profit-loss', title: 'Profit & Loss' },
  { id: 'balance-sheet', title: 'Balance Sheet' },
  { id: 'cash-flow', title: 'Statement of Cash Flows' },
  { id: 'sales', title: 'Sales' },
  { id: 'ar-aging', title: 'A/R Aging' },
  { id: 'ap-aging', title: 'A/P Aging' },
];

export const MANAGEMENT_REPORTS_KEY = 'management-reports';

// Notes are cleaned again whenever they are read: another computer may have
// stored anything.
function cleaned(record: ManagementReport): ManagementReport {
  const notes = Array.isArray(record.notes) ? record.notes : [];
  return { ...record, notes: notes.map((n) => ({ ...n, title: String(n.title ?? ''), html: sanitizeNotes(n.html) })), reports: Array.isArray(record.reports) ? record.reports : [] };
}

const store = settingsList<ManagementReport>(MANAGEMENT_REPORTS_KEY, (r) => ({ ...r, name: `${r.name} (copy)` }));

export const loadManagementReports = async () => (await store.load()).map(cleaned);
export const getManagementReport = async (id: string) => {
  const record = await store.get(id);
  return record ? cleaned(record) : null;
};
export const saveManagementReport = (record: Omit<ManagementReport, 'id'> & { id?: string }) =>
  store.save({ ...record, notes: record.notes.map((n) => ({ ...n, html: sanitizeNotes(n.html) })) });
export const deleteManagementReport = store.remove;
export const duplicateManagementReport = store.duplicate;

const newKey = () => crypto.randomUUID();

export function newItem(report = 'profit-loss', period: PackageItem['period'] = 'package', title?: string): PackageItem {
  return { key: newKey(), report, period, ...(title ? { title } : {}) };
}

export function newNotesPage(): NotesPage {
  return { key: newKey(), title: 'Report notes', html: '' };
}

export function newManagementReport(companyName: string, day: string = today(), fiscalStart = 1): Omit<ManagementReport, 'id'> {
  const range = periodRange('last-month', day, fiscalStart) as DateRange;
  return {
    name: 'Monthly management report',
    period: 'last-month',
    from: range.from,
    to: range.to,
    cover: { title: `${companyName} Management Report`, subtitle: '', preparedBy: '', disclaimer: '', logo: true },
    contents: true,
    notes: [],
    reports: [
      newItem('profit-loss'),
      newItem('profit-loss', 'year-to-date', 'Profit & Loss YTD'),
      newItem('balance-sheet'),
      newItem('ar-aging'),
      newItem('cash-flow'),
    ],
    fewerPages: true,
  };
}

export function packageRange(record: Pick<ManagementReport, 'period' | 'from' | 'to'>, fiscalStart: number, day: string = today()): DateRange {
  if (record.period === 'custom') return { from: record.from, to: record.to };
  return periodRange(record.period, day, fiscalStart) ?? { from: record.from, to: record.to };
}

export function itemRange(item: Pick<PackageItem, 'period'>, range: DateRange, fiscalStart: number): DateRange {
  if (item.period === 'year-to-date') return { from: fiscalYearStart(range.to, fiscalStart), to: range.to };
  return range;
}

export const customId = (report: string) => (report.startsWith('custom:') ? report.slice('custom:'.length) : null);

// The title a package shows for one of its reports.
export function itemTitle(item: PackageItem, customTitles: ReadonlyMap<string, string>): string {
  if (item.title) return item.title;
  const id = customId(item.report);
  if (id !== null) return customTitles.get(id) ?? 'Deleted custom report';
  return STANDARD_REPORTS.find((r) => r.id === item.report)?.title ?? item.report;
}

export function periodLabel(record: Pick<ManagementReport, 'period' | 'from' | 'to'>): string {
  if (record.period === 'custom') return `${record.from} to ${record.to}`;
  return PERIOD_PRESETS.find((p) => p.id === record.period)?.label ?? record.period;
}

// Moving a row swaps it with its neighbour.
export function moved<T>(list: readonly T[], index: number, by: -1 | 1): T[] {
  const other = index + by;
  if (other < 0 || other >= list.length) return [...list];
  const next = [...list];
  [next[index], next[other]] = [next[other], next[index]];
  return next;
}
