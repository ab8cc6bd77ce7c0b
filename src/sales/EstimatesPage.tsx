// The estimates (or quotes, proposals, bids): what is offered, what the
// customers accepted, and what became invoices. Nothing here touches the books.
import { useMemo, useState } from 'react';
import { formatDate, formatMoney, today } from '../format';
import { errorText } from '../shell';
import { MoreMenu, PageStatus, useQuery, type MoreMenuItem } from '../ui';
import {
  estimateCount,
  estimateFigures,
  estimateShownStatus,
  ESTIMATE_STATUS_LABELS,
  listEstimates,
  setEstimateStatus,
  type EstimateListRow,
  type EstimateNaming,
} from './estimates';
import { PageMessage, useSavedMessage } from './pageParts';
import '../ui/screens.css';
import './sales.css';

export interface EstimatesPageProps {
  naming: EstimateNaming;
  onNew: () => void;
  onOpen: (id: number) => void;
  onPrint: (id: number) => void;
  onConvert: (id: number) => void;
  onOpenInvoice: (id: number) => void;
  onHelp?: () => void;
}

type Tab = 'current' | 'all';

const MARKED: Record<'open' | 'accepted' | 'declined', string> = { accepted: 'accepted', declined: 'declined', open: 'open again' };

export function EstimatesPage({ naming, onNew, onOpen, onPrint, onConvert, onOpenInvoice, onHelp }: EstimatesPageProps) {
  const { message, reload, saved } = useSavedMessage();
  const state = useQuery(listEstimates, [reload]);
  const [tab, setTab] = useState<Tab>('current');
  const now = today();
  const rows = useMemo(() => (state.data ?? []).map((row) => ({ ...row, shown: estimateShownStatus(row, now) })), [state.data, now]);
  const lower = naming.name.toLowerCase();
  const lowerPlural = naming.plural.toLowerCase();
  const mark = async (row: EstimateListRow, status: 'open' | 'accepted' | 'declined') => {
    try {
      await setEstimateStatus(row.id, status);
      saved(`Marked ${lower} ${row.number} ${MARKED[status]}.`);
    } catch (error) {
      saved(errorText(error));
    }
  };
  const shown = tab === 'all' ? rows : rows.filter((r) => r.shown === 'open' || r.shown === 'expired' || r.shown === 'accepted');
  const figures = estimateFigures(rows, now);
  const menu = (row: (typeof rows)[number]): MoreMenuItem[] => {
    const items: MoreMenuItem[] = [{ label: 'Print', onSelect: () => onPrint(row.id) }];
    if (row.shown !== 'invoiced') items.push({ label: 'Convert', onSelect: () => onConvert(row.id) });
    if (row.shown === 'open' || row.shown === 'expired') {
      items.push({ label: 'Accepted', onSelect: () => void mark(row, 'accepted') });
      items.push({ label: 'Declined', onSelect: () => void mark(row, 'declined') });
    }
    if (row.shown === 'accepted' || row.shown === 'declined') items.push({ label: 'Reopen', onSelect: () => void mark(row, 'open') });
    return items;
  };
  return (
    <div className="page estimates-page">
      <div className="page-header">
        <h1 className="page-title">{naming.plural}</h1>
        <span className="spacer" />
        <button type="button" className="primary" onClick={onNew}>
          {`New ${lower}`}
        </button>
      </div>
      <p className="muted">
        {`${naming.plural} don't change your books. When a customer accepts one, convert it to an invoice.`}{' '}
        {onHelp && (
          <button type="button" className="link-button" onClick={onHelp}>
            {`About ${lowerPlural}`}
          </button>
        )}
      </p>
      <PageMessage text={message} />
      {state.status !== 'ok' ? (
        <PageStatus state={state} />
      ) : (
        <>
          {rows.length > 0 && (
            <div className="stat-cards">
              <div className="stat-card">
                <span className="stat-label">Open</span>
                <span className="stat-value">{formatMoney(figures.open)}</span>
                <span className="stat-hint">{`${estimateCount(figures.openCount, naming)} waiting on the customer`}</span>
              </div>
              <div className="stat-card">
                <span className="stat-label">Accepted, not invoiced</span>
                <span className="stat-value">{formatMoney(figures.accepted)}</span>
                <span className="stat-hint">{figures.acceptedCount > 0 ? `${estimateCount(figures.acceptedCount, naming)} to convert` : 'Nothing to convert'}</span>
              </div>
              <div className="stat-card">
                <span className="stat-label">Invoiced this year</span>
                <span className="stat-value">{formatMoney(figures.invoicedThisYear)}</span>
                <span className="stat-hint">{`${figures.invoicedCount} of ${estimateCount(figures.yearCount, naming)} from ${figures.year}`}</span>
              </div>
            </div>
          )}
          <div className="tabs" role="tablist">
            {(
              [
                ['current', 'Open and accepted'],
                ['all', 'All'],
              ] as const
            ).map(([id, label]) => (
              <button key={id} type="button" role="tab" aria-selected={tab === id} className={tab === id ? 'tab active' : 'tab'} onClick={() => setTab(id)}>
                {label}
              </button>
            ))}
          </div>
          {shown.length === 0 ? (
            <p className="placeholder-line">{rows.length === 0 ? `No ${lowerPlural} yet.` : `No open ${lowerPlural}.`}</p>
          ) : (
            <table className="data-table">
              <thead>
                <tr>
                  <th>Date</th>
                  <th>No.</th>
                  <th>Customer</th>
                  <th>Expires</th>
                  <th>Status</th>
                  <th className="num">Total</th>
                  <th aria-label="Actions" />
                </tr>
              </thead>
              <tbody>
                {shown.map((row) => (
                  <tr key={row.id}>
                    <td>{formatDate(row.date)}</td>
                    <td>
                      <button type="button" className="link-button" onClick={() => onOpen(row.id)}>
                        {row.number || 'Open'}
                      </button>
                    </td>
                    <td>{row.customer ?? '—'}</td>
                    <td>{row.expires ? formatDate(row.expires) : ''}</td>
                    <td>
                      <span className={`badge estimate-${row.shown}`}>{ESTIMATE_STATUS_LABELS[row.shown]}</span>
                      {row.invoice_id !== null && (
                        <>
                          {' '}
                          <button type="button" className="link-button" onClick={() => onOpenInvoice(row.invoice_id as number)}>
                            {`Invoice ${row.invoice_number ?? ''}`.trim()}
                          </button>
                        </>
                      )}
                    </td>
                    <td className="num">{formatMoney(row.total)}</td>
                    <td>
                      <MoreMenu items={menu(row)} label={`More for ${row.number}`} />
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </>
      )}
    </div>
  );
}
