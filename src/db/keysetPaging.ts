// Paging through a long list by the keys of its rows: the next page starts
// after the last key shown, the previous one before the first, and the last
// page is read from the far end, so no page ever skips over rows to get
// there. "After" and "before" are in the order the list is shown.

export type PageCursor<K> = { at: 'first' } | { at: 'last' } | { after: K } | { before: K };

export interface PagePlace<K> {
  page: number;
  cursor: PageCursor<K>;
}

export function firstPlace<K>(): PagePlace<K> {
  return { page: 0, cursor: { at: 'first' } };
}

export const pageCount = (total: number, size: number) => Math.max(1, Math.ceil(total / size));

// How many rows the last page holds.
export const lastPageSize = (total: number, size: number) => total % size || size;

export function nextPlace<K>(place: PagePlace<K>, last: K | null, total: number, size: number): PagePlace<K> {
  if (last === null) return place;
  const page = place.page + 1;
  return { page, cursor: page >= pageCount(total, size) - 1 ? { at: 'last' } : { after: last } };
}

export function previousPlace<K>(place: PagePlace<K>, first: K | null): PagePlace<K> {
  if (place.page <= 1 || first === null) return firstPlace();
  return { page: place.page - 1, cursor: { before: first } };
}

// A remembered page beyond the pages there are now becomes the last one.
export function clampPlace<K>(place: PagePlace<K>, total: number, size: number): PagePlace<K> {
  const last = pageCount(total, size) - 1;
  if (place.page <= last) return place;
  return last === 0 ? firstPlace() : { page: last, cursor: { at: 'last' } };
}
