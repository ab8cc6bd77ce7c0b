import { useState } from 'react';
import { formatDate, formatMoney } from '../format';
import { MoreMenu, PageStatus, PinButton, useQuery } from '../ui';
import { loadPurchaseOrders, onOrderText, PO_STATUS_LABELS, type PoListRow } from './purchaseOrders';

export interface PurchaseOrdersPageProps {
  onOpen: (id: number) => void;
  onNew: () => void;
  onCreateBill: (row: PoListRow) => void;
  // The printed order, to print it or e-mail it.
  onPrint?: (id: number, email: boolean) => void;
}

const billable = (row: PoListRow) => row.status === 'open' || row.status === 'partly';

// The purchase orders: the open ones first, or all of them, with what is
// still on order and not billed.
export function PurchaseOrdersPage({ onOpen, onNew, onCreateBill, onPrint }: PurchaseOrdersPageProps) {
  const [all, setAll] = useState(false);
  const state = useQuery(() => loadPurchaseOrders(), []);
  const rows = state.status === 'ok' ? state.data : [];
  const shown = all ? rows : rows.filter(billable);
  const onOrder = onOrderText(rows);
  return (
    <div className="purchase-orders-page">
      <div className="page-header">
        <h1 className="page-title">Purchase orders</h1>
        <PinButton />
        <span className="spacer" />
        <div className="segmented" role="group" aria-label="Show">
          <button type="button" aria-pressed={!all} onClick={() => setAll(false)}>
            Open
          </button>
          <button type="button" aria-pressed={all} onClick={() => setAll(true)}>
            All
          </button>
        </div>
        <button type="button" className="primary" onClick={onNew}>
          New purchase order
        </button>
      </div>
      {onOrder && <p className="muted">{onOrder}</p>}
      {state.status !== 'ok' ? (
        <PageStatus state={state} />
      ) : shown.length === 0 ? (
        <p className="placeholder-line">
          {rows.length === 0
            ? "No purchase orders yet. Send one to a vendor for what you're ordering; when their bill comes, make the bill from it."
            : 'No open purchase orders. Choose All to see billed and closed ones.'}
        </p>
      ) : (
        <table className="data-table">
          <thead>
            <tr>
              <th>PO #</th>
              <th>Vendor</th>
              <th>Date</th>
              <th>Expected</th>
              <th>Status</th>
              <th className="num">Total</th>
              <th className="num">Billed</th>
              <th aria-label="More" />
            </tr>
          </thead>
          <tbody>
            {shown.map((row) => (
              <tr key={row.id} className={billable(row) ? 'clickable' : 'clickable inactive'} onClick={() => onOpen(row.id)}>
                <td>{row.number}</td>
                <td>{row.vendor ?? ''}</td>
                <td>{formatDate(row.date)}</td>
                <td>{row.expected ? formatDate(row.expected) : ''}</td>
                <td>
                  <span className={`badge status-${row.status}`}>{PO_STATUS_LABELS[row.status]}</span>
                </td>
                <td className="num">{formatMoney(row.total)}</td>
                <td className="num">{row.billed_total > 0 ? formatMoney(row.billed_total) : '—'}</td>
                <td onClick={(e) => e.stopPropagation()}>
                  <MoreMenu
                    label={`More for PO ${row.number}`}
                    items={[
                      ...(billable(row) ? [{ label: 'Create bill', onSelect: () => onCreateBill(row) }] : []),
                      ...(onPrint
                        ? [
                            { label: 'Print / PDF', onSelect: () => onPrint(row.id, false) },
                            { label: 'Email', onSelect: () => onPrint(row.id, true) },
                          ]
                        : []),
                      { label: 'Open', onSelect: () => onOpen(row.id) },
                    ]}
                  />
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}
