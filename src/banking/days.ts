// Dates as whole day numbers, so distances between dates are subtractions.
const known = new Map<string, number>();

// Days since 1970-01-01 of an ISO date.
export function dayNumber(date: string): number {
  let day = known.get(date);
  if (day === undefined) {
    day = Math.round(Date.UTC(Number(date.slice(0, 4)), Number(date.slice(5, 7)) - 1, Number(date.slice(8, 10))) / 86_400_000);
    if (known.size > 20_000) known.clear();
    known.set(date, day);
  }
  return day;
}

// The first index of a sorted list whose key is at least `key`.
export function lowerBound<T>(items: readonly T[], key: number, keyOf: (item: T) => number): number {
  let low = 0;
  let high = items.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (keyOf(items[middle]) < key) low = middle + 1;
    else high = middle;
  }
  return low;
}
