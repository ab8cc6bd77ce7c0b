// Hours as people type them, weeks from Monday, and the weekly timesheet:
// a person's week of time entries as a grid of hours, and the writes that
// turn an edited grid back into entries. Pure: the data layer is timeEntries.ts.
import { addDays, toIsoDate } from '../format';

const UNIT_HOURS = '(?:h|hr|hrs|hour|hours)';
const UNIT_MINUTES = '(?:m|min|mins|minute|minutes)';
const NUMBER = '(\\d+(?:\\.\\d*)?|\\.\\d+)';
const CLOCK = /^(\d+):([0-5]\d)$/;
const HOURS_ONLY = new RegExp(`^${NUMBER}\\s*${UNIT_HOURS}?$`);
const MINUTES_ONLY = new RegExp(`^(\\d+)\\s*${UNIT_MINUTES}$`);
const HOURS_AND_MINUTES = new RegExp(`^${NUMBER}\\s*${UNIT_HOURS}\\s*(\\d+)\\s*${UNIT_MINUTES}?$`);

// Typed hours in whole minutes: "1:30", "1.5", "90m", "1h 30m" and "1.5 hrs"
// are all 90; empty is 0; null when the text can't be read.
export function readHours(text: string): number | null {
  const typed = text.trim().toLowerCase();
  if (typed === '') return 0;
  let match = CLOCK.exec(typed);
  if (match) return Number(match[1]) * 60 + Number(match[2]);
  match = HOURS_ONLY.exec(typed);
  if (match) return Math.round(Number(match[1]) * 60);
  match = MINUTES_ONLY.exec(typed);
  if (match) return Number(match[1]);
  match = HOURS_AND_MINUTES.exec(typed);
  if (match) return Math.round(Number(match[1]) * 60) + Number(match[2]);
  return null;
}

// Minutes as hours to two decimals without trailing zeros; empty for 0.
export function hoursText(minutes: number): string {
  if (minutes === 0) return '';
  return String(Math.round((minutes / 60) * 100) / 100);
}

// The Monday of a date's week: a Sunday belongs to the week before.
export function mondayOf(date: string): string {
  const [y, m, d] = date.split('-').map(Number);
  const weekday = new Date(y, m - 1, d).getDay(); // 0 is Sunday
  return addDays(date, weekday === 0 ? -6 : 1 - weekday);
}

export const WEEKDAY_LABELS = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'] as const;

export function weekDates(monday: string): string[] {
  return WEEKDAY_LABELS.map((_, i) => addDays(monday, i));
}

// "MM/DD" under each day's name.
export const dayMonth = (date: string) => `${date.slice(5, 7)}/${date.slice(8, 10)}`;

export function thisMonday(): string {
  return mondayOf(toIsoDate(new Date()));
}

export interface SheetEntry {
  id: number;
  date: string;
  customer_id: number | null;
  project_id: number | null;
  product_id: number | null;
  minutes: number;
  billable: number;
  billed_invoice_id: number | null;
}

export interface SheetCell {
  entries: SheetEntry[];
  text: string; // what is typed; starts as the entries' hours
}

export interface SheetRow {
  key: number;
  customerId: number | null;
  projectId: number | null;
  productId: number | null;
  billable: boolean;
  saved: boolean; // a row of saved entries: its customer, project and service are fixed
  cells: SheetCell[]; // Monday to Sunday
}

export function emptySheetRow(key: number): SheetRow {
  return {
    key,
    customerId: null,
    projectId: null,
    productId: null,
    billable: false,
    saved: false,
    cells: WEEKDAY_LABELS.map(() => ({ entries: [], text: '' })),
  };
}

// A cell the grid can't change: several entries, or billed time.
export const cellIsFixed = (cell: SheetCell) => cell.entries.length > 1 || cell.entries.some((e) => e.billed_invoice_id !== null);

const cellMinutes = (cell: SheetCell) => cell.entries.reduce((sum, e) => sum + e.minutes, 0);

// The week's entries in id order, one row per customer, project, service and
// billable flag, and one empty row at the bottom.
export function timesheetRows(entries: readonly SheetEntry[], monday: string): SheetRow[] {
  const days = weekDates(monday);
  const rows = new Map<string, SheetRow>();
  for (const entry of [...entries].sort((a, b) => a.id - b.id)) {
    const day = days.indexOf(entry.date);
    if (day < 0) continue;
    const key = `${entry.customer_id}|${entry.project_id}|${entry.product_id}|${entry.billable ? 1 : 0}`;
    let row = rows.get(key);
    if (!row) {
      row = {
        ...emptySheetRow(rows.size),
        customerId: entry.customer_id,
        projectId: entry.project_id,
        productId: entry.product_id,
        billable: entry.billable === 1,
        saved: true,
      };
      rows.set(key, row);
    }
    row.cells[day].entries.push(entry);
  }
  const list = [...rows.values()];
  for (const row of list) for (const cell of row.cells) cell.text = hoursText(cellMinutes(cell));
  return [...list, emptySheetRow(list.length)];
}

export type SheetChange =
  | { kind: 'add'; date: string; row: SheetRow; minutes: number }
  | { kind: 'set'; id: number; minutes: number }
  | { kind: 'delete'; id: number };

export const UNREADABLE_HOURS_TEXT = "Some hours aren't readable. Type them like 1.5, 1:30 or 90m.";
export const BILLABLE_ROW_TEXT = 'Billable time needs a customer: choose one on each billable row.';

export interface SheetChanges {
  changes: SheetChange[];
  invalid: Set<string>; // "row key:day" of the cells that can't be read
}

// What saving the grid writes: per editable cell, nothing when its minutes
// are unchanged, an added entry, a changed one, or a deleted one.
export function timesheetChanges(rows: readonly SheetRow[], monday: string): SheetChanges {
  const days = weekDates(monday);
  const changes: SheetChange[] = [];
  const invalid = new Set<string>();
  for (const row of rows)
    row.cells.forEach((cell, day) => {
      if (cellIsFixed(cell)) return;
      const minutes = readHours(cell.text);
      if (minutes === null) {
        invalid.add(`${row.key}:${day}`);
        return;
      }
      const current = cellMinutes(cell);
      if (minutes === current) return;
      const [entry] = cell.entries;
      if (!entry) changes.push({ kind: 'add', date: days[day], row, minutes });
      else if (minutes === 0) changes.push({ kind: 'delete', id: entry.id });
      else changes.push({ kind: 'set', id: entry.id, minutes });
    });
  return { changes, invalid };
}

export function weekTotals(rows: readonly SheetRow[]): { days: number[]; week: number } {
  const days = WEEKDAY_LABELS.map((_, day) => rows.reduce((sum, row) => sum + (readHours(row.cells[day].text) ?? 0), 0));
  return { days, week: days.reduce((a, b) => a + b, 0) };
}
