// A copy of a selection with one item put in or taken out, for React state
// that must not be changed in place. Without `on`, the item flips.
export function withMember<T>(set: ReadonlySet<T>, item: T, on: boolean = !set.has(item)): Set<T> {
  const next = new Set(set);
  if (on) next.add(item);
  else next.delete(item);
  return next;
}
