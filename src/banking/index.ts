// Banking as the other areas use it: reading bank statement files and other
// exports that arrive as text, and the bank lines behind transactions.
export { readCsv, readCsv as parseCsv } from './csv';
export { readBankDate, readBankDate as parseDateText } from './bankDate';
export { bankLinesOfTransactions } from './bankLines';
// Sending a matched line back to review is the shared panel's own call.
export { unmatchBankLine } from '../ui';
