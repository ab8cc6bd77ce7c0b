// The journal page: journal entries written and corrected, and the ledger
// read entry by entry.
export { JournalPage } from './JournalPage';
export type { JournalPageProps } from './JournalPage';
export { postReversal } from './postReversal';
