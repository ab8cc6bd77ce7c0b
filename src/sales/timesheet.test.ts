import { describe, expect, test } from 'vitest';
import { hoursText, mondayOf, readHours, timesheetChanges, timesheetRows, weekDates, type SheetEntry } from './timesheet';

describe('typed hours', () => {
  test.each([
    ['1:30', 90], ['1.5', 90], ['90m', 90], ['1h 30m', 90], ['1.5 hrs', 90], [' 1.5 Hours ', 90], ['1.5 hours 15', 105],
    ['.25', 15], ['45 min', 45], ['', 0], ['0', 0], ['2', 120],
  ])('%j reads as %i minutes', (text, minutes) => expect(readHours(text)).toBe(minutes));

  test.each(['1:75', 'abc', '1:5', '-1', '1.5.2', '90 seconds'])('%j cannot be read', (text) => expect(readHours(text)).toBeNull());

  test('hours show to two decimals without trailing zeros, empty for none', () => {
    expect([90, 100, 60, 0].map(hoursText)).toEqual(['1.5', '1.67', '1', '']);
  });
});

describe('weeks', () => {
  test('a Sunday belongs to the week that started the Monday before', () => {
    expect(mondayOf('2025-05-18')).toBe('2025-05-12');
    expect(mondayOf('2025-05-12')).toBe('2025-05-12');
    expect(mondayOf('2025-01-01')).toBe('2024-12-30');
    expect(weekDates('2024-12-30')).toEqual(['2024-12-30', '2024-12-31', '2025-01-01', '2025-01-02', '2025-01-03', '2025-01-04', '2025-01-05']);
  });
});

describe('the timesheet grid', () => {
  const entry = (id: number, date: string, minutes: number, more: Partial<SheetEntry> = {}): SheetEntry => ({
    id, date, minutes, customer_id: 7, project_id: null, product_id: null, billable: 1, billed_invoice_id: null, ...more,
  });
  const monday = '2025-05-12';

  test('entries group by customer, project, service and billable, with one empty row below', () => {
    const rows = timesheetRows([entry(2, '2025-05-13', 60), entry(1, '2025-05-12', 90), entry(3, '2025-05-12', 30, { billable: 0 }), entry(4, '2025-05-20', 60)], monday);
    expect(rows.map((r) => [r.customerId, r.billable, r.saved, r.cells.map((c) => c.text).join(',')])).toEqual([
      [7, true, true, '1.5,1,,,,,'],
      [7, false, true, '0.5,,,,,,'],
      [null, false, false, ',,,,,,'],
    ]);
  });

  test('a cell becomes an add, a set, a delete or nothing; several or billed entries are left alone', () => {
    const rows = timesheetRows(
      [entry(1, '2025-05-12', 90), entry(2, '2025-05-13', 60), entry(3, '2025-05-14', 30), entry(4, '2025-05-14', 30), entry(5, '2025-05-15', 60, { billed_invoice_id: 9 }), entry(6, '2025-05-16', 60)],
      monday,
    );
    const texts = ['1:30', '0', '2', '0', '3', '', '4'];
    rows[0].cells.forEach((cell, day) => (cell.text = texts[day]));
    const { changes, invalid } = timesheetChanges(rows, monday);
    expect(invalid.size).toBe(0);
    expect(changes.map((c) => (c.kind === 'add' ? [c.kind, c.date, c.minutes] : c.kind === 'set' ? [c.kind, c.id, c.minutes] : [c.kind, c.id]))).toEqual([
      ['delete', 2],
      ['set', 6, 180],
      ['add', '2025-05-18', 240],
    ]);
  });

  test('unreadable cells are named and nothing is written for them', () => {
    const rows = timesheetRows([], monday);
    rows[0].cells[2].text = '1:75';
    const { changes, invalid } = timesheetChanges(rows, monday);
    expect(changes).toEqual([]);
    expect([...invalid]).toEqual([`${rows[0].key}:2`]);
  });
});
