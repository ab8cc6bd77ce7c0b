// Stock figures and the queries behind every inventory screen. On-hand
// sums and the books' inventory balance are SQL aggregates over the
// indexes; moves are walked in the page only for average costs, where an
// aggregate can't give the last average of an item that went to zero.
import { newRowId, saveTogether, selectRow, selectRows, type SqlValue } from '../db';
import { invoke } from '../shell';
import { settingWrite } from '../companyData';

export interface OnHand {
  quantity: number;
  value: number;
}

export function roundQuantity(x: number): number {
  return Math.floor(x * 10000 + 0.5) / 10000;
}

export function averageCost(entry: OnHand | null | undefined): number | null {
  if (!entry || entry.quantity <= 1e-9) return null;
  return entry.value / entry.quantity;
}

export function formatQuantity(x: number): string {
  return roundQuantity(x).toLocaleString('en-US', { maximumFractionDigits: 4 });
}

export function countDifference(expected: number, counted: number | null): number {
  return counted === null ? 0 : roundQuantity(counted - expected);
}

export interface BuildNeed {
  material_id: number;
  needed: number;
  onHand: number;
  short: number;
}

export function buildNeeds(
  components: readonly { material_id: number; quantity: number }[],
  quantityBuilt: number,
  onHand: ReadonlyMap<number, OnHand>,
): BuildNeed[] {
  return components.map((c) => {
    const needed = roundQuantity(c.quantity * quantityBuilt);
    const have = roundQuantity(onHand.get(c.material_id)?.quantity ?? 0);
    return { material_id: c.material_id, needed, onHand: have, short: Math.max(0, roundQuantity(needed - have)) };
  });
}

export const ADJUST_REASONS = [
  { reason: 'Waste', direction: -1, hint: 'Scrap or spoilage beyond what a build allows for.' },
  { reason: 'Damaged', direction: -1, hint: "Broken or ruined, can't be sold or used." },
  { reason: 'Used in shop', direction: -1, hint: 'Used up running the business, not built into a product.' },
  { reason: 'Sample', direction: -1, hint: 'Given away to show a customer.' },
  { reason: 'Found', direction: 1, hint: 'On the shelf but not in the books.' },
] as const;

export function reasonDirection(reason: string): number {
  return ADJUST_REASONS.find((r) => r.reason === reason)?.direction ?? -1;
}

interface AccountChoice {
  id: number;
  name: string;
  type: string;
  is_active: number;
}

// The account a reason defaults to: the one last used for it, else a
// supplies or marketing expense where it fits, else shrinkage.
export function reasonAccount(
  reason: string,
  remembered: Record<string, number>,
  accounts: readonly AccountChoice[],
  shrinkage: number | null,
): number | null {
  const kept = remembered[reason];
  if (kept !== undefined && accounts.some((a) => a.id === kept)) return kept;
  const expense = (pattern: RegExp) => accounts.find((a) => a.type === 'expense' && a.is_active && pattern.test(a.name))?.id;
  const fitting = reason === 'Used in shop' ? expense(/suppl/i) : reason === 'Sample' ? expense(/advertis|marketing|promot/i) : undefined;
  return fitting ?? shrinkage;
}

export function parseReasonAccounts(text: string | null | undefined): Record<string, number> {
  try {
    const parsed: unknown = JSON.parse(text ?? '');
    if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return {};
    return Object.fromEntries(Object.entries(parsed).filter(([, v]) => typeof v === 'number' && Number.isFinite(v)));
  } catch {
    return {};
  }
}

export interface CostMove {
  product_id: number;
  quantity: number;
  value: number;
}

// Walks the moves in valuation order keeping each product's running
// quantity, value and last average; a product without moves answers its cost.
export function averageCostsAsOf(
  moves: readonly CostMove[],
  productCosts: readonly { id: number; cost: number | null }[],
): Map<number, number> {
  const running = new Map<number, { quantity: number; value: number; last: number | null }>();
  for (const move of moves) {
    const entry = running.get(move.product_id) ?? { quantity: 0, value: 0, last: null };
    entry.quantity = roundQuantity(entry.quantity + move.quantity);
    entry.value += move.value;
    if (entry.quantity > 1e-9) entry.last = entry.value / entry.quantity;
    running.set(move.product_id, entry);
  }
  const averages = new Map<number, number>();
  for (const product of productCosts) if (product.cost !== null) averages.set(product.id, product.cost);
  for (const [productId, entry] of running) {
    const figure = entry.quantity > 1e-9 ? entry.value / entry.quantity : entry.last;
    if (figure !== null) averages.set(productId, figure);
  }
  return averages;
}

// On hand as of a day: every move's sum less the moves dated after the day
// (and those of a transaction left out, the one being edited). The sums of
// every move come from the product index alone, and only the later moves are
// joined to their dates, so a day near today reads little beyond the index.
// A product counts only when a move of it remains.
export async function loadOnHand(date: string | null, excludeTransaction: number | null = null): Promise<Map<number, OnHand>> {
  const params: SqlValue[] = [];
  const later = [
    date === null ? null : `t.date > $${params.push(date)}`,
    excludeTransaction === null ? null : `t.id = $${params.push(excludeTransaction)}`,
  ].filter(Boolean);
  const everything = 'SELECT product_id, COUNT(*) AS moves, SUM(quantity) AS quantity, SUM(value) AS value FROM stock_moves GROUP BY product_id';
  const rows = await selectRows<{ product_id: number } & OnHand>(
    later.length === 0
      ? everything
      : `WITH later AS (
           SELECT m.product_id, COUNT(*) AS moves, SUM(m.quantity) AS quantity, SUM(m.value) AS value
             FROM transactions t CROSS JOIN stock_moves m ON m.transaction_id = t.id
            WHERE ${later.join(' OR ')}
            GROUP BY m.product_id)
         SELECT a.product_id, a.quantity - COALESCE(l.quantity, 0) AS quantity, a.value - COALESCE(l.value, 0) AS value
           FROM (${everything}) a LEFT JOIN later l ON l.product_id = a.product_id
          WHERE a.moves > COALESCE(l.moves, 0)`,
    params,
  );
  return new Map(rows.map((r) => [r.product_id, { quantity: r.quantity, value: r.value }]));
}

// Average costs: an aggregate answers every product whose stock is above
// zero; only the others have their moves walked for their last average.
export async function loadAverageCosts(date: string | null, excludeTransaction: number | null = null): Promise<Map<number, number>> {
  const onHand = await loadOnHand(date, excludeTransaction);
  const costs = await selectRows<{ id: number; cost: number | null }>('SELECT id, cost FROM products WHERE cost IS NOT NULL');
  const averages = averageCostsAsOf([], costs);
  const toWalk: number[] = [];
  for (const [productId, entry] of onHand) {
    if (roundQuantity(entry.quantity) > 1e-9) averages.set(productId, entry.value / entry.quantity);
    else toWalk.push(productId);
  }
  if (toWalk.length > 0) {
    const moves = await selectRows<CostMove>(
      `SELECT m.product_id, m.quantity, m.value
       FROM stock_moves m JOIN transactions t ON t.id = m.transaction_id
       WHERE m.product_id IN (SELECT value FROM json_each($3))
         AND ($1 IS NULL OR t.date <= $1) AND m.transaction_id IS NOT $2
       ORDER BY t.date, t.id, m.position, m.id`,
      [date, excludeTransaction, JSON.stringify(toWalk)],
    );
    for (const [productId, figure] of averageCostsAsOf(moves, costs.filter((c) => toWalk.includes(c.id)))) {
      averages.set(productId, figure);
    }
  }
  return averages;
}

// The inventory accounts' balance as of a day, read as on hand is: every
// line less the lines dated after the day.
export async function inventoryBooksBalance(date: string | null): Promise<number> {
  const everything = `SELECT COALESCE(SUM(s.amount), 0) FROM accounts a CROSS JOIN splits s ON s.account_id = a.id WHERE a.detail = 'inventory'`;
  const later = `SELECT COALESCE(SUM(s.amount), 0)
     FROM transactions t CROSS JOIN splits s ON s.transaction_id = t.id JOIN accounts a ON a.id = s.account_id
    WHERE a.detail = 'inventory' AND t.date > $1`;
  const row = await selectRow<{ total: number }>(
    date === null ? `SELECT (${everything}) AS total` : `SELECT (${everything}) - (${later}) AS total`,
    date === null ? [] : [date],
  );
  return row?.total ?? 0;
}

export async function openingStockId(): Promise<number | null> {
  const row = await selectRow<{ id: number }>("SELECT transaction_id AS id FROM stock_moves WHERE kind = 'opening' ORDER BY transaction_id LIMIT 1");
  return row?.id ?? null;
}
export const openingStockTransaction = openingStockId;

export interface StockChangeLine {
  productId: number;
  quantity: number;
  accountId?: number | null;
  reason?: string | null;
  unitCost?: number;
}

export interface StockChange {
  id: number;
  kind: 'build' | 'opening' | 'adjustment';
  date: string;
  memo: string | null;
  lines: StockChangeLine[];
  countId: number | null;
}

export async function loadStockChange(id: number): Promise<StockChange | null> {
  const head = await selectRow<{ kind: string; date: string; memo: string | null; count_id: number | null }>(
    'SELECT t.kind, t.date, t.memo, (SELECT c.id FROM inventory_counts c WHERE c.transaction_id = t.id) AS count_id FROM transactions t WHERE t.id = $1',
    [id],
  );
  if (!head) return null;
  const moves = await selectRows<{ product_id: number; kind: string; quantity: number; value: number; offset_account_id: number | null; reason: string | null }>(
    'SELECT product_id, kind, quantity, value, offset_account_id, reason FROM stock_moves WHERE transaction_id = $1 ORDER BY position, id',
    [id],
  );
  const kind = head.kind === 'build' ? 'build' : moves.some((m) => m.kind === 'opening') ? 'opening' : 'adjustment';
  const lines: StockChangeLine[] =
    kind === 'build'
      ? moves.filter((m) => m.kind === 'build_in').map((m) => ({ productId: m.product_id, quantity: m.quantity }))
      : moves.map((m) => ({
          productId: m.product_id,
          quantity: m.quantity,
          accountId: m.offset_account_id,
          reason: m.reason,
          ...(m.kind === 'opening' ? { unitCost: m.quantity === 0 ? 0 : m.value / m.quantity } : {}),
        }));
  return { id, kind, date: head.date, memo: head.memo, lines, countId: head.count_id };
}

export async function findShrinkageAccount(): Promise<number | null> {
  const row = await selectRow<{ id: number }>(
    `SELECT id FROM (
       SELECT a.id, 0 AS rank FROM accounts a JOIN settings s ON s.key = 'inventory_shrinkage_account' AND CAST(s.value AS INTEGER) = a.id
       UNION ALL
       SELECT id, 1 + (1 - is_active) FROM accounts WHERE type = 'expense' AND name = 'Inventory Shrinkage' COLLATE NOCASE
     ) ORDER BY rank, id LIMIT 1`,
  );
  return row?.id ?? null;
}

export async function ensureShrinkageAccount(): Promise<number> {
  const found = await findShrinkageAccount();
  const setting = await selectRow<{ value: string }>("SELECT value FROM settings WHERE key = 'inventory_shrinkage_account'");
  if (found !== null && setting?.value === String(found)) return found;
  const writes = [];
  let id = found;
  if (id === null) {
    const cogsSetting = await selectRow("SELECT 1 FROM settings WHERE key = 'inventory_cogs_account'");
    if (!cogsSetting) {
      const cogs = await selectRow<{ id: number }>(
        "SELECT id FROM accounts WHERE type = 'expense' AND cost_of_sales = 1 AND detail IS NULL ORDER BY is_active DESC, id LIMIT 1",
      );
      if (cogs) writes.push(settingWrite('inventory_cogs_account', String(cogs.id)));
    }
    id = await newRowId('accounts');
    const codeTaken = await selectRow("SELECT 1 FROM accounts WHERE code = '5050'");
    writes.push({
      sql: `INSERT INTO accounts (id, code, name, type, cost_of_sales, description)
            VALUES ($1, $2, 'Inventory Shrinkage', 'expense', 1, 'Stock lost, wasted or found: inventory counts and Adjust stock.')`,
      params: [id, codeTaken ? null : '5050'],
    });
  }
  writes.push(settingWrite('inventory_shrinkage_account', String(id)));
  await saveTogether(writes);
  return id;
}

export interface StockChangeInput {
  kind: 'build' | 'opening' | 'adjustment';
  date: string;
  memo: string | null;
  lines: StockChangeLine[];
}

export const saveStockChange = (id: number | null, change: StockChangeInput) => invoke<number>('save_stock_change', { id, change });

export interface CountInput {
  date: string;
  memo: string | null;
  accountId: number;
  lines: { productId: number; counted: number }[];
}

export const saveInventoryCount = (count: CountInput) => invoke<number>('save_inventory_count', { count });
export const deleteInventoryCount = (id: number) => invoke<null>('delete_inventory_count', { id });
