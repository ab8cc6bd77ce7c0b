import { describe, expect, it } from 'vitest';
import { pageBreaks, type MeasuredRow, type RowKind } from './pageBreaks';

const KINDS: Record<string, RowKind> = { H: 'heading', T: 'total', L: 'line' };

// Rows of 10px stacked from `from`, one per letter: H heading, T total, L line.
function stack(letters: string, from = 0, headerHeight = 0, height = 10): MeasuredRow[] {
  return [...letters.replace(/\s/g, '')].map((letter, i) => ({
    kind: KINDS[letter],
    top: from + i * height,
    bottom: from + (i + 1) * height,
    headerHeight,
  }));
}

const lastBottom = (rows: MeasuredRow[]) => rows[rows.length - 1].bottom;

describe('pageBreaks', () => {
  // Pages are 100px high throughout.
  it.each([
    { case: 'a report shorter than a page', rows: stack('HLLLT'), breaks: [], pages: 1 },
    { case: 'a line crossing the page end opens the next page', rows: stack('LLLLLLLLL LLL', 5), breaks: [9], pages: 2 },
    { case: 'a total crossing the end takes two lines along', rows: stack('LLLLLLLLL T', 5), breaks: [7], pages: 2 },
    { case: 'a total takes the totals above it and two lines', rows: stack('LLLLLL LL TT', 5), breaks: [6], pages: 2 },
    { case: 'a total stops at a heading, which goes along', rows: stack('LLLLLLL HL T', 5), breaks: [7], pages: 2 },
    {
      case: 'a heading low on the page moves on with its group',
      rows: stack('LLLLLL HLLLT', 5),
      breaks: [6],
      pages: 2,
    },
    {
      case: 'a heading near the top stays when its group is longer than a page',
      rows: stack('LL HLLLLLLLLLLLL', 0),
      breaks: [10],
      pages: 2,
    },
    {
      case: 'a heading whose next row crosses the end moves on even with a long group',
      rows: stack('LLLLLLLL H LLLLLLLLLLL', 5),
      breaks: [8, 18],
      pages: 3,
    },
    {
      case: 'the repeated header shortens the pages after the first',
      rows: stack('LLLLLLLL LLLLLLLL LLLL', 20, 20),
      breaks: [8, 16],
      pages: 3,
    },
  ])('$case', ({ rows, breaks, pages }) => {
    expect(pageBreaks(rows, lastBottom(rows), 100)).toEqual({ breaks, pages });
  });

  it('keeps a break before a total when the lines it would take open the page', () => {
    // Pages of 30px. On page two the lines above the totals are line 3,
    // which opens the page, and line 2 on the page before: the crossing
    // total goes to page three by itself.
    const rows = stack('LLL L TTT');
    expect(pageBreaks(rows, lastBottom(rows), 30)).toEqual({ breaks: [3, 6], pages: 3 });
  });

  it('lets a row taller than a page run over and adds pages for it', () => {
    const rows: MeasuredRow[] = [
      { kind: 'line', top: 0, bottom: 250, headerHeight: 0 },
      { kind: 'line', top: 250, bottom: 260, headerHeight: 0 },
    ];
    expect(pageBreaks(rows, 260, 100).breaks).toEqual([1]);
    expect(pageBreaks(rows.slice(0, 1), 250, 100)).toEqual({ breaks: [], pages: 3 });
  });

  it('adds pages when what follows the tables runs past the last page', () => {
    const rows = stack('LLL');
    expect(pageBreaks(rows, 230, 100).pages).toBe(3);
    expect(pageBreaks([], 40, 100)).toEqual({ breaks: [], pages: 1 });
  });
});
