import { afterEach, describe, expect, it, vi } from 'vitest';
import { centsForCsv, safeFileName, toCsv } from './csv';
import { readShortcuts, SHORTCUTS_CHANGED_EVENT, togglePinned } from './shortcuts';
import { accountLabel, initials, withArticle } from './text';
import { withMember } from './selection';
import { reportAsOfDefault, storeCustomPeriod } from './reportPeriod';

afterEach(() => window.localStorage.clear());

describe('CSV', () => {
  it('quotes only fields that need it and ends every row with CR LF', () => {
    expect(toCsv([['a"b,c', null, 5, undefined], ['line\nbreak']])).toBe('"a""b,c",,5,\r\n"line\nbreak"\r\n');
  });

  it.each([
    ["=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"],
    ['+1+2', "'+1+2"],
    ['-2+3+cmd', "'-2+3+cmd"],
    ['@SUM(A1)', "'@SUM(A1)"],
    ['\tcell', "'\tcell"],
    ['\rcell', '"\'\rcell"'],
    ['-1234.56', '-1234.56'],
    ['-12.5%', '-12.5%'],
    ['-$1,234.56', '"-$1,234.56"'],
    ['+5', '+5'],
    ['-', "'-"],
    ['2025-03-14', '2025-03-14'],
    ["O'Brien = boss", "O'Brien = boss"],
  ])('a text cell %j is written %j: guarded when a spreadsheet would run it, never when it is a number', (text, written) => {
    expect(toCsv([[text]])).toBe(`${written}\r\n`);
  });

  it('leaves numbers as they are', () => {
    expect(toCsv([[-5, -0.5]])).toBe('-5,-0.5\r\n');
  });

  it.each([
    [-123456, '-1234.56'],
    [5, '0.05'],
    [-5, '-0.05'],
    [0, '0.00'],
  ])('centsForCsv(%i) is %s', (cents, text) => {
    expect(centsForCsv(cents)).toBe(text);
  });

  it.each([
    ['Q1: P&L / final', 'Q1- P&L - final'],
    ['  a<>|b  \t c ', 'a-b c'],
  ])('safeFileName(%j) is %j', (text, name) => {
    expect(safeFileName(text)).toBe(name);
  });
});

describe('text functions', () => {
  it.each([
    ['Ada Lovelace', 'AL'],
    ['  ada  ', 'A'],
    ['Mary Ann Smith', 'MS'],
    ['   ', ''],
  ])('initials(%j) is %j', (name, text) => {
    expect(initials(name)).toBe(text);
  });

  it('picks the article and the account label', () => {
    expect(withArticle(' Invoice')).toBe('an  Invoice');
    expect(withArticle('bill')).toBe('a bill');
    expect(accountLabel({ code: '4000', name: 'Sales' }, true)).toBe('4000 · Sales');
    expect(accountLabel({ code: '4000', name: 'Sales' }, false)).toBe('Sales');
    expect(accountLabel({ code: null, name: 'Sales' }, true)).toBe('Sales');
  });
});

describe('pinned pages', () => {
  it('toggles a page and announces the change', () => {
    const heard = vi.fn();
    window.addEventListener(SHORTCUTS_CHANGED_EVENT, heard);
    togglePinned('banking');
    togglePinned('reports');
    expect(readShortcuts()).toEqual(['banking', 'reports']);
    togglePinned('banking');
    expect(readShortcuts()).toEqual(['reports']);
    expect(heard).toHaveBeenCalledTimes(3);
    window.removeEventListener(SHORTCUTS_CHANGED_EVENT, heard);
  });

  it('reads a stored value that is not a list of texts as far as it can', () => {
    window.localStorage.setItem('wendrosil.shortcuts', '{"a":1}');
    expect(readShortcuts()).toEqual([]);
    window.localStorage.setItem('wendrosil.shortcuts', '["home", 3, null, "help"]');
    expect(readShortcuts()).toEqual(['home', 'help']);
    window.localStorage.setItem('wendrosil.shortcuts', 'not json');
    expect(readShortcuts()).toEqual([]);
  });
});

describe('report period', () => {
  it('is used on the day it was stored only', () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 2, 15, 12));
    storeCustomPeriod('2026-01-01', '2026-02-28');
    expect(reportAsOfDefault()).toBe('2026-02-28');
    vi.setSystemTime(new Date(2026, 2, 16, 12));
    expect(reportAsOfDefault()).toBe('2026-03-16');
    vi.useRealTimers();
  });
});

describe('selections', () => {
  it('puts in, takes out or flips one item, leaving the original as it was', () => {
    const chosen = new Set([1, 2]);
    expect([...withMember(chosen, 3, true)]).toEqual([1, 2, 3]);
    expect([...withMember(chosen, 1, false)]).toEqual([2]);
    expect([...withMember(chosen, 2)]).toEqual([1]);
    expect([...withMember(chosen, 4)]).toEqual([1, 2, 4]);
    expect([...chosen]).toEqual([1, 2]);
  });
});
