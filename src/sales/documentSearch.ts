// The search of document lists and registers: ">100", "<=$1,000", "$250"
// compare the amount; anything else must have every word somewhere in the
// row's texts (or be the amount itself). One reading of the typed text
// serves the lists held in memory and the registers searched in SQL.
import { parseMoney } from '../format';

export type DocumentSearch =
  | { kind: 'all' }
  | { kind: 'amount'; op: '>' | '<' | '>=' | '<=' | '='; cents: number }
  | { kind: 'words'; words: string[]; cents: number | null };

const AMOUNT_TEXT = /^\$?([\d,]*\.?\d*)$/;

function readAmount(text: string): number | null {
  const match = AMOUNT_TEXT.exec(text);
  if (!match || match[1] === '' || (match[1].match(/\./g) ?? []).length > 1 || !/\d/.test(match[1])) return null;
  return parseMoney(match[1]);
}

export function matchDocumentSearch(text: string): DocumentSearch {
  const query = text.trim().toLowerCase();
  if (query === '') return { kind: 'all' };
  const operator = /^(>=|<=|>|<|\$)\s*(.*)$/.exec(query);
  if (operator) {
    const rest = operator[2].trim();
    if (rest === '' || rest === '$') return { kind: 'all' };
    const cents = readAmount(rest);
    if (cents !== null) {
      const op = operator[1] === '$' ? '=' : (operator[1] as '>' | '<' | '>=' | '<=');
      return { kind: 'amount', op, cents };
    }
  }
  return { kind: 'words', words: query.split(/\s+/), cents: readAmount(query) };
}

function compare(op: '>' | '<' | '>=' | '<=' | '=', a: number, b: number): boolean {
  switch (op) {
    case '>':
      return a > b;
    case '<':
      return a < b;
    case '>=':
      return a >= b;
    case '<=':
      return a <= b;
    default:
      return a === b;
  }
}

export function documentMatches(search: DocumentSearch, texts: readonly (string | null | undefined)[], amount: number): boolean {
  if (search.kind === 'all') return true;
  const size = Math.abs(amount);
  if (search.kind === 'amount') return compare(search.op, size, search.cents);
  if (search.cents !== null && size === search.cents) return true;
  const haystack = texts.filter(Boolean).join(' ').toLowerCase();
  return search.words.every((word) => haystack.includes(word));
}

// The same test as SQL: `haystack` is an expression of the row's texts joined
// by spaces, `amount` one of its absolute amount; the typed values are bound
// from `nextParam` on.
export function documentSearchSql(
  search: DocumentSearch,
  haystack: string,
  amount: string,
  nextParam: number,
): { sql: string; params: (string | number)[] } {
  if (search.kind === 'all') return { sql: '1', params: [] };
  if (search.kind === 'amount') return { sql: `${amount} ${search.op} $${nextParam}`, params: [search.cents] };
  const params: (string | number)[] = [];
  const words = search.words.map((word) => {
    params.push(word);
    return `instr(lower(${haystack}), $${nextParam + params.length - 1}) > 0`;
  });
  let sql = `(${words.join(' AND ')})`;
  if (search.cents !== null) {
    params.push(search.cents);
    sql = `(${sql} OR ${amount} = $${nextParam + params.length - 1})`;
  }
  return { sql, params };
}
