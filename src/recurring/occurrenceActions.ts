import { formatDate } from '../format';
import { createOccurrence, restoreRecurring, skipRecurring, type RecurringRow } from '../ledger';
import { errorText } from '../shell';
import type { ToastAction } from '../ui';

export interface OccurrenceToast {
  text: string;
  action?: ToastAction;
  error?: boolean;
}

// Creating a due occurrence (then opening it) or skipping it (with a way to
// undo the skip), as Home and the recurring page offer them.
export function occurrenceActions(onOpenTransaction: (id: number) => void, refresh: () => void, toast: (message: OccurrenceToast) => void) {
  return {
    create: async (row: RecurringRow) => {
      try {
        const id = await createOccurrence(row, row.next_date);
        refresh();
        onOpenTransaction(id);
      } catch (e) {
        toast({ text: errorText(e), error: true });
      }
    },
    skip: async (row: RecurringRow) => {
      const before = { id: row.id, next_date: row.next_date, remaining: row.remaining, is_active: row.is_active };
      try {
        await skipRecurring(row);
        toast({
          text: `Skipped ${row.name} for ${formatDate(before.next_date)}.`,
          action: { label: 'Undo', onClick: () => void restoreRecurring(before).then(refresh) },
        });
        refresh();
      } catch (e) {
        toast({ text: errorText(e), error: true });
      }
    },
  };
}
