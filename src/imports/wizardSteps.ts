// The importers the moving-in page opens that live beside it: the account
// list, customer and vendor lists, the profit and loss by month, and invoices
// or bills since the start date.
export { AccountListImport } from './AccountListImport';
export { ContactListImport } from './ContactListImport';
export { DocumentsImport } from './DocumentsImport';
export { PlHistoryImport } from './PlHistoryImport';
