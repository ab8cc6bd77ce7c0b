import { describe, expect, it } from 'vitest';
import { toCsv } from '../ui';
import { readBankDate, readCsv } from '.';

describe('readCsv', () => {
  it('reads quoted commas, line breaks and doubled quotes, any line end, and drops blank rows and a byte-order mark', () => {
    const text = '\uFEFFName,Memo\r\n"Lee, Ann","said ""hi""\nthen left"\r\n,  \n\rlast,row';
    expect(readCsv(text)).toEqual([
      ['Name', 'Memo'],
      ['Lee, Ann', 'said "hi"\nthen left'],
      ['last', 'row'],
    ]);
  });

  it('adds no empty row for a final line end, and keeps empty cells', () => {
    expect(readCsv('a,,b\n')).toEqual([['a', '', 'b']]);
  });

  it('reads cells an export guarded against formulas as they were, whatever the row', () => {
    const exported = toCsv([
      ["=cmd|' /C calc'!A0", '-2+3', '@home', '-12.50'],
      ["O'Brien", "'quoted'", '\tTabbed'],
    ]);
    expect(readCsv(exported)).toEqual([
      ["=cmd|' /C calc'!A0", '-2+3', '@home', '-12.50'],
      ["O'Brien", "'quoted'", '\tTabbed'],
    ]);
  });
});

describe('readBankDate', () => {
  it.each([
    ['2025-1-5', '2025-01-05'],
    ['2025-01-05T10:00:00', '2025-01-05'],
    ['20250105120000[-5:EST]', '2025-01-05'],
    ['1/5/25', '2025-01-05'],
    ['01.05.2025', '2025-01-05'],
    ['1-5-2025', '2025-01-05'],
    ['5-Jan-25', '2025-01-05'],
    ['05 January 2025', '2025-01-05'],
    ['5 Jan. 2025', '2025-01-05'],
    ['January 5, 2025', '2025-01-05'],
    ['Jan 5 2025', '2025-01-05'],
    ['2024-02-30', null],
    ['2/30/2024', null],
    ['1/5-2025', null],
    ['31-Foo-25', null],
    ['', null],
    ['total', null],
  ])('%s → %s', (text, date) => {
    expect(readBankDate(text)).toBe(date);
  });
});
