// Reading the product list: every column of each product with the name of
// its income account and how many transaction lines name it.
import { getDatabase } from '../db';
import { LOAD_PRODUCTS_SQL } from './productQueries';

export type ProductKind = 'product' | 'service' | 'material';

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

export async function loadProducts(): Promise<ProductRow[]> {
  const db = await getDatabase();
  return db.select<ProductRow>(LOAD_PRODUCTS_SQL);
}

// The items a form can move in or out of stock.
export function isStockKind(kind: string): boolean {
  return kind === 'product' || kind === 'material';
}
