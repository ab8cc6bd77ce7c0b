// Reports as the other areas use them.
export { BASIS_LABELS, ledgerLinesSql, normalizeBasis } from './ledgerLines';
export type { Basis } from './ledgerLines';
export { accountRegisterLines, accountTotals, balanceBefore, REGISTER_ROW_COLUMNS, registerRowsSql } from './reportData';
export type { AccountTotal, RegisterLine, RegisterPlaceholders, TagFilters } from './reportData';
export { ReportTitle, ReportRunAt } from './ReportHeading';
export { salesLines } from './salesLines';
export type { SalesLine } from './salesLines';
