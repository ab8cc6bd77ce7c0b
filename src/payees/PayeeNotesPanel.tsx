import { useState, type KeyboardEvent } from 'react';
import { addPayeeNote, changePayeeNote, deletePayeeNote, loadPayeeNotes, noteThreads, type PayeeNote } from '../ledger';
import { errorText } from '../shell';
import { isMac, MoreMenu, useQuery } from '../ui';
import './payees.css';

const FIRST_SHOWN = 2;
const STEP = 10;

// "Jan 5, 2025, 3:07 PM" in local time.
export function noteTime(createdAt: string): string {
  return new Date(createdAt).toLocaleString('en-US', {
    month: 'short',
    day: 'numeric',
    year: 'numeric',
    hour: 'numeric',
    minute: '2-digit',
  });
}

const sendsWithShortcut = (event: KeyboardEvent) => event.key === 'Enter' && (event.metaKey || event.ctrlKey);

// A payee's running log: calls, promises to pay, who to ask for.
export function PayeeNotesPanel({ payeeId }: { payeeId: number }) {
  const [reload, setReload] = useState(0);
  const state = useQuery(() => loadPayeeNotes(payeeId), [payeeId, reload], true);
  const [composing, setComposing] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [limit, setLimit] = useState(FIRST_SHOWN);
  const threads = noteThreads(state.data ?? []);
  const refresh = () => setReload((n) => n + 1);

  const add = async () => {
    const body = (composing ?? '').trim();
    if (body === '') return;
    try {
      await addPayeeNote(payeeId, body);
      setComposing(null);
      setError(null);
      refresh();
    } catch (e) {
      setError(errorText(e));
    }
  };

  const shown = threads.slice(0, limit);
  const left = threads.length - limit;
  return (
    <section className="screen-card notes-panel" aria-label="Notes">
      <div className="page-header">
        <h2>{`Notes (${threads.length})`}</h2>
        <span className="spacer" />
        {composing === null && (
          <button type="button" className="link-button" data-writes onClick={() => setComposing('')}>
            + Add note
          </button>
        )}
      </div>
      {composing !== null && (
        <div className="note-composer">
          <textarea
            rows={3}
            autoFocus
            aria-label="New note"
            placeholder="A call, a promise to pay, who to ask for…"
            value={composing}
            onChange={(e) => setComposing(e.target.value)}
            onKeyDown={(e) => {
              if (sendsWithShortcut(e)) void add();
              if (e.key === 'Escape') setComposing(null);
            }}
          />
          <div className="form-actions">
            <span className="hint">{`${isMac ? '⌘' : 'Ctrl+'}Enter to add`}</span>
            <span className="spacer" />
            <button type="button" className="secondary" onClick={() => setComposing(null)}>
              Cancel
            </button>
            <button type="button" className="primary" disabled={composing.trim() === ''} onClick={() => void add()}>
              Add note
            </button>
          </div>
          {error && <p className="form-error">{error}</p>}
        </div>
      )}
      {shown.map((thread) => (
        <NoteThreadView key={thread.note.id} note={thread.note} replies={thread.replies} payeeId={payeeId} onChanged={refresh} />
      ))}
      {threads.length > FIRST_SHOWN && (
        <div className="form-actions">
          {limit === FIRST_SHOWN ? (
            <button type="button" className="link-button" onClick={() => setLimit(STEP)}>
              {`Show all ${threads.length} notes`}
            </button>
          ) : (
            left > 0 && (
              <button type="button" className="link-button" onClick={() => setLimit(limit + STEP)}>
                {`Show ${Math.min(STEP, left)} more`}
              </button>
            )
          )}
          {limit > FIRST_SHOWN && (
            <button type="button" className="link-button" onClick={() => setLimit(FIRST_SHOWN)}>
              Show fewer
            </button>
          )}
        </div>
      )}
    </section>
  );
}

interface NoteViewProps {
  note: PayeeNote;
  replies?: PayeeNote[];
  payeeId: number;
  onChanged: () => void;
}

function NoteThreadView({ note, replies, payeeId, onChanged }: NoteViewProps) {
  const [open, setOpen] = useState(false);
  const [replying, setReplying] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const sendReply = async () => {
    const body = (replying ?? '').trim();
    if (body === '') return;
    try {
      await addPayeeNote(payeeId, body, note.id);
      setReplying(null);
      setOpen(true);
      onChanged();
    } catch (e) {
      setError(errorText(e));
    }
  };
  const count = replies?.length ?? 0;
  return (
    <div className={note.pinned ? 'note pinned' : 'note'}>
      <NoteBody note={note} topLevel onChanged={onChanged} />
      <div className="form-actions">
        {count > 0 && (
          <button type="button" className="link-button" onClick={() => setOpen(!open)}>
            {open ? 'Hide replies' : `${count} ${count === 1 ? 'reply' : 'replies'}`}
          </button>
        )}
        <button type="button" className="link-button" data-writes onClick={() => setReplying('')}>
          Reply
        </button>
      </div>
      {open && replies?.map((reply) => (
        <div key={reply.id} className="reply">
          <NoteBody note={reply} topLevel={false} onChanged={onChanged} />
        </div>
      ))}
      {replying !== null && (
        <div className="reply">
          <textarea
            rows={2}
            autoFocus
            aria-label="Reply"
            placeholder="Reply…"
            value={replying}
            onChange={(e) => setReplying(e.target.value)}
            onKeyDown={(e) => {
              if (sendsWithShortcut(e)) void sendReply();
              if (e.key === 'Escape') setReplying(null);
            }}
          />
          <button type="button" className="primary" disabled={replying.trim() === ''} onClick={() => void sendReply()}>
            Reply
          </button>
        </div>
      )}
      {error && <p className="form-error">{error}</p>}
    </div>
  );
}

function NoteBody({ note, topLevel, onChanged }: { note: PayeeNote; topLevel: boolean; onChanged: () => void }) {
  const [editing, setEditing] = useState<string | null>(null);
  const [deleting, setDeleting] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const act = async (action: () => Promise<unknown>) => {
    try {
      await action();
      setError(null);
      onChanged();
    } catch (e) {
      setError(errorText(e));
    }
  };
  return (
    <div className="note-body">
      <div className="note-meta">
        {`${note.user_name || 'Someone'} · ${noteTime(note.created_at)}${note.updated_at ? ' · edited' : ''}`}
        {topLevel && (
          <button
            type="button"
            className="link-button"
            title={note.pinned ? 'Unpin' : 'Pin to the top'}
            aria-label={note.pinned ? 'Unpin' : 'Pin to the top'}
            onClick={() => void act(() => changePayeeNote(note.id, { pinned: !note.pinned }))}
          >
            {note.pinned ? '★' : '☆'}
          </button>
        )}
        <MoreMenu
          label="Note actions"
          items={[
            { label: 'Edit', onSelect: () => setEditing(note.body) },
            { label: 'Delete', onSelect: () => setDeleting(true), danger: true },
          ]}
        />
      </div>
      {editing !== null ? (
        <>
          <textarea rows={3} aria-label="Edit note" value={editing} onChange={(e) => setEditing(e.target.value)} />
          <div className="form-actions">
            <button type="button" className="secondary" onClick={() => setEditing(null)}>
              Cancel
            </button>
            <button
              type="button"
              className="primary"
              disabled={editing.trim() === ''}
              onClick={() => void act(async () => {
                await changePayeeNote(note.id, { body: editing });
                setEditing(null);
              })}
            >
              Save
            </button>
          </div>
        </>
      ) : (
        <p className="note-text">{note.body}</p>
      )}
      {deleting && (
        <p className="form-actions">
          <button type="button" className="danger" onClick={() => void act(() => deletePayeeNote(note.id))}>
            {topLevel ? 'Delete with replies' : 'Delete'}
          </button>
          <button type="button" className="secondary" onClick={() => setDeleting(false)}>
            Keep
          </button>
        </p>
      )}
      {error && <p className="form-error">{error}</p>}
    </div>
  );
}
