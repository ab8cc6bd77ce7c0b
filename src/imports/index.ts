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
// The list importers: a chart of accounts (and the categories a bank file
// names), customers, vendors and other contacts, and the year so far month
// by month.
export { AccountListImport, AccountListImport as AccountListImportDialog } from './AccountListImport';
export type { AccountListImportProps } from './AccountListImport';
export {
  accountAlreadyInBooks,
  ACCOUNT_LIST_COLUMNS,
  categoryAccountsFromBankLines,
  categoryAccountsFromBankLines as planAccountsFromCategories,
  kindFromAccountType,
  kindFromCategoryName,
  parseAccountList,
  shortAccountNames,
} from './accountList';
export type { ParsedAccount } from './accountList';
export { ContactListImport, ContactListImport as ContactImportDialog, ContactListImport as ImportContactsDialog } from './ContactListImport';
export type { ContactListImportProps } from './ContactListImport';
export { CONTACT_COLUMNS, contactNameKey, contactNameKey as nameKey, matchContacts, parseContactList } from './contactList';
export type { ContactPlanEntry, ParsedContacts } from './contactList';
// How every importer finds its header row and columns.
export { claimColumns, findHeaderRow, headerKey, isBlankRow, REPORT_FOOTER } from './headers';
export { PlHistoryImport, PlHistoryImport as PlHistoryImportDialog } from './PlHistoryImport';
export type { PlHistoryImportProps } from './PlHistoryImport';
export { compareWithYearSoFar, matchPlLines, monthlyOpeningEntries, parsePlByMonth } from './plHistory';
export type { PlannedPlLine, PlLine, PlMonth } from './plHistory';
export { ContactsSetup } from './ContactsSetup';
export type { ContactsSetupProps } from './ContactsSetup';
// One import run, all or nothing: rows added before the run's transactions
// are taken back when anything after them fails.
export { deleteAddedRow, ImportFailed, ImportRun, NOTHING_CHANGED, runImport } from './importRun';
export type { ImportedTable } from './importRun';
// Moving in from another application: the page and its importers.
export { MoveInPage, MoveInStep, MovePartButton, MOVE_SOURCES } from './MoveInPage';
export type { MoveInPageProps, MoveSource } from './MoveInPage';
export { TrialBalanceImport } from './TrialBalanceImport';
export { OpenDocumentsImport } from './OpenDocumentsImport';
export { JournalCatchUpImport } from './JournalCatchUpImport';
export { parseTrialBalance, planTrialBalance, accountNameParts, kindOfAccount, setOpeningBalances, openingEntries } from './openingBalances';
export { reportDate } from './reportRows';
export { AGING_SIDES, parseAgingDetail, planOpenDocuments, addOpenDocuments, DocumentKeys, existingDocuments } from './aging';
export {
  JOURNAL_GROUPS,
  journalGroup,
  journalTransaction,
  linkExistingPayments,
  pairDocumentsWithPayments,
  parseJournalReport,
  planJournal,
  taxRatePpm,
} from './journalCatchUp';
// What an import run adds before its transactions, queued so a failure takes it back.
export { AccountCodes, PayeeBook, loadTaxRateBook, openingEquityForRun, queueAccount, queuePayeesWithRole, queueTags, queueTaxRate, ReservedIds } from './runAdditions';
