import { Fragment, useMemo, useState, type ReactNode } from 'react';
import { formatDate, formatMoney, today } from '../format';
import { MoreMenu, PageStatus, SplitButton, useQuery, useSpotState, useWindowedRows, type MenuOption, type MoreMenuItem } from '../ui';
import {
  documentHistory,
  emptyListText,
  filterDocuments,
  LIST_TABS,
  LIST_WORDS,
  listDocuments,
  listFigures,
  type HistoryLine,
  type ListDocument,
  type ListedDocument,
  type ListSide,
  type ListTab,
} from './documentList';
import { DOCUMENT_STATUS_LABELS } from './lines';
import { documentEvents, paymentsOn } from './openDocuments';
import '../ui/screens.css';
import './sales.css';

const ROW_HEIGHT = 37;

export interface DocumentListActions {
  onNew: () => void;
  onPay: (payeeId: number | null, documentId: number | null) => void;
  onNewCredit: () => void;
  onOpen: (id: number) => void;
  // Invoices: the printed invoice, e-mailed or as a reminder.
  onPrint?: (id: number, email: boolean | 'reminder') => void;
  // Bills: scheduling a payment, and the extra menu entries of the vendor side.
  onSchedule?: (id: number) => void;
  moreMenu?: MenuOption[];
}

export interface DocumentListPageProps extends DocumentListActions {
  side: ListSide;
  load: () => Promise<ListDocument[]>;
  // The purchases side's panels (scheduled payments, checks to print, ACH).
  panels?: ReactNode;
}

// The invoices or the bills: every document with its balance and status,
// read once and then filtered in memory as the user types; only the rows
// near the view are drawn.
export function DocumentListPage({ side, load, panels, ...actions }: DocumentListPageProps) {
  const words = LIST_WORDS[side];
  const state = useQuery(load, [side]);
  const [tab, setTab] = useSpotState<ListTab>('tab', 'unpaid');
  const [search, setSearch] = useSpotState('search', '');
  const documents = useMemo(() => listDocuments(state.data ?? [], today()), [state.data]);
  const figures = useMemo(() => listFigures(documents), [documents]);
  const { tabCount, shown } = useMemo(() => filterDocuments(documents, tab, search), [documents, tab, search]);
  const menu: MenuOption[] = [
    { label: words.payLabel, onSelect: () => actions.onPay(null, null) },
    { label: words.creditLabel, onSelect: actions.onNewCredit },
    ...(actions.moreMenu ?? []),
  ];
  const noun = (n: number) => `${n} ${n === 1 ? words.plural.slice(0, -1) : words.plural}`;
  return (
    <div className="page document-list">
      <div className="page-header">
        <h1 className="page-title">{words.title}</h1>
        <span className="spacer" />
        <SplitButton label={words.newLabel} onClick={actions.onNew} options={menu} menuLabel="More" />
      </div>
      {state.status !== 'ok' ? (
        <PageStatus state={state} />
      ) : (
        <>
          <div className="stat-cards">
            <div className="stat-card">
              <span className="stat-label">Unpaid</span>
              <span className="stat-value">{formatMoney(figures.unpaid)}</span>
              <span className="stat-hint">{noun(figures.unpaidCount)}</span>
            </div>
            <div className={figures.overdue > 0 ? 'stat-card bad' : 'stat-card'}>
              <span className="stat-label">Overdue</span>
              <span className="stat-value">{formatMoney(figures.overdue)}</span>
              <span className="stat-hint">{noun(figures.overdueCount)}</span>
            </div>
          </div>
          {panels}
          <div className="list-controls">
            <div className="tabs" role="tablist">
              {LIST_TABS.map((t) => (
                <button key={t.id} type="button" role="tab" aria-selected={tab === t.id} className={tab === t.id ? 'tab active' : 'tab'} onClick={() => setTab(t.id)}>
                  {t.label}
                </button>
              ))}
            </div>
            <span className="spacer" />
            {search.trim() !== '' && <span className="muted list-count">{`${shown.length} of ${tabCount}`}</span>}
            <input type="search" aria-label={`Search ${words.plural}`} placeholder={words.placeholder} value={search} onChange={(e) => setSearch(e.target.value)} />
          </div>
          {shown.length === 0 ? (
            <p className="placeholder-line">{emptyListText(side, documents.length > 0, search)}</p>
          ) : (
            <DocumentTable side={side} rows={shown} actions={actions} />
          )}
        </>
      )}
    </div>
  );
}

function DocumentTable({ side, rows, actions }: { side: ListSide; rows: ListedDocument[]; actions: DocumentListActions }) {
  const { anchor, first, last } = useWindowedRows(rows.length, ROW_HEIGHT);
  const [open, setOpen] = useState<{ id: number; lines: HistoryLine[] | null } | null>(null);
  const toggle = (id: number) => {
    if (open?.id === id) return setOpen(null);
    setOpen({ id, lines: null });
    Promise.all([documentEvents(id), paymentsOn(id)])
      .then(([events, payments]) => setOpen((current) => (current?.id === id ? { id, lines: documentHistory(side, events, payments) } : current)))
      .catch(() => setOpen((current) => (current?.id === id ? { id, lines: [] } : current)));
  };
  const editPayment = async (row: ListedDocument) => {
    const payments = await paymentsOn(row.id).catch(() => []);
    actions.onOpen(payments.length === 1 ? payments[0].payment_id : row.id);
  };
  const rowMenu = (row: ListedDocument): MoreMenuItem[] => {
    const unpaid = row.status !== 'paid';
    const items: MoreMenuItem[] = [];
    if (side === 'customer') {
      if (actions.onPrint) {
        items.push({ label: 'Print or save PDF', onSelect: () => actions.onPrint?.(row.id, false) });
        items.push({ label: 'Email invoice', onSelect: () => actions.onPrint?.(row.id, true) });
        if (unpaid) items.push({ label: 'Send reminder', onSelect: () => actions.onPrint?.(row.id, 'reminder') });
      }
      if (unpaid && row.payee_id !== null) items.push({ label: 'Receive payment', onSelect: () => actions.onPay(row.payee_id, row.id) });
      if (row.paid > 0) items.push({ label: 'Edit payment', onSelect: () => void editPayment(row) });
      items.push({ label: 'Edit invoice', onSelect: () => actions.onOpen(row.id) });
    } else {
      if (unpaid) {
        items.push({ label: 'Pay bill', onSelect: () => actions.onPay(row.payee_id, row.id) });
        if (actions.onSchedule) items.push({ label: row.payDate ? 'Change scheduled payment' : 'Schedule payment', onSelect: () => actions.onSchedule?.(row.id) });
      }
      if (row.paid > 0) items.push({ label: 'Edit payment', onSelect: () => void editPayment(row) });
      items.push({ label: 'Edit bill', onSelect: () => actions.onOpen(row.id) });
    }
    return items;
  };
  const columns = 8;
  return (
    <table className="data-table document-table" ref={anchor}>
      <thead>
        <tr>
          <th>Date</th>
          <th>No.</th>
          <th>{LIST_WORDS[side].party}</th>
          <th>Due</th>
          <th className="num">Total</th>
          <th className="num">Balance</th>
          <th>Status</th>
          <th aria-label="Actions" />
        </tr>
      </thead>
      <tbody>
        {first > 0 && <tr aria-hidden="true" style={{ height: first * ROW_HEIGHT }} />}
        {rows.slice(first, last).map((row) => (
          <Fragment key={row.id}>
            <tr
              className="clickable"
              onClick={(e) => {
                if ((e.target as HTMLElement).closest('button, a, input')) return;
                toggle(row.id);
              }}
            >
              <td>{formatDate(row.date)}</td>
              <td>
                <button type="button" className="link-button" onClick={() => actions.onOpen(row.id)}>
                  {row.number?.trim() || 'Open'}
                </button>
              </td>
              <td>{row.payee ?? ''}</td>
              <td>{row.due_date ? formatDate(row.due_date) : ''}</td>
              <td className="num">{formatMoney(row.total)}</td>
              <td className="num">{formatMoney(row.balance)}</td>
              <td>
                <span className={`badge status-${row.status}`}>{DOCUMENT_STATUS_LABELS[row.status]}</span>
                {row.payPending && row.status !== 'paid' && (
                  <>
                    {' '}
                    <span className="badge status-pending" title="A bank payment made online is clearing. It's recorded once Stripe says it cleared.">
                      Payment pending
                    </span>
                  </>
                )}
                {row.payDate && row.status !== 'paid' && <span className="muted">{` Pay ${formatDate(row.payDate)}`}</span>}
              </td>
              <td>
                <MoreMenu items={rowMenu(row)} label="Actions" />
              </td>
            </tr>
            {open?.id === row.id && (
              <tr className="document-history">
                <td colSpan={columns}>
                  {open.lines === null ? (
                    <span className="muted">Loading…</span>
                  ) : open.lines.length === 0 ? (
                    <span className="muted">{LIST_WORDS[side].notYet}</span>
                  ) : (
                    <ul>
                      {open.lines.map((line, i) => (
                        <li key={i}>
                          {`${formatDate(line.date)} · ${line.text}`}
                          {line.paymentId !== null && (
                            <>
                              {' '}
                              <button type="button" className="link-button" onClick={() => actions.onOpen(line.paymentId!)}>
                                Edit payment
                              </button>
                            </>
                          )}
                        </li>
                      ))}
                    </ul>
                  )}
                </td>
              </tr>
            )}
          </Fragment>
        ))}
        {last < rows.length && <tr aria-hidden="true" style={{ height: (rows.length - last) * ROW_HEIGHT }} />}
      </tbody>
    </table>
  );
}
