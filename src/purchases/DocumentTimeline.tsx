import { changeTime } from '../audit';
import { useQuery } from '../ui';
import '../ui/screens.css';
import { documentTimeline, type TimelineEntry } from './recent';

export interface DocumentTimelineProps {
  documentId: number;
  // The page's save counter: the timeline reads again after each save.
  refresh?: number;
  // Another document's events (an estimate's), read instead of the transaction's.
  load?: () => Promise<TimelineEntry[]>;
}

function Entry({ entry }: { entry: TimelineEntry }) {
  return (
    <li className={entry.money ? 'timeline-entry money' : 'timeline-entry'}>
      <span className="timeline-text">{entry.text}</span>
      {entry.details.map((detail, i) => (
        <span key={i} className="timeline-detail">
          {detail.label && `${detail.label} `}
          {detail.before !== undefined && <s>{detail.before}</s>}
          {detail.before !== undefined && ' '}
          {detail.after}
        </span>
      ))}
      <small className="muted">{changeTime(entry.at)}</small>
    </li>
  );
}

// What happened to a saved invoice or bill, newest first: its saves, the
// payments and credits applied to it, and its e-mails.
export function DocumentTimeline({ documentId, refresh = 0, load }: DocumentTimelineProps) {
  const state = useQuery(() => (load ? load() : documentTimeline(documentId)), [documentId, refresh], true);
  if (state.status === 'error') return null;
  const entries = state.status === 'ok' ? state.data : [];
  return (
    <section className="screen-card document-timeline" aria-label="Timeline">
      <h2>Timeline</h2>
      {state.status === 'ok' && entries.length === 0 ? (
        <p className="muted">Nothing recorded yet.</p>
      ) : (
        <ul className="timeline">
          {entries.map((entry) => (
            <Entry key={entry.key} entry={entry} />
          ))}
        </ul>
      )}
    </section>
  );
}
