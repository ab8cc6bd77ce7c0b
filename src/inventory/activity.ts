// The rows the Inventory page and the stock reports show: stock on hand
// per item, builds, counts, recent stock activity and one item's moves
// with its running quantity, value and average.
import { selectRow, selectRows } from '../db';
import { loadProducts, type ProductRow } from './products';
import { averageCost, inventoryBooksBalance, loadOnHand, roundQuantity, type OnHand } from './stock';

export interface StockRow {
  productId: number;
  name: string;
  kind: string;
  quantity: number;
  value: number;
  average: number | null;
}

const byName = (a: { name: string }, b: { name: string }) => a.name.localeCompare(b.name, undefined, { sensitivity: 'base' });

// Active products and materials, and any inactive one still holding stock
// or value; products first, then materials, each by name.
export function stockRows(products: readonly ProductRow[], onHand: ReadonlyMap<number, OnHand>): StockRow[] {
  const rows: StockRow[] = [];
  for (const kind of ['product', 'material']) {
    const shown = products
      .filter((p) => p.kind === kind)
      .filter((p) => {
        const entry = onHand.get(p.id);
        return p.is_active || (entry !== undefined && (Math.abs(entry.quantity) > 1e-9 || entry.value !== 0));
      })
      .sort(byName);
    for (const p of shown) {
      const entry = onHand.get(p.id);
      rows.push({
        productId: p.id, name: p.name, kind: p.kind,
        quantity: roundQuantity(entry?.quantity ?? 0), value: entry?.value ?? 0, average: averageCost(entry),
      });
    }
  }
  return rows;
}

export function stockSummary(rows: readonly StockRow[]) {
  const sum = (kind: string) => rows.filter((r) => r.kind === kind).reduce((total, r) => total + r.value, 0);
  const products = sum('product');
  const materials = sum('material');
  return { products, materials, total: products + materials, belowZero: rows.filter((r) => r.quantity < 0) };
}

export interface StockOnHand {
  rows: StockRow[];
  total: number;
  booksBalance: number;
}

export async function loadStockOnHand(date: string | null): Promise<StockOnHand> {
  const [products, onHand, booksBalance] = await Promise.all([loadProducts(), loadOnHand(date), inventoryBooksBalance(date)]);
  const rows = stockRows(products, onHand);
  return { rows, total: rows.reduce((total, r) => total + r.value, 0), booksBalance };
}

export interface BuildRow {
  id: number;
  date: string;
  memo: string | null;
  product: string;
  quantity: number;
  value: number;
}

export function loadBuilds(): Promise<BuildRow[]> {
  return selectRows<BuildRow>(`
    SELECT t.id, t.date, t.memo, p.name AS product, m.quantity, m.value
    FROM transactions t
    JOIN stock_moves m ON m.transaction_id = t.id AND m.kind = 'build_in'
    JOIN products p ON p.id = m.product_id
    WHERE t.kind = 'build'
    ORDER BY t.date DESC, t.id DESC`);
}

export interface CountSummary {
  id: number;
  date: string;
  memo: string | null;
  transaction_id: number | null;
  items: number;
  differences: number;
  value: number;
}

const COUNT_SUMMARY_SQL = `
  SELECT c.id, c.date, c.memo, c.transaction_id,
         (SELECT COUNT(*) FROM inventory_count_lines l WHERE l.count_id = c.id) AS items,
         (SELECT COUNT(*) FROM inventory_count_lines l WHERE l.count_id = c.id AND ABS(l.counted - l.expected) > 0.00005) AS differences,
         COALESCE((SELECT SUM(m.value) FROM stock_moves m WHERE m.transaction_id = c.transaction_id), 0) AS value
  FROM inventory_counts c`;

export function loadCounts(): Promise<CountSummary[]> {
  return selectRows<CountSummary>(`${COUNT_SUMMARY_SQL} ORDER BY c.date DESC, c.id DESC`);
}

export interface CountLine {
  product_id: number;
  name: string;
  expected: number;
  counted: number;
}

export async function loadCount(id: number): Promise<(CountSummary & { lines: CountLine[] }) | null> {
  const summary = await selectRow<CountSummary>(`${COUNT_SUMMARY_SQL} WHERE c.id = $1`, [id]);
  if (!summary) return null;
  const lines = await selectRows<CountLine>(
    `SELECT l.product_id, p.name, l.expected, l.counted
     FROM inventory_count_lines l JOIN products p ON p.id = l.product_id WHERE l.count_id = $1 ORDER BY l.id`,
    [id],
  );
  return { ...summary, lines };
}

export function loadTransactionAccountTotals(transactionId: number): Promise<{ accountId: number; amount: number }[]> {
  return selectRows(
    `SELECT account_id AS accountId, SUM(amount) AS amount FROM splits WHERE transaction_id = $1
     GROUP BY account_id HAVING SUM(amount) <> 0 ORDER BY SUM(amount) DESC`,
    [transactionId],
  );
}

export interface ItemMove {
  transactionId: number;
  date: string;
  kind: string;
  txnKind: string;
  quantity: number;
  value: number;
  reason: string | null;
  payee: string | null;
  reference: string | null;
}

// An item's period is read a page at a time. Its position before the
// period and at its end come from the monthly sums the program keeps per
// product (stock_months) plus the moves of the boundary's own month, so
// neither costs more than a month of moves however long the item's history;
// its rows come in the order the page shows them, each page after the last
// row of the one before.

// The moves of an item in a date range are reached either through the
// transactions dated in it, each looked up in the item's moves, or through
// all the item's moves, each joined to its date: whichever are fewer. The
// item's moves are counted from its monthly sums; the transactions no
// further than that, so the count costs no more than the shorter read.
const itemMovesTotal = '(SELECT COALESCE(SUM(moves), 0) FROM stock_months WHERE product_id = $1)';

interface MovesWithin {
  columns: string;
  // The dates, as conditions on t.date.
  from: string;
  to: string;
  // Any further condition on the move and its transaction, and joins for the columns.
  also?: string;
  joins?: string;
  // In page order, at most this many (SQL).
  page?: string;
}

// The item's moves within the dates, by whichever way is shorter. The way
// not taken is cut off by a LIMIT of zero, which SQLite works out once
// before reading anything (a test in the WHERE would be made again on every
// move); the count deciding it is made once for both.
function itemMovesWithin({ columns, from, to, also = '1', joins = '', page }: MovesWithin) {
  const dates = `(SELECT COUNT(*) FROM (SELECT 1 FROM transactions WHERE ${from.replaceAll('t.date', 'date')} AND ${to.replaceAll('t.date', 'date')}
                  LIMIT ${itemMovesTotal})) < ${itemMovesTotal}`;
  const order = page === undefined ? '' : 'ORDER BY t.date, t.id, m.position, m.id';
  const only = (taken: string) => `LIMIT CASE WHEN ${taken} THEN ${page ?? '-1'} ELSE 0 END`;
  return `WITH way AS MATERIALIZED (SELECT ${dates} AS through_dates)
    SELECT * FROM (SELECT ${columns} FROM transactions t CROSS JOIN stock_moves m ON m.product_id = $1 AND m.transaction_id = t.id ${joins}
                    WHERE ${from} AND ${to} AND ${also} ${order} ${only('(SELECT through_dates FROM way)')})
    UNION ALL
    SELECT * FROM (SELECT ${columns} FROM stock_moves m CROSS JOIN transactions t ON t.id = m.transaction_id ${joins}
                    WHERE m.product_id = $1 AND ${from} AND ${to} AND ${also} ${order} ${only('NOT (SELECT through_dates FROM way)')})`;
}

// What the item had through a bound: its whole months, and the moves of the
// bound's own month on the nearer side of the bound, added to the months
// before it or taken from the months through it. A period from the first of
// a month to the last of one reads its months alone.
function positionSql(bound: string, op: '<' | '<=', day: number) {
  const month = `substr(${bound}, 1, 7)`;
  const fromEnd = day > 15;
  const moves = fromEnd
    ? itemMovesWithin({ columns: '-m.quantity, -m.value, -1', from: `t.date ${op === '<' ? '>=' : '>'} ${bound}`, to: `t.date <= ${month} || '-99'` })
    : itemMovesWithin({ columns: 'm.quantity, m.value, 1', from: `t.date >= ${month}`, to: `t.date ${op} ${bound}` });
  return `
  SELECT COALESCE(SUM(quantity), 0) AS quantity, COALESCE(SUM(value), 0) AS value, COALESCE(SUM(moves), 0) AS moves FROM (
    SELECT quantity, value, moves FROM stock_months WHERE product_id = $1 AND month ${fromEnd ? '<=' : '<'} ${month}
    UNION ALL SELECT * FROM (${moves}))`;
}

const dayOfMonth = (date: string) => Number(date.slice(8, 10)) || 1;

const itemPeriodSql = (from: string, to: string) => `
  WITH before AS (${positionSql('$2', '<', dayOfMonth(from))}), through AS (${positionSql('$3', '<=', dayOfMonth(to))})
  SELECT b.quantity AS bq, b.value AS bv, b.moves AS bn, a.quantity AS aq, a.value AS av, a.moves AS an FROM before b, through a`;

export interface ItemPeriodTotals {
  before: OnHand;
  after: OnHand;
  // How many of the item's moves fall within the period.
  moves: number;
}

export async function loadItemPeriodTotals(productId: number, from: string, to: string): Promise<ItemPeriodTotals> {
  const row = await selectRow<{ bq: number; bv: number; bn: number; aq: number; av: number; an: number }>(itemPeriodSql(from, to), [productId, from, to]);
  return {
    before: { quantity: roundQuantity(row?.bq ?? 0), value: row?.bv ?? 0 },
    after: { quantity: roundQuantity(row?.aq ?? 0), value: row?.av ?? 0 },
    moves: (row?.an ?? 0) - (row?.bn ?? 0),
  };
}

// Where a page of an item's moves starts: just after this move, in the
// order the page shows them.
export interface ItemMoveKey {
  date: string;
  transactionId: number;
  position: number;
  moveId: number;
}

// A page's moves under one-letter names: each row crosses the bridge as a
// JSON object that repeats its keys, and the full names made a busy item's
// year a third larger to write, send and parse. Named in full on arrival.
interface PeriodMoveRow {
  i: number;
  d: string;
  k: string;
  t: string;
  q: number;
  v: number;
  r: string | null;
  p: string | null;
  f: string | null;
  o: number;
  n: number;
}

const PERIOD_MOVE_COLUMNS = `m.transaction_id AS i, t.date AS d, m.kind AS k, t.kind AS t, m.quantity AS q, m.value AS v, m.reason AS r,
  p.name AS p, t.reference AS f, m.position AS o, m.id AS n`;
const PAGE_ORDER = 'ORDER BY d, i, o, n';

const itemMoveOf = (row: PeriodMoveRow): ItemMove => ({
  transactionId: row.i, date: row.d, kind: row.k, txnKind: row.t, quantity: row.q, value: row.v, reason: row.r, payee: row.p, reference: row.f,
});

// Each way reads in page order and stops at the page's end; only the page's
// own rows are put in order once more across the two.
const ITEM_MOVES_PAGE_SQL = `${itemMovesWithin({
  columns: PERIOD_MOVE_COLUMNS, from: 't.date >= $4 AND t.date >= $2', to: 't.date <= $3',
  also: '(t.date, t.id, m.position, m.id) > ($4, $5, $6, $7)', joins: 'LEFT JOIN payees p ON p.id = t.payee_id', page: '$8',
})} ${PAGE_ORDER}`;

export interface ItemMovesPage {
  moves: ItemMove[];
  // Where the next page starts; null after the period's last move.
  next: ItemMoveKey | null;
}

export async function loadItemMovesPage(productId: number, from: string, to: string, after: ItemMoveKey | null, limit: number): Promise<ItemMovesPage> {
  const start = after ?? { date: from, transactionId: Number.MIN_SAFE_INTEGER, position: Number.MIN_SAFE_INTEGER, moveId: Number.MIN_SAFE_INTEGER };
  const rows = await selectRows<PeriodMoveRow>(ITEM_MOVES_PAGE_SQL, [productId, from, to, start.date, start.transactionId, start.position, start.moveId, limit]);
  const last = rows[rows.length - 1];
  return {
    moves: rows.map(itemMoveOf),
    next: rows.length === limit && last ? { date: last.d, transactionId: last.i, position: last.o, moveId: last.n } : null,
  };
}

// What the item activity page holds: the item and period it is of, the
// period's totals and the rows loaded so far, each with its running figures,
// and where the next rows start.
export interface ItemActivityPart {
  productId: number;
  from: string;
  to: string;
  before: OnHand;
  after: OnHand;
  moves: number;
  rows: ActivityRow[];
  next: ItemMoveKey | null;
}

export async function loadItemActivity(productId: number, from: string, to: string, limit: number): Promise<ItemActivityPart> {
  const [totals, page] = await Promise.all([loadItemPeriodTotals(productId, from, to), loadItemMovesPage(productId, from, to, null, limit)]);
  return { productId, from, to, ...totals, rows: itemActivity(page.moves, from, to, totals.before).rows, next: page.next };
}

// The next rows of the same item and period, their running figures carried
// on from the last row loaded.
export async function loadMoreItemActivity(part: ItemActivityPart, limit: number): Promise<ItemActivityPart> {
  if (part.next === null) return part;
  const page = await loadItemMovesPage(part.productId, part.from, part.to, part.next, limit);
  const last = part.rows[part.rows.length - 1];
  const start = last ? { quantity: last.onHand, value: last.onHandValue } : part.before;
  return { ...part, rows: part.rows.concat(itemActivity(page.moves, part.from, part.to, start).rows), next: page.next };
}

export interface RecentStockActivity {
  id: number;
  date: string;
  kind: string;
  reference: string | null;
  payee: string | null;
  item: string;
  others: number;
  value: number;
}

export function loadRecentStockActivity(limit = 8): Promise<RecentStockActivity[]> {
  return selectRows<RecentStockActivity>(
    `WITH recent AS (
       SELECT t.id, t.date, t.kind, t.reference, t.payee_id
       FROM transactions t WHERE EXISTS (SELECT 1 FROM stock_moves m WHERE m.transaction_id = t.id)
       ORDER BY t.date DESC, t.id DESC LIMIT $1)
     SELECT r.id, r.date, r.kind, r.reference, p.name AS payee,
       (SELECT pr.name FROM stock_moves m JOIN products pr ON pr.id = m.product_id WHERE m.transaction_id = r.id
        ORDER BY m.kind = 'build_out', m.position LIMIT 1) AS item,
       (SELECT COUNT(DISTINCT m.product_id) - 1 FROM stock_moves m WHERE m.transaction_id = r.id) AS others,
       (SELECT COALESCE(SUM(m.value), 0) FROM stock_moves m WHERE m.transaction_id = r.id
          AND (m.kind NOT IN ('build_in', 'build_out') OR (r.kind = 'build' AND m.kind = 'build_in'))) AS value
     FROM recent r LEFT JOIN payees p ON p.id = r.payee_id
     ORDER BY r.date DESC, r.id DESC`,
    [limit],
  );
}

export function moveLabel(move: Pick<ItemMove, 'kind' | 'txnKind' | 'quantity' | 'reason'>): string {
  switch (move.kind) {
    case 'purchase': return move.quantity < 0 ? 'Returned' : 'Bought';
    case 'sale': return 'Sold';
    case 'build_in': return move.txnKind === 'invoice' ? 'Built when sold' : 'Built';
    case 'build_out': return move.txnKind === 'invoice' ? 'Used in sale' : 'Used in build';
    case 'opening': return 'Starting quantity';
    default: return move.reason || 'Adjusted';
  }
}

export interface ActivityRow extends ItemMove {
  label: string;
  onHand: number;
  onHandValue: number;
  average: number | null;
}

// Each field named rather than spread from the move: spreading rows parsed
// from the bridge's JSON costs about ten microseconds a row in V8, a quarter
// of a second for a busy item's year.
function activityRow(move: ItemMove, quantity: number, value: number): ActivityRow {
  return {
    transactionId: move.transactionId,
    date: move.date,
    kind: move.kind,
    txnKind: move.txnKind,
    quantity: move.quantity,
    value: move.value,
    reason: move.reason,
    payee: move.payee,
    reference: move.reference,
    label: moveLabel(move),
    onHand: quantity,
    onHandValue: value,
    average: averageCost({ quantity, value }),
  };
}

export function itemActivity(moves: readonly ItemMove[], from: string, to: string, start: OnHand = { quantity: 0, value: 0 }) {
  let quantity = start.quantity;
  let value = start.value;
  let before = { quantity, value };
  const rows: ActivityRow[] = [];
  for (const move of moves) {
    if (move.date > to) break;
    quantity = roundQuantity(quantity + move.quantity);
    value += move.value;
    if (move.date < from) {
      before = { quantity, value };
      continue;
    }
    rows.push(activityRow(move, quantity, value));
  }
  return { before, rows, after: { quantity, value } };
}
