// Banking: statement files read into lines, the bank line store, match
// candidates, suggestions and rules, recording lines in the books, the bank
// balance check and reconciliation. Other areas know some of these by names
// of their own; those names point at the same functions.
export * from './types';
export { readCsv, readCsv as parseCsv, scanCsv } from './csv';
export { readBankDate, readBankDate as parseDateText } from './bankDate';
export { readAmount, readOfxAmount } from './amounts';
export {
  normalizeDescription,
  normalizeDescription as bankDescriptionForm,
  csvFingerprint,
  checkNumberFrom,
  checkNumberFrom as checkNumberOf,
} from './descriptions';
export { readOfx } from './ofx';
export * from './csvLines';
export { readCardStatementPdf } from './cardStatement';
export * from './statementText';
export * from './importFile';
export * from './lineStore';
export { countNewBankLines as bankLinesToReview } from './lineStore';
export * from './lineCommands';
export * from './candidates';
export * from './suggestions';
export * from './rules';
export * from './recording';
export * from './balanceCheck';
export * from './reconcileData';
export * from './review';
export { bankMatchesFor, bankLinesOfTransactions } from './bankLines';
// Sending a matched line back to review is the shared panel's own call.
export { unmatchBankLine } from '../ui';
// The screens.
export { BankingPage } from './BankingPage';
export type { BankingPageProps, BankingPlace } from './BankingPage';
export { BankRulesPage } from './BankRulesPage';
export { BankFeedSync } from './BankFeedSync';
export type { BankFeedSyncProps } from './BankFeedSync';
export type { ProcessorSync } from './bankFeedData';
export { BankFeedsDialog } from './BankFeedsDialog';
export type { BankFeedsDialogProps } from './BankFeedsDialog';
export { ImportDialog } from './ImportDialog';
export * from './reconcileScreen';
export { ReconcilePage, DROP_STATEMENT } from './ReconcilePage';
export type { ReconcilePageProps } from './ReconcilePage';
