// What sits around the estimate form: the status badge of a saved estimate,
// the newest other estimates under a new one, and a saved one's timeline.
import { formatDate, formatMoney, today } from '../format';
import { CopyButton, DocumentTimeline } from '../purchases';
import {
  ESTIMATE_STATUS_LABELS,
  estimateEvents,
  estimateShownStatus,
  estimateTimeline,
  listEstimates,
  type EstimateAsInvoice,
  type EstimateNaming,
} from '../sales';
import { useQuery } from '../ui';
import '../ui/screens.css';

// The status the estimates list shows for it: invoiced, accepted, declined,
// expired or open.
export function EstimateBadge({ saved }: { saved: EstimateAsInvoice }) {
  const shown = estimateShownStatus({ status: saved.status, invoice_id: saved.invoiceId, expires: saved.txn.dueDate ?? null }, today());
  return <span className={`badge estimate-${shown}`}>{ESTIMATE_STATUS_LABELS[shown]}</span>;
}

export interface RecentEstimatesProps {
  naming: EstimateNaming;
  onOpen: (id: number) => void;
  onCopy: (id: number) => void;
}

// The ten newest estimates, to open one or start a new one from it.
export function RecentEstimates({ naming, onOpen, onCopy }: RecentEstimatesProps) {
  const state = useQuery(async () => (await listEstimates()).slice(0, 10), [], true);
  if (state.status !== 'ok' || state.data.length === 0) return null;
  const now = today();
  return (
    <section className="screen-card recent-list" aria-label={`Recent ${naming.plural}`}>
      <h2>{`Recent ${naming.plural}`}</h2>
      <div className="table-wrap">
        <table className="clickable-rows">
          <thead>
            <tr>
              <th>Date</th>
              <th>Customer</th>
              <th>Status</th>
              <th className="num">Total</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {state.data.map((row) => {
              const shown = estimateShownStatus(row, now);
              return (
                <tr key={row.id} title="Open" onClick={() => onOpen(row.id)}>
                  <td>{formatDate(row.date)}</td>
                  <td>
                    {row.customer ?? '—'}
                    {row.number && <span className="muted">{` · ${row.number}`}</span>}
                  </td>
                  <td>
                    <span className={`badge estimate-${shown}`}>{ESTIMATE_STATUS_LABELS[shown]}</span>
                  </td>
                  <td className="num">{formatMoney(row.total)}</td>
                  <td>
                    <CopyButton onCopy={() => onCopy(row.id)} />
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
    </section>
  );
}

// A saved estimate's events, newest first.
export function EstimateTimeline({ estimateId }: { estimateId: number }) {
  return <DocumentTimeline documentId={estimateId} load={async () => estimateTimeline(await estimateEvents(estimateId))} />;
}
