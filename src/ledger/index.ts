// The ledger's logic as every screen uses it: its words, the validation of
// transactions, journal lines, the transaction data layer, accounts, payees,
// tracking, recurring transactions and the books check.
export * from './vocabulary';
export type { ApplicationInput, SavedTransaction, SplitInput, TransactionHeading, TransactionInput } from './types';
export { isCalendarDate, validateTransaction, validationMessage } from './validate';
export * from './journalLines';
export * from './transfers';
export * from './transactions';
export { clearedLinesSql } from './clearedLines';
export * from './accounts';
export * from './payees';
export * from './payeeNotes';
export * from './tracking';
export * from './recurring';
export * from './booksCheck';
export * from './statements';
export { budgetNamesUsing } from './budgetNames';
export * from './payKinds';
export * from './invoiceNumbers';
export * from './payrollFacts';
export * from './bankFeed';
export * from './bankFeedDownload';
