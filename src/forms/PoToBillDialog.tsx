import { useState } from 'react';
import { formatDate, formatMoney } from '../format';
import {
  billNowQuantity,
  lineAmountCents,
  poLinesToBill,
  quantityText,
  remainingQuantity,
  type PurchaseLine,
  type PurchaseOrder,
} from '../purchases';
import { Dialog } from '../ui';

export interface PoToBillDialogProps {
  vendor: string;
  orders: PurchaseOrder[];
  presetOrderId?: number | null;
  newKey: () => string;
  onAdd: (lines: PurchaseLine[], order: PurchaseOrder) => void;
  onCancel: () => void;
}

// "Bill from a purchase order": what arrived of an order's lines becomes
// bill lines; the rest stays open on the order.
export function PoToBillDialog({ vendor, orders, presetOrderId = null, newKey, onAdd, onCancel }: PoToBillDialogProps) {
  const [orderId, setOrderId] = useState<number | null>(presetOrderId ?? orders[0]?.id ?? null);
  const [typed, setTyped] = useState<Record<number, string>>({});
  const order = orders.find((o) => o.id === orderId) ?? null;
  const billNow = (line: PurchaseOrder['lines'][number]) => billNowQuantity(typed[line.id], line);
  const total = order ? order.lines.reduce((sum, l) => sum + lineAmountCents(billNow(l), l.unitCost), 0) : 0;
  const anything = order ? order.lines.some((l) => billNow(l) > 0) : false;

  return (
    <Dialog open onClose={onCancel} className="dialog po-to-bill-dialog" saved>
      <h2 className="dialog-title">Bill from a purchase order</h2>
      <div className="dialog-body">
        {orders.length === 0 || !order ? (
          <p>{`${vendor} has no purchase orders still to bill.`}</p>
        ) : (
          <>
            {orders.length > 1 && (
              <label className="field">
                <span>Purchase order</span>
                <select
                  value={orderId ?? ''}
                  onChange={(e) => {
                    setOrderId(Number(e.target.value));
                    setTyped({});
                  }}
                >
                  {orders.map((o) => (
                    <option key={o.id} value={o.id}>{`PO ${o.number}, ${formatDate(o.date)}`}</option>
                  ))}
                </select>
              </label>
            )}
            <table className="data-table">
              <thead>
                <tr>
                  <th>Item</th>
                  <th className="num">Ordered</th>
                  <th className="num">Billed</th>
                  <th className="num">Bill now</th>
                  <th className="num">Cost</th>
                  <th className="num">Amount</th>
                </tr>
              </thead>
              <tbody>
                {order.lines.map((line) => {
                  const now = billNow(line);
                  const done = remainingQuantity(line) === 0;
                  return (
                    <tr key={line.id} className={done ? 'inactive' : undefined}>
                      <td>{line.description || '—'}</td>
                      <td className="num">{quantityText(line.quantity)}</td>
                      <td className="num">{line.billedQuantity > 0 ? quantityText(line.billedQuantity) : '—'}</td>
                      <td className="num">
                        <input
                          aria-label={`Bill now ${line.description || line.id}`}
                          inputMode="decimal"
                          value={typed[line.id] ?? quantityText(remainingQuantity(line))}
                          onChange={(e) => setTyped({ ...typed, [line.id]: e.target.value })}
                        />
                      </td>
                      <td className="num">{formatMoney(line.unitCost)}</td>
                      <td className="num">{now > 0 ? formatMoney(lineAmountCents(now, line.unitCost)) : '—'}</td>
                    </tr>
                  );
                })}
              </tbody>
              <tfoot>
                <tr>
                  <td colSpan={5}>Billing now</td>
                  <td className="num">{formatMoney(total)}</td>
                </tr>
              </tfoot>
            </table>
            <p className="muted">
              Bill only what arrived; the rest stays open on the purchase order for a later bill. Change an amount on the bill if the vendor's price differs.
            </p>
          </>
        )}
      </div>
      <div className="dialog-buttons">
        <button type="button" className="secondary" onClick={onCancel}>
          Cancel
        </button>
        {order && (
          <button
            type="button"
            className="primary"
            disabled={!anything}
            onClick={() => onAdd(poLinesToBill(order.lines, billNow, (l) => l.description || `PO ${order.number}`, newKey), order)}
          >
            Add to bill
          </button>
        )}
      </div>
    </Dialog>
  );
}
