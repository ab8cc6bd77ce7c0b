// Importing from other applications: the export guides that tell the user
// how to get each file out of the application they come from.
export { ExportGuide, ExportGuideToggle } from './ExportGuide';
export type { ExportGuideProps, ExportGuideToggleProps } from './ExportGuide';
export { EXPORT_TOPICS, exportSources, startingSource } from './exportGuides';
export type { ExportSource } from './exportGuides';
// The names the inventory and payroll screens know them by.
export { ExportGuide as ImportGuide, ExportGuideToggle as ImportGuideToggle } from './ExportGuide';
// Bills and invoices read from files: the text of one dropped bill, a CSV of
// document lines, and the bills such a file prefills.
export { readBillText, comparedName } from './billText';
export type { BillText, BillTextPayee } from './billText';
export { checkDocumentTotals, parseDocumentRows, parseDocumentsFile } from './documentRows';
export type { DocumentKind, DocumentLine, DocumentSide, ImportedDocument, ParsedDocument, ParsedDocuments } from './documentRows';
export {
  applyRememberedCategories,
  BILL_FILE_CATEGORIES,
  billsFromDocuments,
  billsFromFile,
  readRememberedCategories,
  rememberCategories,
} from './prefilledBills';
export type { DocumentContext, PrefilledBill, PrefilledBillLine, RememberedCategories } from './prefilledBills';
// The invoices-and-bills import of the moving-in wizard.
export { DOCUMENT_KIND_WORDS, documentLineTarget, matchPayee, planDocuments } from './documentPlan';
export type { DocumentPlan, ExistingDocument, LeftOutDocument, PlannedCategory, ReadyDocument, ReadyLine } from './documentPlan';
export { documentTransaction } from './documentTransaction';
export { DocumentsImport } from './DocumentsImport';
export type { DocumentsImportProps } from './DocumentsImport';
