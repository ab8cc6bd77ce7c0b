// Banking as the other areas use it.
export { bankLinesOfTransactions } from './bankLines';
// Sending a matched line back to review is the shared panel's own call.
export { unmatchBankLine } from '../ui';
