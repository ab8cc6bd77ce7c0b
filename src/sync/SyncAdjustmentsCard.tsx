import { useCallback, useEffect, useState } from 'react';
import { errorText } from '../shell';
import { dismissSyncAdjustment, listSyncAdjustments, type SyncAdjustment } from './syncNotes';

const whenText = (at: string) => {
  const time = Date.parse(at);
  return Number.isNaN(time) ? at : new Date(time).toLocaleString('en-US', { dateStyle: 'short', timeStyle: 'short' });
};

// What sync did to other people's changes here (adjusted or skipped), the
// 50 newest, until dismissed.
export function SyncAdjustmentsCard() {
  const [notes, setNotes] = useState<SyncAdjustment[]>([]);
  const [error, setError] = useState<string | null>(null);

  const load = useCallback(() => {
    listSyncAdjustments().then(setNotes, () => setNotes([]));
  }, []);
  useEffect(load, [load]);

  if (notes.length === 0) return null;
  const dismiss = (id: number) =>
    dismissSyncAdjustment(id).then(load, (e: unknown) => setError(errorText(e)));
  return (
    <section className="sync-card adjustments-card">
      <h3 className="sync-card-title">Changes to review</h3>
      <ul className="adjustment-list">
        {notes.map((note) => (
          <li key={note.id} className="adjustment-row">
            <span>
              {note.detail} <span className="muted">{whenText(note.at)}</span>
            </span>
            <button type="button" className="link-button" onClick={() => void dismiss(note.id)}>
              Dismiss
            </button>
          </li>
        ))}
      </ul>
      {error && (
        <p className="form-error" role="alert">
          {error}
        </p>
      )}
    </section>
  );
}
