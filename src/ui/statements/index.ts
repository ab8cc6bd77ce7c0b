export * from './reportColumns';
export {
  StatementTable,
  StatementSection,
  StatementRow,
  HighlightContext,
  HighlightNote,
  statementCsvHeader,
  statementCsvSection,
  statementCsvRow,
} from './StatementTable';
export type { StatementGroup } from './StatementTable';
