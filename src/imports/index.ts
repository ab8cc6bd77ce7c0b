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
// The invoices-and-bills import of the moving-in wizard: the file's
// documents checked, planned against the books and brought in as one run.
// `parseDocumentsFile` and `billsFromFile` are the bill form's
// `parseDocumentRows` and `billsFromDocuments` below, by the importers' names.
export { checkDocumentTotals, parseDocumentsFile } from './documentRows';
export type { ImportedDocument } from './documentRows';
export { billsFromFile } from './prefilledBills';
export { documentLineTarget, planDocuments } from './documentPlan';
export type { DocumentPlan, LeftOutDocument, PlannedCategory, ReadyDocument, ReadyLine } from './documentPlan';
export { documentTransaction } from './documentTransaction';
export { DocumentsImport } from './DocumentsImport';
export type { DocumentsImportProps } from './DocumentsImport';
export { parseDocumentRows } from './documentRows';
export type { DocumentKind, DocumentLine, DocumentSide, ParsedDocument, ParsedDocuments } from './documentRows';
export {
  applyRememberedCategories,
  BILL_FILE_CATEGORIES,
  billsFromDocuments,
  DOCUMENT_KIND_WORDS,
  matchPayee,
  readRememberedCategories,
  rememberCategories,
} from './prefilledBills';
export type { DocumentContext, ExistingDocument, PrefilledBill, PrefilledBillLine, RememberedCategories } from './prefilledBills';
