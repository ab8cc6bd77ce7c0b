// The products data layer: reading the list, saving one product with its
// dated costs and its materials, the cost history, deleting and importing,
// and switching inventory tracking on. Batches run through saveTogether, so
// a refused save leaves the product, its history and its materials as they were.
import { getDatabase, newRowId, newRowIds, saveTogether, selectRows, selectRow, type Write } from '../db';
import { formatMoney, today } from '../format';
import { errorText } from '../shell';
import { announceSettingsChanged, settingWrite } from '../companyData';
import { LOAD_PRODUCTS_SQL } from './productQueries';

export type ProductKind = 'product' | 'service' | 'material';

// The automatic sales tax categories a new item starts at: Services for a
// service, General goods (saved as no code) for anything else.
export const SERVICES_TAX_CODE = 1;
export const GENERAL_GOODS_TAX_CODE = 0;

export interface ProductRow {
  id: number;
  name: string;
  kind: ProductKind;
  description: string | null;
  price: number | null;
  income_account_id: number | null;
  taxable: number;
  is_active: number;
  category: string | null;
  cost: number | null;
  cost_checked_on: string | null;
  no_material_cost: number;
  cost_account_id: number | null;
  tax_code: number | null;
  created_at: string;
  account_name: string | null;
  line_count: number;
}

export interface Component {
  material_id: number;
  quantity: number;
}

export interface ProductInput {
  name: string;
  description: string | null;
  price: number | null;
  incomeAccountId: number | null;
  taxable: boolean;
  isActive: boolean;
  taxCode: number | null;
  category: string | null;
  cost: number | null;
  noMaterialCost: boolean;
  costFrom: string | null;
  costAccountId: number | null;
  kind?: ProductKind | null;
  components?: Component[];
}

export async function loadProducts(): Promise<ProductRow[]> {
  const db = await getDatabase();
  return db.select<ProductRow>(LOAD_PRODUCTS_SQL);
}

// What a search on the Products page looks in: name, category,
// description, income account and the price as shown.
export function productSearchText(p: ProductRow): string {
  return [p.name, p.category ?? '', p.description ?? '', p.account_name ?? '', p.price === null ? '' : formatMoney(p.price)].join(' ').toLowerCase();
}

// Every word must occur somewhere in the text.
export function matchesSearch(text: string, words: readonly string[]): boolean {
  return words.every((w) => text.includes(w));
}

// The items a form can move in or out of stock.
export function isStockKind(kind: string): boolean {
  return kind === 'product' || kind === 'material';
}

const blankToNull = (text: string | null | undefined) => {
  const trimmed = (text ?? '').trim();
  return trimmed === '' ? null : trimmed;
};

const PRODUCT_COLUMNS = [
  'name', 'description', 'price', 'income_account_id', 'taxable', 'is_active', 'tax_code',
  'category', 'cost', 'no_material_cost', 'cost_account_id', 'kind',
];

export async function saveProduct(id: number | null, input: ProductInput): Promise<number> {
  const name = input.name.trim();
  if (name === '') throw new Error('Give the product or service a name.');
  const kind: ProductKind = input.kind ?? (input.noMaterialCost ? 'service' : 'product');
  const cost = input.noMaterialCost ? null : input.cost;
  const saved = id === null ? null : await selectRow<{ cost: number | null }>('SELECT cost FROM products WHERE id = $1', [id]);
  const dated = saved !== null && saved.cost !== cost && input.costFrom !== null && input.costFrom !== today();
  const keepsCostAccount = (kind === 'service' && input.noMaterialCost) || kind === 'material';
  const values = [
    name, blankToNull(input.description), input.price, input.incomeAccountId, input.taxable ? 1 : 0,
    input.isActive ? 1 : 0, input.taxCode, blankToNull(input.category), dated ? saved!.cost : cost,
    input.noMaterialCost ? 1 : 0, keepsCostAccount ? input.costAccountId : null, kind,
  ];
  const productId = id ?? (await newRowId('products'));
  const writes: Write[] = [];
  if (dated) {
    writes.push({
      sql: 'INSERT OR REPLACE INTO product_costs (product_id, effective_from, cost) VALUES ($1, $2, $3)',
      params: [productId, input.costFrom, cost],
    });
  }
  if (id === null) {
    const marks = PRODUCT_COLUMNS.map((_, i) => `$${i + 1}`).join(', ');
    writes.push({
      sql: `INSERT INTO products (${PRODUCT_COLUMNS.join(', ')}, id) VALUES (${marks}, $${PRODUCT_COLUMNS.length + 1})`,
      params: [...values, productId],
    });
  } else {
    const sets = PRODUCT_COLUMNS.map((column, i) => `${column} = $${i + 1}`).join(', ');
    writes.push({ sql: `UPDATE products SET ${sets} WHERE id = $${PRODUCT_COLUMNS.length + 1}`, params: [...values, productId] });
  }
  if (dated) writes.push(currentCostWrite(productId));
  if (input.components) writes.push(...(await componentWrites(productId, kind === 'product' ? input.components : [])));
  try {
    await saveTogether(writes);
  } catch (e) {
    if (errorText(e).includes('UNIQUE')) throw new Error(`There's already a product named "${name}".`);
    throw e;
  }
  return productId;
}

// The material of that name, or a new one bought into the first inventory account.
export async function findOrAddMaterial(name: string): Promise<ProductRow> {
  const found = await selectRow<ProductRow>(
    "SELECT *, NULL AS account_name, 0 AS line_count FROM products WHERE kind = 'material' AND name = $1 COLLATE NOCASE",
    [name.trim()],
  );
  if (found) return found;
  const inventory = await firstInventoryAccount();
  const id = await saveProduct(null, {
    name, description: null, price: null, incomeAccountId: null, taxable: false, isActive: true, taxCode: null,
    category: null, cost: null, noMaterialCost: false, costFrom: null, costAccountId: inventory, kind: 'material',
  });
  return (await selectRow<ProductRow>('SELECT *, NULL AS account_name, 0 AS line_count FROM products WHERE id = $1', [id]))!;
}

async function firstInventoryAccount(): Promise<number | null> {
  const row = await selectRow<{ id: number }>(
    "SELECT id FROM accounts WHERE detail = 'inventory' ORDER BY is_active DESC, id LIMIT 1",
  );
  return row?.id ?? null;
}

export function loadComponents(productId: number): Promise<Component[]> {
  return selectRows<Component>('SELECT material_id, quantity FROM product_components WHERE product_id = $1 ORDER BY id', [productId]);
}

export async function loadAllComponents(): Promise<Map<number, Component[]>> {
  const rows = await selectRows<Component & { product_id: number }>(
    'SELECT product_id, material_id, quantity FROM product_components ORDER BY id',
  );
  const byProduct = new Map<number, Component[]>();
  for (const row of rows) {
    const list = byProduct.get(row.product_id) ?? [];
    list.push({ material_id: row.material_id, quantity: row.quantity });
    byProduct.set(row.product_id, list);
  }
  return byProduct;
}

// The components worth keeping: a positive quantity, not the product
// itself, each material once (its first row).
export function keptComponents(productId: number, components: readonly Component[]): Component[] {
  const seen = new Set<number>();
  return components.filter((c) => {
    if (!(c.quantity > 0) || c.material_id === productId || seen.has(c.material_id)) return false;
    seen.add(c.material_id);
    return true;
  });
}

export async function componentWrites(productId: number, components: readonly Component[]): Promise<Write[]> {
  const writes: Write[] = [{ sql: 'DELETE FROM product_components WHERE product_id = $1', params: [productId] }];
  for (const component of keptComponents(productId, components)) {
    writes.push({
      sql: 'INSERT INTO product_components (id, product_id, material_id, quantity) VALUES ($1, $2, $3, $4)',
      params: [await newRowId('product_components'), productId, component.material_id, component.quantity],
    });
  }
  return writes;
}

export async function saveComponents(productId: number, components: readonly Component[]): Promise<void> {
  await saveTogether(await componentWrites(productId, components));
}

export interface ProductCost {
  effective_from: string;
  cost: number | null;
}

export function loadProductCosts(productId: number): Promise<ProductCost[]> {
  return selectRows<ProductCost>('SELECT effective_from, cost FROM product_costs WHERE product_id = $1 ORDER BY effective_from', [productId]);
}

export interface ProductCostRow extends ProductCost {
  product_id: number;
  product: string;
  category: string | null;
}

export function loadAllProductCosts(): Promise<ProductCostRow[]> {
  return selectRows<ProductCostRow>(`
    SELECT c.product_id, p.name AS product, p.category, c.effective_from, c.cost
    FROM product_costs c JOIN products p ON p.id = c.product_id
    ORDER BY p.category IS NULL, p.category COLLATE NOCASE, p.name COLLATE NOCASE, p.id, c.effective_from`);
}

// The cost in effect today: the latest row on or before today, else the
// earliest (every row is later). No history changes nothing.
export function currentCostWrite(productId: number): Write {
  return {
    sql: `UPDATE products SET cost = (
            SELECT cost FROM product_costs WHERE product_id = $1
            ORDER BY effective_from <= $2 DESC,
                     CASE WHEN effective_from <= $2 THEN effective_from END DESC,
                     effective_from
            LIMIT 1)
          WHERE id = $1 AND EXISTS (SELECT 1 FROM product_costs WHERE product_id = $1)`,
    params: [productId, today()],
  };
}

// The cost a history gives today, for a screen that shows it.
export function costInEffect(history: readonly ProductCost[], on: string = today()): number | null {
  const before = history.filter((row) => row.effective_from <= on);
  if (before.length > 0) return before[before.length - 1].cost;
  return history.length > 0 ? history[0].cost : null;
}

export async function removeProductCost(productId: number, effectiveFrom: string): Promise<void> {
  await saveTogether([
    { sql: 'DELETE FROM product_costs WHERE product_id = $1 AND effective_from = $2', params: [productId, effectiveFrom] },
    currentCostWrite(productId),
  ]);
}

export async function confirmProductCost(productId: number): Promise<void> {
  await saveTogether([{ sql: 'UPDATE products SET cost_checked_on = $1 WHERE id = $2', params: [today(), productId] }]);
}

export async function markNoMaterialCost(productId: number): Promise<void> {
  await saveTogether([{ sql: 'UPDATE products SET no_material_cost = 1, cost = NULL WHERE id = $1', params: [productId] }]);
}

export interface CostCheckRow {
  id: number;
  name: string;
  cost: number | null;
  cost_checked_on: string | null;
  sales: number;
}

export function productsNeedingCostCheck(months: number, days = 90): Promise<CostCheckRow[]> {
  return selectRows<CostCheckRow>(
    `SELECT p.id, p.name, p.cost, p.cost_checked_on, -SUM(s.amount) AS sales
     FROM products p
     JOIN splits s ON s.product_id = p.id
     JOIN transactions t ON t.id = s.transaction_id AND t.kind = 'invoice'
     WHERE p.is_active = 1 AND p.no_material_cost = 0
       AND t.date >= date($1, '-' || $2 || ' days')
       AND (p.cost_checked_on IS NULL OR p.cost_checked_on < date($1, '-' || $3 || ' months'))
     GROUP BY p.id
     ORDER BY sales DESC, p.name COLLATE NOCASE`,
    [today(), days, months],
  );
}
export const staleProductCosts = productsNeedingCostCheck;

export interface LastPrice {
  unitPrice: number;
  date: string;
}

export function lastPriceForCustomer(customerId: number, productId: number, leaveOut: number | null): Promise<LastPrice | null> {
  return selectRow<LastPrice>(
    `SELECT s.unit_price AS unitPrice, t.date
     FROM splits s JOIN transactions t ON t.id = s.transaction_id
     WHERE t.kind = 'invoice' AND t.payee_id = $1 AND s.product_id = $2
       AND s.unit_price IS NOT NULL AND s.unit_price <> 0 AND t.id IS NOT $3
     ORDER BY t.date DESC, t.id DESC, s.id DESC LIMIT 1`,
    [customerId, productId, leaveOut],
  );
}

// Everything that names a product keeps it, each with the sentence that
// says why; the database's foreign-key text would say nothing useful.
const PRODUCT_USES: readonly [string, string][] = [
  // Lines the stock engine wrote name the item too; its stock history says more.
  ['SELECT 1 FROM splits WHERE product_id = $1 AND stock_cost = 0', "It's on invoices, so it can't be deleted. Make it inactive to hide it instead."],
  ['SELECT 1 FROM time_entries WHERE product_id = $1', "Time is entered for it, so it can't be deleted. Make it inactive to hide it instead."],
  ['SELECT 1 FROM stock_moves WHERE product_id = $1', "It has stock history, so it can't be deleted. Make it inactive to hide it instead."],
  ['SELECT 1 FROM inventory_count_lines WHERE product_id = $1', "It's on an inventory count, so it can't be deleted. Make it inactive to hide it instead."],
  ['SELECT 1 FROM product_components WHERE material_id = $1', "Other products are made from it, so it can't be deleted. Make it inactive to hide it instead."],
  ['SELECT 1 FROM purchase_order_lines WHERE product_id = $1', "It's on purchase orders, so it can't be deleted. Make it inactive to hide it instead."],
];

export async function deleteProduct(productId: number): Promise<void> {
  for (const [sql, refusal] of PRODUCT_USES) {
    if (await selectRow(`${sql} LIMIT 1`, [productId])) throw new Error(refusal);
  }
  await saveTogether([{ sql: 'DELETE FROM products WHERE id = $1', params: [productId] }]);
}

export interface ImportedProduct {
  name: string;
  // From the file's type column; none makes a new one a product.
  kind: ProductKind | null;
  description: string | null;
  price: number | null;
  accountName: string | null;
  incomeAccountId: number | null;
  taxable: boolean | null;
  isActive: boolean;
  category: string | null;
  cost: number | null;
}

export interface ProductMatch {
  product: ImportedProduct;
  existingId: number | null;
}

// One batch: a new name is inserted unless one exists in another case
// (then nothing is added and it isn't counted); a known product gets the
// file's values where it has them (useFile) or only where its own are empty.
// A known product keeps its kind: turning a stocked product into a service
// would leave its stock moves behind.
export async function importProducts(matches: readonly ProductMatch[], useFile: boolean): Promise<{ added: number; updated: number }> {
  const writes: Write[] = [];
  const isNew: boolean[] = [];
  // The new products' ids, reserved in one call however long the list.
  const adding = matches.filter((m) => m.existingId === null).length;
  let nextId = adding > 0 ? await newRowIds('products', adding) : 0;
  for (const { product, existingId } of matches) {
    if (existingId === null) {
      writes.push(importInsert(product, nextId++));
      isNew.push(true);
    } else {
      writes.push(importUpdate(product, existingId, useFile));
      isNew.push(false);
    }
  }
  const results = await saveTogether(writes);
  let added = 0;
  let updated = 0;
  results.forEach((result, i) => {
    if (isNew[i]) added += result.rowsAffected > 0 ? 1 : 0;
    else updated += 1;
  });
  return { added, updated };
}

// A new service gets what the product dialog gives one: no material cost and
// the Services tax category.
function importInsert(product: ImportedProduct, id: number): Write {
  const kind: ProductKind = product.kind ?? 'product';
  const service = kind === 'service';
  return {
    sql: `INSERT INTO products (name, description, price, income_account_id, taxable, is_active, category, cost, kind, no_material_cost, tax_code, id)
          VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12) ON CONFLICT DO NOTHING`,
    params: [product.name, product.description || null, product.price, product.incomeAccountId, product.taxable === false ? 0 : 1,
      product.isActive ? 1 : 0, product.category || null, service ? null : product.cost, kind, service ? 1 : 0,
      service ? SERVICES_TAX_CODE : null, id],
  };
}

function importUpdate(product: ImportedProduct, id: number, useFile: boolean): Write {
  const params: unknown[] = [id];
  const column = (name: string, value: unknown) => {
    params.push(value);
    const mark = `$${params.length}`;
    return useFile ? `${name} = COALESCE(${mark}, ${name})` : `${name} = COALESCE(${name}, ${mark})`;
  };
  const sets = [
    column('description', product.description || null),
    column('price', product.price),
    column('category', product.category || null),
    column('cost', product.cost),
  ];
  if (product.accountName) sets.push(column('income_account_id', product.incomeAccountId));
  if (useFile && product.taxable !== null) {
    params.push(product.taxable ? 1 : 0);
    sets.push(`taxable = $${params.length}`);
  }
  return { sql: `UPDATE products SET ${sets.join(', ')} WHERE id = $1`, params: params as Write['params'] };
}

export async function firstFreeCode(codes: readonly string[]): Promise<string | null> {
  for (const code of codes) {
    if (!(await selectRow('SELECT 1 FROM accounts WHERE code = $1', [code]))) return code;
  }
  return null;
}

export async function inventoryAccountWrites(): Promise<{ added: string[]; writes: Write[] }> {
  const added: string[] = [];
  const writes: Write[] = [];
  let inventory = await firstInventoryAccount();
  if (inventory === null) {
    inventory = await newRowId('accounts');
    writes.push({
      sql: "INSERT INTO accounts (id, code, name, type, detail) VALUES ($1, $2, 'Inventory Asset', 'asset', 'inventory')",
      params: [inventory, await firstFreeCode(['1300', '1310', '1350', '1390'])],
    });
    added.push('an Inventory Asset account');
  }
  const cogs = await selectRow("SELECT id FROM accounts WHERE type = 'expense' AND cost_of_sales = 1 AND detail IS NULL LIMIT 1");
  if (!cogs) {
    writes.push({
      sql: "INSERT INTO accounts (id, code, name, type, cost_of_sales) VALUES ($1, $2, 'Cost of Goods Sold', 'expense', 1)",
      params: [await newRowId('accounts'), await firstFreeCode(['5000', '5001', '5010', '5090'])],
    });
    added.push('a Cost of Goods Sold account');
  }
  writes.push({ sql: "UPDATE products SET cost_account_id = $1 WHERE kind = 'material' AND cost_account_id IS NULL", params: [inventory] });
  return { added, writes };
}

export async function turnOnInventory(): Promise<string[]> {
  const { added, writes } = await inventoryAccountWrites();
  await saveTogether([...writes, settingWrite('inventory', '1')]);
  announceSettingsChanged();
  return added;
}

// The cents of a line: quantity × unit cost, halves of a cent going up.
export function lineAmount(quantity: number, unitCostCents: number): number {
  return Math.floor(quantity * unitCostCents + 0.5);
}
