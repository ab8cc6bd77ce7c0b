// Reading bank statement files and other exports that arrive as text.
export { readCsv, readCsv as parseCsv } from './csv';
export { readBankDate, readBankDate as parseDateText } from './bankDate';
