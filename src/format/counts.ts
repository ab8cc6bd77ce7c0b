// A count with its noun, the noun in the plural unless the count is 1:
// "1 row", "0 rows", "3 accounts".
export const countOf = (n: number, noun: string) => `${n} ${noun}${n === 1 ? '' : 's'}`;
