// Inventory: products with their dated costs and materials, stock figures,
// the stock forms, the Inventory and Products pages and the stock reports.
export * from './products';
export * from './stock';
export * from './activity';
export { LOAD_PRODUCTS_SQL } from './productQueries';
export { ProductDialog, percentChange } from './ProductDialog';
export { ComponentsEditor } from './ComponentsEditor';
export { ProductsPage } from './ProductsPage';
export { ImportProductsDialog, ImportProductsDialog as ProductImportDialog } from './ImportProductsDialog';
export { RowActions, RowMenu } from './RowActions';
export type { RowAction } from './RowActions';
export { StartingQuantitiesDialog, InventoryOffer } from './StartingQuantitiesDialog';
export { StockFormPage, BuildForm, AdjustStockForm, NewCountForm } from './StockForms';
export { InventoryPage, CountView, StatCard, INVENTORY_TABS } from './InventoryPage';
export { StockOnHandReport, ItemActivityPage, ProductCostHistoryPage } from './StockReports';
export { parseProductList, matchProducts, parseProductList as readProductRows, matchProducts as matchImportedProducts, PRODUCT_COLUMNS } from './productImport';
export { ProductDialog as ProductEditor } from './ProductDialog';
export { lineAmount as itemLineAmountText, parseQuantity, parseUnitCost, formatUnitCost } from '../ui/lines/itemMath';
export { useStockProducts } from './useStockProducts';
