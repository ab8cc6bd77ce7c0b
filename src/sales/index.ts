// Sales as the other areas use it.
export { allocatePayment, nextInvoiceNumber, TERMS_PRESETS, termsLabel } from './payments';
export type { Allocation, AllocationRow, AllocationWords } from './payments';
export { invoiceNumbers, openCredits, openInvoicesOf, paymentsOn } from './openDocuments';
export type { OpenDocument, PaymentOn } from './openDocuments';
export { documentMatches, documentSearchSql, matchDocumentSearch } from './documentSearch';
export type { DocumentSearch } from './documentSearch';
export { refreshPayLinks } from './payLinks';
export { formatRatePpm, loadTaxRates } from './taxRates';
export type { TaxRateRow } from './taxRates';
