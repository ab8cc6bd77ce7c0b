import { describe, expect, it } from 'vitest';
import {
  addDays,
  asOfText,
  daysBetween,
  describePeriod,
  fiscalYearStart,
  formatDate,
  formatLongDate,
  makeIsoDate,
  parseDateInput,
  periodRange,
  PERIOD_PRESETS,
} from './dates';

describe('parseDateInput with today 2026-03-15', () => {
  it.each([
    ['t', '2026-03-15'],
    ['Today', '2026-03-15'],
    ['2', '2026-03-02'],
    ['10/2', '2026-10-02'],
    ['12 25', '2026-12-25'],
    ['1/1/26', '2026-01-01'],
    ['010526', '2026-01-05'],
    ['01052025', '2025-01-05'],
    ['1.5.2025', '2025-01-05'],
    ['0105', '2026-01-05'],
    ['1/5/99', '1999-01-05'],
    ['1/5/46', '2046-01-05'],
    ['1/5/47', '1947-01-05'],
    ['2/30', null],
    ['2025/1/5', null],
    ['2025-1-5', '2025-01-05'],
    ['1/1/1899', null],
    ['1/5/2', null],
    ['1/5/202', null],
    ['123', null],
    ['32', null],
    ['1/2/3/4', null],
    ['jan 5', null],
    ['', null],
    ['2/29/2028', '2028-02-29'],
    ['2/29/2027', null],
  ])('%j gives %j', (input, expected) => {
    expect(parseDateInput(input, '2026-03-15')).toBe(expected);
  });
});

describe('periodRange', () => {
  it.each([
    ['this-month', '2026-03-15', 1, '2026-03-01', '2026-03-31'],
    ['last-month', '2026-03-15', 1, '2026-02-01', '2026-02-28'],
    ['this-quarter', '2026-03-15', 7, '2026-01-01', '2026-03-31'],
    ['this-year', '2026-03-15', 7, '2025-07-01', '2026-06-30'],
    ['year-to-date', '2026-03-15', 7, '2025-07-01', '2026-03-15'],
    ['year-to-last-month', '2026-03-15', 7, '2025-07-01', '2026-02-28'],
    ['last-year', '2026-03-15', 7, '2024-07-01', '2025-06-30'],
    ['last-month', '2026-01-10', 1, '2025-12-01', '2025-12-31'],
    ['year-to-last-month', '2026-01-10', 1, '2025-01-01', '2025-12-31'],
    ['this-quarter', '2026-01-10', 2, '2025-11-01', '2026-01-31'],
    ['this-quarter', '2026-08-10', 1, '2026-07-01', '2026-09-30'],
    ['this-year', '2026-08-10', 1, '2026-01-01', '2026-12-31'],
  ])('%s on %s with fiscal start %i is %s to %s', (preset, today, start, from, to) => {
    expect(periodRange(preset, today, start)).toEqual({ from, to });
  });

  it('knows every preset and refuses an unknown one', () => {
    for (const { id } of PERIOD_PRESETS) expect(periodRange(id, '2026-03-15')).not.toBeNull();
    expect(periodRange('next-decade', '2026-03-15')).toBeNull();
  });
});

describe('describePeriod', () => {
  it.each([
    ['2025-03-01', '2025-03-31', 'March 2025'],
    ['2025-01-01', '2025-12-31', '2025'],
    ['2025-01-01', '2025-03-31', 'Jan – Mar 2025'],
    ['2024-11-01', '2025-02-28', 'Nov 2024 – Feb 2025'],
    ['2025-01-05', '2025-01-05', 'Jan 5, 2025'],
    ['2025-01-05', '2025-01-09', 'Jan 5 – 9, 2025'],
    ['2025-01-05', '2025-02-09', 'Jan 5 – Feb 9, 2025'],
    ['2024-12-05', '2025-01-09', 'Dec 5, 2024 – Jan 9, 2025'],
  ])('%s to %s reads %j', (from, to, text) => {
    expect(describePeriod(from, to)).toBe(text);
  });
});

describe('date arithmetic and display', () => {
  it('formats dates', () => {
    expect(formatDate('2025-01-05')).toBe('01/05/2025');
    expect(formatDate('')).toBe('');
    expect(formatLongDate('2025-01-05')).toBe('January 5, 2025');
    expect(asOfText('2025-01-05')).toBe('as of Jan 5, 2025');
  });

  it('steps across months, years and daylight-saving changes', () => {
    expect(addDays('2025-12-31', 1)).toBe('2026-01-01');
    expect(addDays('2024-03-01', -1)).toBe('2024-02-29');
    expect(daysBetween('2025-03-01', '2025-04-01')).toBe(31);
    expect(daysBetween('2025-11-10', '2025-10-31')).toBe(-10);
  });

  it('finds the fiscal year start', () => {
    expect(fiscalYearStart('2026-03-15', 7)).toBe('2025-07-01');
    expect(fiscalYearStart('2026-07-01', 7)).toBe('2026-07-01');
    expect(fiscalYearStart('2026-03-15')).toBe('2026-01-01');
  });

  it.each([
    [2024, 2, 29, '2024-02-29'],
    [1900, 2, 29, null],
    [2000, 2, 29, '2000-02-29'],
    [2199, 12, 31, '2199-12-31'],
    [2200, 1, 1, null],
    [2025, 13, 1, null],
    [2025, 4, 31, null],
    [2025, 4, 0, null],
  ])('makeIsoDate(%i, %i, %i) is %j', (y, m, d, expected) => {
    expect(makeIsoDate(y, m, d)).toBe(expected);
  });
});
