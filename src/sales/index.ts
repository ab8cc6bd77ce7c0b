// Sales and document output: what other areas use of it.

// Document lines, totals and sales tax
export {
  DOCUMENT_STATUS_LABELS,
  documentStatus,
  invoiceLines,
  isBlankLine,
  lineAmount,
  linesFromSplits,
  newInvoiceLine,
  newNoteLine,
  nextLineKey,
  parseQuantity,
  salesTaxOn,
  salesTaxOn as taxOf,
  summarizeDocumentLines,
  TERMS_PRESETS,
  termsLabel,
} from './lines';
export type { AccountForLines, DocumentStatus, DocumentSummary, FormLine, RateForLines, TaxSpec } from './lines';
export { formatRatePpm, parseRatePercent } from './rates';
export type { ApplicationInput, SplitInput, TransactionInput } from './types';

// Sales tax rates and filing periods
export {
  ACCRUAL_LEDGER_LINES,
  defaultTaxRateId,
  defaultTaxRateIdOf,
  lastTaxPaymentAccount,
  loadTaxRates,
  recordSalesTaxPayment,
  salesTaxPaymentRows,
  saveTaxRate,
  setAutomaticTaxRate,
  setDefaultTaxRate,
  taxActivityRows,
} from './salesTax';
export type { SalesTaxPaymentInput, TaxRate, TaxRateInput } from './salesTax';
export {
  buildReturns,
  filingSettings,
  FREQUENCY_LABELS,
  MAX_RETURN_PERIODS,
  ordinal,
  PERIOD_STATUS_LABELS,
  periodContaining,
  periodLabel,
  readDueDay,
} from './returns';
export type { FilingFrequency, FilingPeriod, FilingSettings, PeriodStatus, TaxActivityRow, TaxPaymentRow } from './returns';

// Automatic sales tax by address
export {
  automaticRateText,
  chooseTaxAddress,
  DELIVERY_METHODS,
  NO_TAX_REASONS,
  parseStateCodes,
  parseUsAddress,
  ratesByLine,
  singleRate,
  STATE_CODES,
  TAX_CATEGORIES,
  taxQuestion,
} from './autoTax';
export type { TaxAnswer, TaxQuestion, TaxQuestionInput, UsAddress } from './autoTax';
export { useAutomaticTax } from './useAutomaticTax';
export type { AutomaticTax, AutomaticTaxInput, LookupState } from './useAutomaticTax';

// Invoices, estimates and time
export { loadInvoices } from './invoices';
export type { InvoiceRow } from './invoices';
export {
  deleteEstimate,
  ESTIMATE_NAMES,
  estimateAsInvoice,
  estimateChangeSummary,
  estimateNaming,
  estimateNumbers,
  estimateInvoicedWrites,
  nextEstimateNumber,
  saveEstimate,
  ESTIMATE_STATUS_LABELS,
  estimateShownStatus,
  listEstimates,
  openQuotes,
  openQuotesOf,
  openQuotesText,
  estimateCount,
  estimateFigures,
  setEstimateStatus,
  estimateEvents,
  estimateTimeline,
} from './estimates';
export type { EstimateAsInvoice, EstimateEvent, EstimateTimelineEntry, EstimateFigures, EstimateListRow, EstimateNaming, EstimateShownStatus } from './estimates';
export { minutesByPerson, minutesToHours, unbilledTime } from './time';
export type { UnbilledTime } from './time';

// Online payments
export {
  connectStripe,
  disconnectStripe,
  onlinePayments,
  payLinkFor,
  payLinkStatus,
  refreshPayLinks,
  saveOnlinePaymentSetting,
  setPayLinkStatuses,
  stripeStatus,
  updatePayLinks,
} from './onlinePayments';
export type { OnlinePaymentSettings, PayLink, PayLinkOptions, StripeStatus } from './onlinePayments';

// Invoices read from a PDF or photo
export { parseInvoiceText } from './invoiceReader';
export type { InvoiceReading, ReadLine } from './invoiceReader';

// Document e-mails
export { documentEmail, emailAddresses, emailDocumentPdf, emailResultText, savePagePdf } from './emails';
export type { DocumentEmail, DocumentEmailInput, EmailDocumentRequest, EmailKind } from './emails';

// Receiving payments against open invoices, and the documents a payment or
// search reaches
export { allocatePayment } from './payments';
export { invoiceNumbers, nextInvoiceNumber, nextInvoiceNumberInBooks } from '../ledger';
export type { Allocation, AllocationRow, AllocationWords } from './payments';
export { openCredits, openInvoicesOf, paymentsOn } from './openDocuments';
export type { OpenDocument, PaymentOn } from './openDocuments';
export { documentMatches, documentSearchSql, matchDocumentSearch } from './documentSearch';
export type { DocumentSearch } from './documentSearch';

// Pages
export { SalesTaxPage } from './SalesTaxPage';
export type { SalesTaxPageProps } from './SalesTaxPage';
export { TaxRateSelect, loadTaxSetUp, rateAfterSetUp, rateOptionLabel } from './TaxRateSelect';
export type { TaxRateSelectProps, TaxSetUp } from './TaxRateSelect';
export { AutomaticTaxDialog } from './AutomaticTaxDialog';
export type { AutomaticTaxDialogProps } from './AutomaticTaxDialog';
export { TimePage } from './TimePage';
export { hoursText, mondayOf, readHours } from './timesheet';
export { saveTimeEntry, saveTimesheetWeek, timeEntriesBetween, validateTimeEntry } from './timeEntries';
export type { TimeEntryInput, TimeEntryRow } from './timeEntries';
export { StatementPage } from './StatementPage';
export { activityText, buildStatement, statementStart } from './statement';
export { InvoicePrintPage } from './InvoicePrintPage';
export { CompanyBlock, DocumentArticle, DocumentField, DocumentToolbar, ItemCell, MessageAndFooter, PartyBlock, useDocumentEmail, useEmailOnOpen } from './DocumentFrame';
export type { DocumentSettings, EmailRequest } from './DocumentFrame';
export type { InvoicePrintPageProps, PrintedKind } from './InvoicePrintPage';
export { payOnlineText, printedLines, printedTotals, salesTaxLabel } from './printedDocument';
export { StripeSync, stripeDownloads } from './StripeSync';
export type { StripeSyncProps } from './StripeSync';
export { recordStripeOpeningBalance, stripeBalanceCheck } from './stripeBalance';
export type { StripeBalanceCheck } from './stripeBalance';
export { stripeSyncText, syncedWhen } from './stripeSync';
export { downloadStripeActivity, stripeBankLines, stripeDownloadText, stripePostings, stripeTypeLabel } from './stripeDownload';
export type { StripeDownload, StripeItem } from './stripeDownload';
export { ProjectsPage } from './ProjectsPage';
export { TimeReportPage } from './TimeReportPage';
export { groupTimeEntries } from './timeReport';

// The invoice, credit memo and estimate form's data and rules
export { planCreditApplications, planPaymentMoves } from './documentPayments';
export type { CreditApplications, LoadPayment, MoveTarget, OpenCredit, PaymentMoves } from './documentPayments';
export {
  automaticTaxError,
  creditOfferText,
  creditSavedText,
  customerCategory,
  defaultIncomeAccountId,
  documentRecord,
  documentTitle,
  dueDateAfter,
  invoiceSavedText,
  negateSplits,
  overpaidNote,
  receivableAccountId,
  saveProblems,
  startingRateId,
  summaryErrors,
  taxRowText,
  termsUntil,
} from './invoiceForm';
export type { SalesMode } from './invoiceForm';
export { documentEvents } from './openDocuments';
export type { DocumentEvent } from './openDocuments';

// The invoice and bill lists
export { DocumentListPage } from './DocumentListPage';
export type { DocumentListActions, DocumentListPageProps } from './DocumentListPage';
export { documentHistory, emptyListText, filterDocuments, LIST_TABS, LIST_WORDS, listDocuments, listFigures } from './documentList';
export type { HistoryLine, ListDocument, ListedDocument, ListSide, ListTab } from './documentList';
export { droppedInvoiceText, firstInvoiceFile, invoiceFill, INVOICE_FILE_EXTENSIONS, INVOICE_FILE_FILTER, looksLikeInvoice, readingDifferences } from './invoiceImport';
export type { InvoiceFill } from './invoiceImport';
export { billableCosts, billableLinks, billableTime, costLine, hoursOf, idsOn, replaceBilledLines, timeLine, timeValue } from './billable';
export type { BillableCost, BillableTime } from './billable';
export { EstimatesPage } from './EstimatesPage';
export type { EstimatesPageProps } from './EstimatesPage';
