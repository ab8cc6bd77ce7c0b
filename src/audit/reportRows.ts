// The audit log as report rows, for its CSV export.
import type { CsvValue } from '../ui/csv';
import type { ChangeSet } from './groupChanges';

export const AUDIT_REPORT_HEADER = ['When', 'User', 'Action', 'Item', 'Details'] as const;

export function auditReportRows(sets: readonly ChangeSet[]): CsvValue[][] {
  return [
    [...AUDIT_REPORT_HEADER],
    ...sets.map((set) => [new Date(set.at).toLocaleString('en-US'), set.user, set.action, set.title, set.details.join('; ')]),
  ];
}
