// Printing and exporting reports and documents.
export { fitForPrint } from './fitForPrint';
export { pageBreaks } from './pageBreaks';
export type { MeasuredRow, PageLayout, RowKind } from './pageBreaks';
export { splitWideColumns } from './splitWideColumns';
export { printPage, printTitle, printFooter } from './printPage';
export type { PrintOptions } from './printPage';
export { saveCsvFile } from './saveCsvFile';
export { reportCsv, reportCsvFileName } from './reportCsv';
export type { ReportRows } from './reportCsv';
export { ReportActions, printJobTitle } from './ReportActions';
export type { ReportActionsProps } from './ReportActions';
