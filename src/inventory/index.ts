// Inventory: products with their dated costs and materials, stock figures,
// the stock forms, the Inventory and Products pages and the stock reports.
export * from './products';
export * from './stock';
export * from './activity';
export { LOAD_PRODUCTS_SQL } from './productQueries';
