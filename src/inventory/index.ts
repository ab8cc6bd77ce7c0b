export { loadProducts, isStockKind } from './products';
export { LOAD_PRODUCTS_SQL } from './productQueries';
export type { ProductRow, ProductKind } from './products';
