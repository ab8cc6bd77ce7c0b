// Reading a products file from another program: find the header row, map
// its columns, skip blank, total, footer and repeated rows, match the income
// accounts it names, and match the products to the ones already here by name.
import { accountNameKey } from '../banking';
import { parseMoney } from '../format';
import { claimColumns, findHeaderRow, isBlankRow, REPORT_FOOTER } from '../imports';
import type { ImportedProduct, ProductMatch, ProductRow } from './products';
import { typeOfItem } from './itemTypes';

export const PRODUCT_COLUMNS = {
  name: ['productservicename', 'productservice', 'name', 'itemname', 'item', 'product', 'service', 'itemcode'],
  description: ['salesdescription', 'description', 'salesdesc', 'itemdescription'],
  price: ['salespricerate', 'salesprice', 'price', 'rate', 'unitprice', 'saleunitprice'],
  account: ['incomeaccount', 'salesaccount', 'account', 'salesaccountcode'],
  taxable: ['taxable', 'salestax', 'istaxable', 'taxcode', 'salestaxcode'],
  active: ['active', 'status', 'isactive'],
  category: ['category', 'productcategory', 'itemcategory', 'group'],
  cost: ['purchasecost', 'cost', 'unitcost', 'costprice', 'estimatedcost'],
  type: ['type', 'itemtype', 'producttype'],
} as const;

type Field = keyof typeof PRODUCT_COLUMNS;

export interface ProductFile {
  products: ImportedProduct[];
  skipped: number;
  unmatchedAccounts: string[];
  stocked: number;
}

interface AccountName {
  id: number;
  name: string;
  type: string;
  is_active: number;
}

const TAXABLE = new Set(['y', 'yes', 'true', '1', 'x', 'tax', 'taxable']);
const NOT_TAXABLE = new Set(['n', 'no', 'false', '0', 'non', 'nontaxable', 'non-taxable', 'exempt', 'tax exempt']);
const INACTIVE = new Set(['no', 'n', 'false', '0', 'inactive']);

function taxableOf(text: string): boolean | null {
  const t = text.toLowerCase();
  if (t === '') return null;
  if (TAXABLE.has(t)) return true;
  if (NOT_TAXABLE.has(t)) return false;
  return null;
}

// "Hardware:Hinge" is the product Hinge in the category Hardware.
function nameAndCategory(cell: string): { name: string; category: string | null } {
  const parts = cell.split(':').map((part) => part.trim());
  if (parts.length >= 2 && parts.every((part) => part !== '')) return { name: parts[parts.length - 1], category: parts.slice(0, -1).join(':') };
  return { name: cell, category: null };
}

const moneyOf = (text: string) => (text === '' ? null : parseMoney(text.replace(/[$\s]/g, '')));

export function parseProductList(rows: readonly (readonly string[])[], accounts: readonly AccountName[]): ProductFile {
  const header = findHeaderRow(rows, (row) => {
    const found = claimColumns(row, PRODUCT_COLUMNS);
    return found.name === undefined ? null : found;
  });
  const columns: Partial<Record<Field, number>> = header ? header.found : { name: 0 };
  const cell = (row: readonly string[], field: Field) => (columns[field] === undefined ? '' : (row[columns[field]!] ?? '').trim());
  const byKey = new Map<string, number>();
  for (const account of accounts) byKey.set(accountNameKey(account.name), account.id);
  const firstIncome = accounts.find((a) => a.type === 'income' && a.is_active)?.id ?? null;
  const result: ProductFile = { products: [], skipped: 0, unmatchedAccounts: [], stocked: 0 };
  const unmatched = new Set<string>();
  const seen = new Set<string>();
  for (const row of rows.slice(header ? header.at + 1 : 0)) {
    if (isBlankRow(row)) continue;
    const nameCell = cell(row, 'name');
    const { name, category: defaultCategory } = nameAndCategory(nameCell);
    if (name === '' || /^(grand\s+)?total\b/i.test(nameCell) || REPORT_FOOTER.test(nameCell) || seen.has(name.toLowerCase())) {
      result.skipped += 1;
      continue;
    }
    seen.add(name.toLowerCase());
    const accountName = cell(row, 'account');
    const matched = accountName === '' ? undefined : byKey.get(accountNameKey(accountName));
    if (accountName !== '' && matched === undefined && !unmatched.has(accountName)) {
      unmatched.add(accountName);
      result.unmatchedAccounts.push(accountName);
    }
    const type = typeOfItem(cell(row, 'type'));
    if (type.stocked) result.stocked += 1;
    const description = cell(row, 'description');
    result.products.push({
      name,
      kind: type.kind,
      description: description === '' || description === name ? null : description,
      price: moneyOf(cell(row, 'price')),
      accountName: accountName || null,
      incomeAccountId: matched ?? firstIncome,
      taxable: taxableOf(cell(row, 'taxable')),
      isActive: !INACTIVE.has(cell(row, 'active').toLowerCase()),
      category: cell(row, 'category') || defaultCategory,
      // A service has no estimated cost: its costs count as they are paid.
      cost: type.kind === 'service' ? null : moneyOf(cell(row, 'cost')),
    });
  }
  return result;
}

export interface ImportMatch extends ProductMatch {
  fills: string[];
  differences: string[];
}

const COMPARED: [string, (p: ImportedProduct) => unknown, (e: ProductRow) => unknown][] = [
  ['description', (p) => p.description, (e) => e.description],
  ['price', (p) => p.price, (e) => e.price],
  ['income account', (p) => (p.accountName ? p.incomeAccountId : null), (e) => e.income_account_id],
  ['category', (p) => p.category, (e) => e.category],
  ['cost', (p) => p.cost, (e) => e.cost],
];

const isEmpty = (value: unknown) => value === null || value === undefined || value === '';

export function matchProducts(imported: readonly ImportedProduct[], existing: readonly ProductRow[]): ImportMatch[] {
  const byName = new Map(existing.map((e) => [e.name.toLowerCase(), e]));
  return imported.map((product) => {
    const found = byName.get(product.name.toLowerCase());
    if (!found) return { product, existingId: null, fills: [], differences: [] };
    const fills: string[] = [];
    const differences: string[] = [];
    for (const [label, theirs, ours] of COMPARED) {
      const file = theirs(product);
      const saved = ours(found);
      if (isEmpty(file) || file === saved) continue;
      if (isEmpty(saved)) fills.push(label);
      else differences.push(label);
    }
    if (product.taxable !== null && product.taxable !== (found.taxable === 1)) differences.push('taxable');
    return { product, existingId: found.id, fills, differences };
  });
}
