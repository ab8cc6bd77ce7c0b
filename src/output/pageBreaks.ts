// Where the pages of a printed report end, from the measured rows of its
// tables. Group headings, the lines of a group and its total are kept
// together where that costs little paper.

export type RowKind = 'heading' | 'total' | 'line';

export interface MeasuredRow {
  // Page pixels from the top of the printed piece.
  top: number;
  bottom: number;
  kind: RowKind;
  // Height of the table header that every page piece of this row's table
  // repeats above it.
  headerHeight: number;
}

export interface PageLayout {
  // Indexes of the rows that open a new page, ascending.
  breaks: number[];
  pages: number;
}

// Rows a total takes along to a new page, so it never stands alone there.
export const LINES_KEPT_WITH_TOTAL = 2;
// A heading this far down a page may move its whole group to the next one.
export const KEEP_GROUP_FROM = 1 / 3;
// Measurements are rounded by the browser; this much is "the same place".
const SLACK = 1;

export function pageBreaks(rows: readonly MeasuredRow[], end: number, pageHeight: number): PageLayout {
  const breaks: number[] = [];
  let pageStart = 0;
  let firstOnPage = 0;
  const startPageAt = (index: number) => {
    breaks.push(index);
    pageStart = rows[index].top - rows[index].headerHeight;
    firstOnPage = index;
  };
  const atPageTop = (index: number) => Math.abs(rows[index].top - rows[index].headerHeight - pageStart) <= SLACK;

  let i = 0;
  while (i < rows.length) {
    const pageEnd = pageStart + pageHeight;
    const row = rows[i];
    if (row.kind === 'heading' && !atPageTop(i) && headingMovesOn(rows, i, pageStart, pageHeight)) {
      startPageAt(i);
      i += 1;
      continue;
    }
    if (row.bottom <= pageEnd || atPageTop(i)) {
      // A row taller than a page cannot go anywhere better than the top of
      // one; it runs over and the next row starts a new page.
      i += 1;
      continue;
    }
    const chosen = breakRowFor(rows, i);
    const breakAt = chosen <= firstOnPage || atPageTop(chosen) ? i : chosen;
    startPageAt(breakAt);
    i = breakAt + 1;
  }

  let pages = breaks.length + 1;
  while (end > pageStart + pageHeight + SLACK) {
    pageStart += pageHeight;
    pages += 1;
  }
  return { breaks, pages };
}

// Whether a heading that is not at the top of its page should open the next
// one instead of ending this one.
function headingMovesOn(rows: readonly MeasuredRow[], index: number, pageStart: number, pageHeight: number): boolean {
  const pageEnd = pageStart + pageHeight;
  const heading = rows[index];
  const groupBottom = rows[groupEnd(rows, index)].bottom;
  const groupFits = groupBottom - (heading.top - heading.headerHeight) <= pageHeight;
  const lowOnPage = heading.top - pageStart >= pageHeight * KEEP_GROUP_FROM;
  if (groupFits && lowOnPage) return groupBottom > pageEnd;
  const next = rows[index + 1];
  return next !== undefined && next.bottom > pageEnd;
}

// The last row of the group a heading opens: its first total, or the row
// before the next heading, or the last row.
function groupEnd(rows: readonly MeasuredRow[], heading: number): number {
  for (let j = heading + 1; j < rows.length; j += 1) {
    if (rows[j].kind === 'total') return j;
    if (rows[j].kind === 'heading') return j - 1;
  }
  return rows.length - 1;
}

// The row that should open the next page when the row at `crossing` runs
// over the page end: a total brings the totals above it and a couple of
// lines along; a heading right above the break goes with it.
function breakRowFor(rows: readonly MeasuredRow[], crossing: number): number {
  let at = crossing;
  if (rows[crossing].kind === 'total') {
    while (at > 0 && rows[at - 1].kind === 'total') at -= 1;
    let taken = 0;
    while (taken < LINES_KEPT_WITH_TOTAL && at > 0 && rows[at - 1].kind === 'line') {
      at -= 1;
      taken += 1;
    }
  }
  if (at > 0 && rows[at - 1].kind === 'heading') at -= 1;
  return at;
}
