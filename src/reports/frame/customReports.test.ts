import { describe, expect, test } from 'vitest';
import { canonicalJson, choicesChanged, describeCustomReport, parseCustomReports, type CustomReport } from './customReports';

const saved: CustomReport = { id: 'a', base: 'pl', period: 'this-month', from: '2026-03-01', to: '2026-03-31', options: { columnsBy: 'total', title: 'Mine' } };

describe('custom reports', () => {
  test('unreadable or odd settings read as no reports', () => {
    expect(parseCustomReports('{nope')).toEqual([]);
    expect(parseCustomReports('{"id": "x"}')).toEqual([]);
    expect(parseCustomReports('[{"id": "x", "base": "pl"}, 5]')).toHaveLength(1);
  });

  test('a change is any difference of the canonical choices; a preset’s dates and absent values do not count', () => {
    expect(canonicalJson({ b: 1, a: { d: undefined, c: 2 } })).toBe('{"a":{"c":2},"b":1}');
    const same = { base: 'pl' as const, period: 'this-month', from: '2026-04-01', to: '2026-04-30', options: { title: 'Mine', columnsBy: 'total' as const, basis: undefined } };
    expect(choicesChanged(same, saved)).toBe(false);
    expect(choicesChanged({ ...same, options: { ...same.options, showZero: true } }, saved)).toBe(true);
    const custom = { ...saved, period: 'custom' };
    expect(choicesChanged({ ...custom, to: '2026-04-01' }, custom)).toBe(true);
  });

  test.each([
    [{ base: 'bs', period: 'custom', to: '2026-03-31' }, 'Balance Sheet · As of 2026-03-31'],
    [{ base: 'pl', period: 'custom', from: '2026-01-01', to: '2026-03-31' }, 'Profit & Loss · 2026-01-01 to 2026-03-31'],
    [{ base: 'bs', period: 'end-last-month' }, 'Balance Sheet · End of last month'],
    [{ base: 'pl', period: 'year-to-date' }, 'Profit & Loss · Year to date'],
    [{ base: 'tx', period: 'odd' }, 'Transactions · odd'],
  ])('%o reads %s', (fields, text) => {
    expect(describeCustomReport({ ...saved, ...fields } as CustomReport)).toBe(text);
  });
});
