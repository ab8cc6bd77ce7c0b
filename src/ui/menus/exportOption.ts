import type { MenuOption } from './SaveMenu';

// A list page's "Export to CSV": it writes the rows the page has read, so
// until they are in it waits, rather than saving a file with the header only.
export function exportCsvOption(rowsRead: boolean, onSelect: () => void): MenuOption {
  return { label: 'Export to CSV', onSelect, disabledNote: rowsRead ? undefined : 'Loading…' };
}
