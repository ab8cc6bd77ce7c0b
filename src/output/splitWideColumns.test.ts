import { describe, expect, it } from 'vitest';
import { dealColumns, keepColumns } from './splitWideColumns';

describe('dealColumns', () => {
  it.each([
    [13, 5, [5, 4, 4]],
    [13, 12, [7, 6]],
    [12, 4, [4, 4, 4]],
    [13, 1, Array(13).fill(1)],
    [2, 1, [1, 1]],
  ])('%i columns fitting %i at a time → %j', (count, fit, sizes) => {
    expect(dealColumns(count, fit)).toEqual(sizes);
  });
});

describe('keepColumns', () => {
  // Two label columns, then Q1 over Jan-Mar and Q2 over Apr-Jun; the body
  // has a heading spanning the whole width.
  const html = `
    <table>
      <colgroup><col><col><col><col><col><col><col><col></colgroup>
      <thead>
        <tr><th></th><th></th><th colspan="3">Q1</th><th colspan="3">Q2</th></tr>
        <tr><th>Code</th><th>Account</th><th>Jan</th><th>Feb</th><th>Mar</th><th>Apr</th><th>May</th><th>Jun</th></tr>
      </thead>
      <tbody>
        <tr><td colspan="8">Income</td></tr>
        <tr><td>4000</td><td>Sales</td><td>1</td><td>2</td><td>3</td><td>4</td><td>5</td><td>6</td></tr>
      </tbody>
    </table>`;

  function cut(keep: number[]) {
    const holder = document.createElement('div');
    holder.innerHTML = html;
    const table = holder.querySelector('table')!;
    keepColumns(table, new Set(keep));
    return {
      cols: table.querySelectorAll('col').length,
      rows: [...table.rows].map((row) => [...row.cells].map((cell) => (cell.colSpan > 1 ? `${cell.textContent}×${cell.colSpan}` : cell.textContent))),
    };
  }

  it('keeps the labels and the chosen amounts, shortening spans to the cells they still cover', () => {
    expect(cut([0, 1, 4, 5])).toEqual({
      cols: 0,
      rows: [
        ['', '', 'Q1', 'Q2'],
        ['Code', 'Account', 'Mar', 'Apr'],
        ['Income×4'],
        ['4000', 'Sales', '3', '4'],
      ],
    });
    expect(cut([0, 1, 5, 6, 7]).rows[0]).toEqual(['', '', 'Q2×3']);
  });
});
