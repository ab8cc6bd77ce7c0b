// The audit log: the page for the whole company and one transaction's history.
export { AuditLogPage } from './AuditLogPage';
export { HistoryDialog } from './HistoryDialog';
export { ChangeList, changeTime } from './ChangeList';
export { groupChanges } from './groupChanges';
export type { AuditRow, ChangeSet } from './groupChanges';
export { loadAuditNames, loadAuditRows } from './load';
