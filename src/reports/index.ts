// Reports as the other areas use them.
export { BASIS_LABELS, ledgerLinesSql } from './ledgerLines';
export type { Basis } from './ledgerLines';
export { accountTotals, balanceBefore, REGISTER_ROW_COLUMNS, registerRowsSql, tagFilterConditions } from './reportData';
export type { AccountTotal, RegisterLine, RegisterPlaceholders, TagFilters } from './reportData';
export {
  customerOpenItems,
  datasetTotals,
  generalLedgerLines,
  linesForAccounts,
  monthlyBankFlows,
  openDocumentsAsOf,
  projectFirstDate,
  subtypeBalances,
  trackingChoices,
} from './queries';
export { salesLines } from './queries';
export { AGING_BUCKETS, agingRows } from './reportModel';
export type { CustomerOpenItem, DatasetRange, LedgerLine, MonthFlow, OpenDocument, SalesLine, TrackingChoices } from './queries';
export { loadProfitLoss, ProfitLossPage } from './pages/ProfitLossPage';
export { BalanceSheetPage, loadBalanceSheet } from './pages/BalanceSheetPage';
export { loadTrialBalance, TrialBalancePage } from './pages/TrialBalancePage';
export { GeneralLedgerPage } from './pages/GeneralLedgerPage';
export { AgingPage } from './pages/AgingPage';
export type { ReportPageProps, RegisterRange } from './pages/pageProps';
export { ReportsPage, REPORT_CATALOGUE, visibleCatalogue } from './pages/ReportsPage';
export { CashFlowPage } from './pages/CashFlowPage';
export { combineProfitLoss, profitLossCsv, ProfitLossTable } from './pages/ProfitLossPage';
export type { ProfitLossData } from './pages/ProfitLossPage';
export { CustomizationPills, CustomizePanel, useReportOptions } from './frame/options';
export type { ReportOptions, ReportOptionsState } from './frame/options';
export { csvPeriod, periodMeta, ReportFrame, ReportRunAt, ReportTitle, RunAtLine } from './frame/ReportFrame';
export { PeriodPicker, settledState, useReportRange, START_AFTER_END } from './frame/period';
export type { ReportRange } from './frame/period';
export { CashChart } from './charts/CashChart';
export * from './charts/chartMath';
export { SnapshotPage } from './snapshot/SnapshotPage';
export type { SnapshotDrill } from './snapshot/snapshotRows';
export { SalesChart } from './charts/SalesChart';
export {
  CustomReportPage,
  deleteCustomReport,
  describeCustomReport,
  duplicateCustomReport,
  getCustomReport,
  loadCustomReports,
  saveCustomReport,
  SaveReportControl,
  customTitle,
} from './frame/customReports';
export type { CustomReport } from './frame/customReports';
export { TransactionsPage } from './pages/TransactionsPage';
export { groupTransactions } from './transactionsModel';
export { PickMany } from './frame/PickMany';
export { SalesPage } from './pages/SalesPage';
export { summarizeSales } from './salesModel';
export type { SalesSummary, SalesRow, SalesGroupBy } from './salesModel';
export { ManagementReportPage } from './management/ManagementReportPage';
export {
  deleteManagementReport,
  duplicateManagementReport,
  getManagementReport,
  itemRange,
  loadManagementReports,
  packageRange,
  saveManagementReport,
} from './management/store';
export type { ManagementReport } from './management/store';
export { sanitizeNotes } from './management/notes';
export { costDrift, costDrift as materialCostDrift } from './snapshot/costDrift';
export { inventoryAdjustmentAccounts as monthEndInventoryAccounts } from './queries';
export { openingResultJournals } from './queries';
export type { OpeningResultJournals } from './queries';
export { openingEntriesBefore } from './openingEntries';
export type { OpeningEntriesBefore } from './openingEntries';
