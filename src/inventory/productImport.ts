// Reading a products file from another program: find the header row, map
// its columns, skip blank, total and repeated rows, and match the products
// to the ones already here by name.
import { parseMoney } from '../format';
import type { ImportedProduct, ProductMatch, ProductRow } from './products';
import { typeOfItem } from './itemTypes';

type Field = 'name' | 'description' | 'price' | 'cost' | 'account' | 'taxable' | 'active' | 'category' | 'type';

const HEADERS: [Field, RegExp][] = [
  ['name', /^(name|product\/service|product|service|item( name)?|product\/service name)$/],
  ['description', /^(description|sales description|sales information)$/],
  ['price', /^(price|sales price|rate|sales price\/rate|unit price)$/],
  ['cost', /^(cost|purchase cost|unit cost)$/],
  ['account', /^(income account|account)$/],
  ['taxable', /^(taxable|sales tax|tax)$/],
  ['active', /^(active|status)$/],
  ['category', /^(category|group)$/],
  ['type', /^(type|item type|product type)$/],
];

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

function columnsOf(row: readonly string[]): Partial<Record<Field, number>> | null {
  const columns: Partial<Record<Field, number>> = {};
  row.forEach((cell, i) => {
    const text = cell.trim().toLowerCase();
    const field = HEADERS.find(([, pattern]) => pattern.test(text))?.[0];
    if (field && columns[field] === undefined) columns[field] = i;
  });
  return columns.name === undefined ? null : columns;
}

const yesNo = (text: string): boolean | null => {
  const t = text.trim().toLowerCase();
  if (/^(yes|y|true|1|taxable|active)$/.test(t)) return true;
  if (/^(no|n|false|0|non|not taxable|inactive)$/.test(t)) return false;
  return null;
};

export function readProductRows(rows: readonly string[][], accounts: readonly AccountName[]): ProductFile {
  const headerAt = rows.slice(0, 15).findIndex((row) => columnsOf(row) !== null);
  const result: ProductFile = { products: [], skipped: 0, unmatchedAccounts: [], stocked: 0 };
  if (headerAt < 0) return result;
  const columns = columnsOf(rows[headerAt])!;
  const cell = (row: readonly string[], field: Field) => (columns[field] === undefined ? '' : (row[columns[field]!] ?? '').trim());
  const firstIncome = accounts.find((a) => a.type === 'income' && a.is_active)?.id ?? null;
  const seen = new Set<string>();
  for (const row of rows.slice(headerAt + 1)) {
    const name = cell(row, 'name');
    if (name === '' || /^total\b/i.test(name) || seen.has(name.toLowerCase())) {
      if (row.some((c) => c.trim() !== '')) result.skipped += 1;
      continue;
    }
    seen.add(name.toLowerCase());
    const accountName = cell(row, 'account') || null;
    let incomeAccountId: number | null = null;
    if (accountName) {
      const leaf = accountName.split(':').pop()!.trim().toLowerCase();
      incomeAccountId = accounts.find((a) => a.name.toLowerCase() === leaf)?.id ?? null;
      if (incomeAccountId === null) {
        if (!result.unmatchedAccounts.includes(accountName)) result.unmatchedAccounts.push(accountName);
        incomeAccountId = firstIncome;
      }
    }
    const type = typeOfItem(cell(row, 'type'));
    if (type.stocked) result.stocked += 1;
    const money = (field: Field) => (cell(row, field) === '' ? null : parseMoney(cell(row, field)));
    result.products.push({
      name, kind: type.kind, description: cell(row, 'description') || null, price: money('price'), accountName, incomeAccountId,
      taxable: yesNo(cell(row, 'taxable')), isActive: yesNo(cell(row, 'active')) ?? true,
      category: cell(row, 'category') || null,
      // A service has no estimated cost: its costs count as they are paid.
      cost: type.kind === 'service' ? null : money('cost'),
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
  ['category', (p) => p.category, (e) => e.category],
  ['cost', (p) => p.cost, (e) => e.cost],
  ['income account', (p) => (p.accountName ? p.incomeAccountId : null), (e) => e.income_account_id],
];

export function matchImportedProducts(imported: readonly ImportedProduct[], existing: readonly ProductRow[]): ImportMatch[] {
  const byName = new Map(existing.map((e) => [e.name.toLowerCase(), e]));
  return imported.map((product) => {
    const found = byName.get(product.name.toLowerCase());
    if (!found) return { product, existingId: null, fills: [], differences: [] };
    const fills: string[] = [];
    const differences: string[] = [];
    for (const [label, theirs, ours] of COMPARED) {
      const file = theirs(product);
      const saved = ours(found);
      if (file === null || file === undefined || file === saved) continue;
      if (saved === null || saved === undefined) fills.push(label);
      else differences.push(label);
    }
    return { product, existingId: found.id, fills, differences };
  });
}
