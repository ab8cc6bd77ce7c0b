// Menu labels that change the books. While the books are read-only such
// options are disabled with the note "Read-only" instead of failing later.
const WRITE_ACTION_PREFIXES = [
  'Edit', 'Delete', 'Duplicate', 'Remove', 'Mark ', 'Terminate', 'Split', 'Reopen', 'Record',
  'Receive payment', 'Pay ', 'Create', 'Convert', 'Import', 'Save', 'Applied', 'No longer applied',
  'Declined', 'Recurring', 'Send reminder', 'Reconcile', 'Move company file', 'Void', 'Undo',
  'Rename', 'Merge', 'Make', 'Change', 'Restore',
];

export const WRITE_ACTION_PATTERN = new RegExp(
  `^(?:${WRITE_ACTION_PREFIXES.map((prefix) => prefix.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')).join('|')})`,
);

export function isWriteActionLabel(label: string): boolean {
  return WRITE_ACTION_PATTERN.test(label.trim());
}
