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

const ITEM_MOVE_COLUMNS = `m.transaction_id AS transactionId, t.date, m.kind, t.kind AS txnKind, m.quantity, m.value, m.reason,
         p.name AS payee, t.reference`;
const ITEM_MOVES_ORDER = 'ORDER BY t.date, t.id, m.position, m.id';

export function loadItemMoves(productId: number): Promise<ItemMove[]> {
  return selectRows<ItemMove>(
    `SELECT ${ITEM_MOVE_COLUMNS}
       FROM stock_moves m JOIN transactions t ON t.id = m.transaction_id LEFT JOIN payees p ON p.id = t.payee_id
      WHERE m.product_id = $1 ${ITEM_MOVES_ORDER}`,
    [productId],
  );
}

// A period of an item reads either the item's own moves, each joined to its
// date, or the transactions dated in the range, each looked up in the
// item's moves by transaction (the on-hand index for its totals, the
// activity index for its rows): whichever are fewer. How many of each, the transactions
// counted no further than the moves, so the count costs no more than the
// shorter read. The item's moves are counted once, not once per use.
const ITEM_WAYS_SQL = `
  WITH counted AS MATERIALIZED (SELECT COUNT(*) AS moves FROM stock_moves WHERE product_id = $1)
  SELECT moves,
         (SELECT COUNT(*) FROM (SELECT 1 FROM transactions WHERE date >= $2 LIMIT (SELECT moves FROM counted))) AS later,
         (SELECT COUNT(*) FROM (SELECT 1 FROM transactions WHERE date >= $2 AND date <= $3
                                LIMIT (SELECT moves FROM counted))) AS within
    FROM counted`;

// What an item had before a day. Through its moves: each joined to its date.
// Through the later transactions: all the item's moves, read from the
// on-hand index alone, less those dated on the day or later.
const itemBeforeSql = (throughLater: boolean) => `
  SELECT COALESCE(SUM(quantity), 0) AS quantity, COALESCE(SUM(value), 0) AS value FROM (${
    throughLater
      ? `SELECT quantity, value FROM stock_moves WHERE product_id = $1
         UNION ALL
         SELECT -m.quantity, -m.value FROM transactions t CROSS JOIN stock_moves m ON m.product_id = $1 AND m.transaction_id = t.id
          WHERE t.date >= $2`
      : `SELECT m.quantity, m.value FROM stock_moves m JOIN transactions t ON t.id = m.transaction_id WHERE m.product_id = $1 AND t.date < $2`
  })`;

// A period's moves under one-letter names: each row crosses the bridge as a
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
}

const PERIOD_MOVE_COLUMNS = 'm.transaction_id AS i, t.date AS d, m.kind AS k, t.kind AS t, m.quantity AS q, m.value AS v, m.reason AS r, p.name AS p, t.reference AS f';

const itemMoveOf = (row: PeriodMoveRow): ItemMove => ({
  transactionId: row.i, date: row.d, kind: row.k, txnKind: row.t, quantity: row.q, value: row.v, reason: row.r, payee: row.p, reference: row.f,
});

const itemPeriodMovesSql = (throughDates: boolean) => `
  SELECT ${PERIOD_MOVE_COLUMNS}
    FROM ${throughDates ? 'transactions t CROSS JOIN stock_moves m ON m.product_id = $1 AND m.transaction_id = t.id' : 'stock_moves m JOIN transactions t ON t.id = m.transaction_id'}
         LEFT JOIN payees p ON p.id = t.payee_id
   WHERE m.product_id = $1 AND t.date >= $2 AND t.date <= $3 ${ITEM_MOVES_ORDER}`;

// One period of an item: the totals before it in one aggregate and only
// the period's own moves, so a long-lived item doesn't send every move.
export async function loadItemPeriod(productId: number, from: string, to: string): Promise<{ before: OnHand; moves: ItemMove[] }> {
  const ways = await selectRow<{ moves: number; later: number; within: number }>(ITEM_WAYS_SQL, [productId, from, to]);
  const moveCount = ways?.moves ?? 0;
  const [before, moves] = await Promise.all([
    selectRow<OnHand>(itemBeforeSql((ways?.later ?? 0) < moveCount), [productId, from]),
    selectRows<PeriodMoveRow>(itemPeriodMovesSql((ways?.within ?? 0) < moveCount), [productId, from, to]),
  ]);
  return { before: { quantity: roundQuantity(before?.quantity ?? 0), value: before?.value ?? 0 }, moves: moves.map(itemMoveOf) };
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
