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
  salesTaxPaymentRows,
  saveTaxRate,
  setAutomaticTaxRate,
  setDefaultTaxRate,
  taxActivityRows,
} from './salesTax';
export type { TaxRate, TaxRateInput } from './salesTax';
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
export type { DeliveryMethod, TaxAnswer, TaxQuestion, TaxQuestionInput, UsAddress } from './autoTax';
export { useAutomaticTax } from './useAutomaticTax';
export type { AutomaticTax, AutomaticTaxInput, LookupState } from './useAutomaticTax';

// Invoices, estimates and time
export { loadInvoices } from './invoices';
export type { InvoiceRow } from './invoices';
export { ESTIMATE_NAMES, estimateAsInvoice, estimateNaming, nextEstimateNumber } from './estimates';
export type { EstimateAsInvoice, EstimateNaming } from './estimates';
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
export { allocatePayment, nextInvoiceNumber } from './payments';
export type { Allocation, AllocationRow, AllocationWords } from './payments';
export { invoiceNumbers, openCredits, openInvoicesOf, paymentsOn } from './openDocuments';
export type { OpenDocument, PaymentOn } from './openDocuments';
export { documentMatches, documentSearchSql, matchDocumentSearch } from './documentSearch';
export type { DocumentSearch } from './documentSearch';
