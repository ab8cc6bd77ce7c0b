// The sales report's summary: income lines gathered by product, category,
// customer or month, with quantities, average prices and, where products
// carry a cost, the estimated cost of what sold.
import { monthName } from './charts/chartMath';
import type { SalesLine } from './queries';

export type SalesGroupBy = 'product' | 'category' | 'customer' | 'month';

export const SALES_GROUPS: readonly { id: SalesGroupBy; label: string }[] = [
  { id: 'product', label: 'Product or service' },
  { id: 'category', label: 'Category' },
  { id: 'customer', label: 'Customer' },
  { id: 'month', label: 'Month' },
];

export interface SalesRow {
  key: string;
  label: string;
  other: boolean;
  amount: number;
  lines: number;
  details: SalesLine[];
  quantity: number | null;
  averagePrice: number | null;
  cost: number | null;
  service: boolean;
  costAccountId: number | null;
}

export interface SalesSummary {
  rows: SalesRow[];
  total: number;
  cost: number;
  costedSales: number;
  uncosted: number;
  uncostedProducts: { productId: number; name: string; amount: number }[];
}

export interface SalesSeed {
  key: string;
  label: string;
}

const PLAIN_SALES_NAMES = new Set(['', 'sales', 'income', 'sales income']);

// A line without a product is grouped by its income account; a plainly
// named sales account reads "Other sales".
function accountGroup(line: SalesLine) {
  const name = (line.account ?? '').trim();
  return { key: `a${line.account_id}`, label: PLAIN_SALES_NAMES.has(name.toLowerCase()) ? 'Other sales' : name, other: true };
}

export function salesGroup(line: SalesLine, groupBy: SalesGroupBy): { key: string; label: string; other: boolean } {
  switch (groupBy) {
    case 'product':
      if (line.product_id === null) return accountGroup(line);
      return { key: `p${line.product_id}`, label: line.product ?? `Product #${line.product_id}`, other: false };
    case 'category':
      if (line.product_id === null) return accountGroup(line);
      if (!line.category) return { key: 'k', label: 'No category', other: true };
      return { key: `k${line.category.toLowerCase()}`, label: line.category, other: false };
    case 'customer':
      if (line.customer_id === null) return { key: 'none', label: 'No customer', other: true };
      return { key: `c${line.customer_id}`, label: line.customer ?? `Customer #${line.customer_id}`, other: false };
    case 'month': {
      const month = line.date.slice(0, 7);
      return { key: month, label: `${monthName(month, 'short')} ${month.slice(0, 4)}`, other: false };
    }
  }
}

// A line's cost: nothing for a product without material cost, quantity ×
// unit cost when both are known, else unknown.
export function lineCost(line: SalesLine): number | null {
  if (line.no_material_cost === 1) return 0;
  if (line.quantity === null || line.unit_cost === null) return null;
  return Math.round(line.quantity * line.unit_cost);
}

const round2 = (n: number) => Math.round(n * 100) / 100;

interface Building extends SalesRow {
  quantityKnown: boolean;
  costKnown: boolean;
  allService: boolean;
}

export function summarizeSales(lines: readonly SalesLine[], groupBy: SalesGroupBy, seeds: readonly SalesSeed[] = []): SalesSummary {
  const groups = new Map<string, Building>();
  const start = (key: string, label: string, other: boolean): Building => ({
    key,
    label,
    other,
    amount: 0,
    lines: 0,
    details: [],
    quantity: 0,
    averagePrice: null,
    cost: 0,
    service: false,
    costAccountId: null,
    quantityKnown: true,
    costKnown: true,
    allService: true,
  });
  for (const seed of seeds) groups.set(seed.key, start(seed.key, seed.label, false));
  let cost = 0;
  let costedSales = 0;
  let uncosted = 0;
  const uncostedByProduct = new Map<number, { productId: number; name: string; amount: number }>();
  for (const line of lines) {
    const { key, label, other } = salesGroup(line, groupBy);
    let group = groups.get(key);
    if (!group) groups.set(key, (group = start(key, label, other)));
    group.amount += line.amount;
    group.lines += 1;
    group.details.push(line);
    if (line.quantity === null) group.quantityKnown = false;
    else group.quantity = (group.quantity ?? 0) + line.quantity;
    const known = lineCost(line);
    const service = line.no_material_cost === 1;
    if (!service) group.allService = false;
    if (group.costAccountId === null && line.cost_account_id !== null) group.costAccountId = line.cost_account_id;
    if (known === null) {
      group.costKnown = false;
      if (line.product_id !== null) {
        uncosted += 1;
        const entry = uncostedByProduct.get(line.product_id) ?? { productId: line.product_id, name: line.product ?? `Product #${line.product_id}`, amount: 0 };
        entry.amount += line.amount;
        uncostedByProduct.set(line.product_id, entry);
      }
    } else {
      group.cost = (group.cost ?? 0) + known;
      cost += known;
      if (!service) costedSales += line.amount;
    }
  }
  const rows: SalesRow[] = [...groups.values()].map(({ quantityKnown, costKnown, allService, ...row }) => {
    const seeded = row.lines === 0;
    const quantity = quantityKnown && !seeded ? round2(row.quantity ?? 0) : null;
    row.details.sort((a, b) => a.date.localeCompare(b.date) || a.transaction_id - b.transaction_id);
    return {
      ...row,
      quantity,
      averagePrice: quantity !== null && quantity !== 0 ? Math.round(row.amount / quantity) : null,
      cost: costKnown && !seeded ? row.cost : null,
      service: !seeded && allService,
    };
  });
  rows.sort(
    groupBy === 'month'
      ? (a, b) => a.key.localeCompare(b.key)
      : (a, b) => Number(a.other) - Number(b.other) || b.amount - a.amount || a.label.localeCompare(b.label),
  );
  return {
    rows,
    total: rows.reduce((sum, r) => sum + r.amount, 0),
    cost,
    costedSales,
    uncosted,
    uncostedProducts: [...uncostedByProduct.values()].sort((a, b) => b.amount - a.amount || a.name.localeCompare(b.name)),
  };
}

// A row's estimated profit: only rows of known cost that aren't services.
export const rowProfit = (row: SalesRow): number | null => (row.cost === null || row.service ? null : row.amount - row.cost);

export const shareText = (part: number, whole: number) => (whole === 0 ? '—' : `${((part / whole) * 100).toFixed(1)}%`);

export function costFootnote(uncosted: number): string {
  const base = 'Each sale counts at its product’s estimated cost.';
  if (uncosted === 0) return base;
  return uncosted === 1 ? `${base} 1 without one counts at no cost.` : `${base} ${uncosted} without one count at no cost.`;
}

export function salesTitle(groupBy: SalesGroupBy, product: string | null, customers: readonly string[]): string {
  if (product) return `Sales of ${product}`;
  if (customers.length === 1) return `Sales to ${customers[0]}`;
  return `Sales by ${(SALES_GROUPS.find((g) => g.id === groupBy)?.label ?? '').toLowerCase()}`;
}

// Quantities: whole numbers as they are, others to two decimals.
export const quantityText = (q: number | null) => (q === null ? '' : Number.isInteger(q) ? String(q) : q.toFixed(2));
