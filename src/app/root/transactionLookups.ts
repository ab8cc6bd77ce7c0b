// What opening a transaction reads to find its screen. Loaded the first time
// one opens, so none of it is in the page's first script.
export { transactionKind } from '../../ledger';
export { payRunOfPaycheck } from '../../payroll';
export { loadStockChange } from '../../inventory';
