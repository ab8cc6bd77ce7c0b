// Purchases, bill payments and checks: purchase form lines, the already-entered
// check and filling from a document, scheduled payments and paying bills,
// printed checks, ACH files, purchase orders, 1099 vendors, the expenses page
// and the recent lists and timelines under a form.
export * from './purchaseLines';
export * from './alreadyEntered';
export * from './documentFill';
export * from './scheduled';
export * from './payBills';
export * from './checks';
export * from './checkLayout';
export * from './printChecks';
export * from './ach';
export * from './achFile';
export * from './achDialog';
export * from './purchaseOrders';
export * from './vendors1099';
export * from './expensesPage';
export * from './recent';
export { loadBills, loadBillsFileContext } from './bills';
export type { BillListRow, BillsFileContext } from './bills';
export { usePrintLater } from './usePrintLater';
export * from './purchaseForms';
export { CopyButton, RecentList } from './RecentList';
export type { RecentListProps } from './RecentList';
export { PrintChecksDialog, PrintCheckButton } from './PrintChecksDialog';
export type { PrintChecksDialogProps } from './PrintChecksDialog';
export { CheckSheets } from './CheckSheets';
export { ChecksWaitingNotice } from './ChecksWaitingNotice';
export { ExpensesPage } from './ExpensesPage';
export type { ExpensesPageProps } from './ExpensesPage';
export { PurchaseOrdersPage } from './PurchaseOrdersPage';
export { PurchaseOrderPrintPage } from './PurchaseOrderPrintPage';
export type { PurchaseOrderPrintPageProps } from './PurchaseOrderPrintPage';
export * from './purchaseOrderPrint';
export type { PurchaseOrdersPageProps } from './PurchaseOrdersPage';
export { CreateAchFileDialog } from './CreateAchFileDialog';
export { Vendors1099Page } from './Vendors1099Page';
export { ScheduledPaymentsPanel } from './ScheduledPaymentsPanel';
export type { ScheduledPaymentsPanelProps } from './ScheduledPaymentsPanel';
export { RecordPaymentDialog } from './RecordPaymentDialog';
export { DocumentTimeline } from './DocumentTimeline';
export * from './billStatus';
