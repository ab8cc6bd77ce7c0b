// The ranking shared by every type-to-search list: names that start with
// the query, or have a word that does, come first; names that merely
// contain it follow; each tier keeps the caller's order.
export function rankOptions<T extends { name: string }>(options: readonly T[], query: string, limit = 500): T[] {
  const q = query.trim().toLowerCase();
  if (q === '') return options.slice(0, limit);
  const starts: T[] = [];
  const contains: T[] = [];
  for (const option of options) {
    const name = option.name.toLowerCase();
    if (name.startsWith(q) || name.split(/\s+/).some((word) => word.startsWith(q))) starts.push(option);
    else if (name.includes(q)) contains.push(option);
  }
  return [...starts, ...contains].slice(0, limit);
}
