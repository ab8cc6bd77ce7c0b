import type { ChangeAction, ChangeSet } from './groupChanges';
import './audit.css';

const BADGES: Record<ChangeAction, string> = { created: 'Created', edited: 'Edited', deleted: 'Deleted', merged: 'Merged' };
const TAGGED = /^(Added|Removed|Changed|Applied|No longer applied) /;
const TAG_STYLES: Record<string, string> = { Added: 'added', Applied: 'added', Changed: 'changed' };

export function changeTime(at: string): string {
  return new Date(at).toLocaleString('en-US', { month: 'short', day: 'numeric', year: 'numeric', hour: 'numeric', minute: '2-digit' });
}

// Recorded text comes from this and, once shared, other computers: it is
// always put into the page as text, never as markup.
function DetailLine({ line }: { line: string }) {
  const tag = TAGGED.exec(line);
  if (!tag) return <li>{line}</li>;
  const rest = line.slice(tag[0].length);
  const arrow = rest.lastIndexOf(' → ');
  return (
    <li>
      <span className={`change-tag change-tag-${TAG_STYLES[tag[1]] ?? 'removed'}`}>{tag[1]}</span>{' '}
      {arrow >= 0 ? (
        <>
          {rest.slice(0, arrow)} <span className="change-arrow">→</span> <span className="change-new">{rest.slice(arrow + 3)}</span>
        </>
      ) : (
        rest
      )}
    </li>
  );
}

export interface ChangeListProps {
  sets: ChangeSet[];
  canOpen?: (txnId: number) => boolean;
  onOpenTransaction?: (txnId: number) => void;
}

export function ChangeList({ sets, canOpen, onOpenTransaction }: ChangeListProps) {
  if (sets.length === 0) return <p className="notice change-empty">No changes recorded.</p>;
  return (
    <ol className="change-list">
      {sets.map((set) => {
        const linked = set.txnId !== null && onOpenTransaction && (canOpen?.(set.txnId) ?? true);
        return (
          <li key={set.key} className="change-set">
            <div className="change-head">
              <span className={`change-badge change-badge-${set.action}`}>{BADGES[set.action]}</span>
              {linked ? (
                <button type="button" className="link-button change-title" onClick={() => onOpenTransaction(set.txnId!)}>
                  {set.title}
                </button>
              ) : (
                <span className="change-title">{set.title}</span>
              )}
              <span className="change-when muted">
                {changeTime(set.at)}
                {set.user ? ` · ${set.user}` : ''}
              </span>
            </div>
            {set.details.length > 0 && (
              <ul className="change-details">
                {set.details.map((line, index) => (
                  <DetailLine key={index} line={line} />
                ))}
              </ul>
            )}
          </li>
        );
      })}
    </ol>
  );
}
