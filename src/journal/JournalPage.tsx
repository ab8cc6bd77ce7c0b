import { useEffect, useState } from 'react';
import { groupJournalRows, JOURNAL_PAGE_SIZE, loadAccounts, loadJournalPage, loadTransaction, type JournalKey, type JournalListEntry } from '../ledger';
import {
  clampPlace,
  firstPlace,
  guardNavigation,
  nextPlace,
  pageCount,
  PageStatus,
  PinButton,
  previousPlace,
  Switch,
  Toast,
  useQuery,
  useSpotState,
  type PagePlace,
} from '../ui';
import { JournalEntryForm } from './JournalEntryForm';
import { JournalList } from './JournalList';
import '../ui/screens.css';
import './journal.css';

export interface JournalPageProps {
  focusId: number | null;
  onOpenTransaction: (id: number) => void;
}

// Journal entries written, corrected, reversed and deleted, above the
// ledger read entry by entry, 25 a page.
export function JournalPage({ focusId, onOpenTransaction }: JournalPageProps) {
  const [editingId, setEditingId] = useState<number | null>(focusId);
  const [toast, setToast] = useState<string | null>(null);
  const [place, setPlace] = useSpotState<PagePlace<JournalKey>>('page', firstPlace());
  const [allKinds, setAllKinds] = useState(false);
  const [reload, setReload] = useState(0);

  useEffect(() => setEditingId(focusId), [focusId]);

  const accounts = useQuery(loadAccounts, []);
  const cursorKey = `${JSON.stringify(place.cursor)} ${allKinds}`;
  const listing = useQuery(
    async () => ({ ...(await loadJournalPage(place.cursor, allKinds)), cursorKey }),
    [cursorKey, reload],
    true,
  );
  // Paging waits for the page asked for, so each move starts from the keys
  // of the page on screen.
  const settled = listing.data?.cursorKey === cursorKey;
  const edited = useQuery(() => (editingId === null ? Promise.resolve(null) : loadTransaction(editingId)), [editingId]);

  // A remembered page beyond the pages there are now shows the last one.
  useEffect(() => {
    if (listing.status !== 'ok') return;
    const clamped = clampPlace(place, listing.data.total, JOURNAL_PAGE_SIZE);
    if (clamped !== place) setPlace(clamped);
  }, [listing]);

  const finish = (message?: string) => {
    setEditingId(null);
    setToast(message ?? null);
    setReload((n) => n + 1);
  };

  const open = (entry: JournalListEntry) =>
    guardNavigation(() => {
      if (entry.kind !== 'journal') {
        onOpenTransaction(entry.id);
        return;
      }
      setToast(null);
      if (entry.id === editingId) {
        setEditingId(null);
        return;
      }
      setEditingId(entry.id);
      document.getElementById('main')?.scrollTo({ top: 0, behavior: 'smooth' });
    });

  const movePage = (next: PagePlace<JournalKey>) => guardNavigation(() => setPlace(next));

  const gone = editingId !== null && edited.status === 'ok' && edited.data === null;
  const editing = editingId !== null && edited.status === 'ok' && edited.data ? { id: editingId, txn: edited.data } : null;
  const waitingForEntry = editingId !== null && edited.status === 'loading';
  const total = listing.data?.total ?? 0;
  const pages = pageCount(total, JOURNAL_PAGE_SIZE);
  const noun = allKinds ? 'transactions' : 'journal entries';

  return (
    <div className="journal-page">
      <div className="page-header">
        <h1 className="page-title">Journal</h1>
        <PinButton />
      </div>
      {toast && <Toast message={toast} onDismiss={() => setToast(null)} />}
      {gone && <p className="notice notice-error">{`Transaction #${editingId} no longer exists.`}</p>}
      {edited.status === 'error' && <PageStatus state={edited} />}
      {accounts.status !== 'ok' && <PageStatus state={accounts} />}
      {accounts.status === 'ok' && !waitingForEntry && (
        <JournalEntryForm
          key={editing ? `edit-${editing.id}` : 'new'}
          accounts={accounts.data}
          editing={editing}
          onPosted={() => {
            setToast(null);
            setReload((n) => n + 1);
          }}
          onFinish={finish}
        />
      )}
      <div className="page-header journal-list-header">
        <h2>{allKinds ? 'All transactions' : 'Journal entries'}</h2>
        <span className="spacer" />
        <label className="check">
          <Switch
            label="Show all transactions (expenses, invoices, bills…)"
            checked={allKinds}
            onChange={(on) =>
              guardNavigation(() => {
                setAllKinds(on);
                setPlace(firstPlace());
              })
            }
          />
          Show all transactions (expenses, invoices, bills…)
        </label>
      </div>
      {listing.status !== 'ok' ? (
        <PageStatus state={listing} />
      ) : (
        <div className="screen-card table-wrap journal-listing" aria-busy={!settled}>
          <JournalList entries={groupJournalRows(listing.data.rows)} editingId={editingId} onOpen={open} />
        </div>
      )}
      {pages > 1 && (
        <div className="pager">
          <button type="button" className="secondary" disabled={place.page === 0 || !settled} onClick={() => movePage(previousPlace(place, listing.data?.first ?? null))}>
            ← Newer
          </button>
          <span>{`Page ${place.page + 1} of ${pages} · ${total} ${noun}`}</span>
          <button
            type="button"
            className="secondary"
            disabled={place.page >= pages - 1 || !settled}
            onClick={() => movePage(nextPlace(place, listing.data?.last ?? null, total, JOURNAL_PAGE_SIZE))}
          >
            Older →
          </button>
        </div>
      )}
    </div>
  );
}
