// What a printed purchase order shows, and the e-mail that carries it.
import { formatLongDate, formatMoney } from '../format';
import type { DocumentEmailInput } from '../sales';
import { lineAmountCents, type PurchaseOrder } from './purchaseOrders';

export interface PrintedOrderLine {
  productName: string | null;
  // Blank when it only repeats the product's name.
  description: string;
  quantity: number;
  unitCost: number; // cents, to 1/100 cent
  amount: number; // cents
}

export function printedOrderLines(order: PurchaseOrder, productName: (id: number) => string | null): PrintedOrderLine[] {
  return order.lines.map((line) => {
    const name = line.productId !== null ? productName(line.productId) : null;
    const description = line.description ?? '';
    const repeatsName = name !== null && description.trim().toLowerCase() === name.trim().toLowerCase();
    return {
      productName: name,
      description: repeatsName ? '' : description,
      quantity: line.quantity,
      unitCost: line.unitCost,
      amount: lineAmountCents(line.quantity, line.unitCost),
    };
  });
}

export const printedOrderTotal = (lines: readonly PrintedOrderLine[]) => lines.reduce((sum, l) => sum + l.amount, 0);

// "{company} Purchase order {number}": the print title and the PDF's name.
export const purchaseOrderTitle = (companyName: string, number: string) => `${companyName} Purchase order ${number}`;

// The message to the vendor: greeted by their contact, else by name; the
// date is when the order is needed by.
export function purchaseOrderEmail(
  order: Pick<PurchaseOrder, 'number' | 'expected'>,
  vendor: { name: string; contact_name: string | null } | null,
  total: number,
  companyName: string,
  signature: string | undefined,
): DocumentEmailInput {
  return {
    kind: 'purchase_order',
    greetingName: vendor?.contact_name?.trim() || vendor?.name || '',
    number: order.number,
    amount: `$${formatMoney(total)}`,
    date: order.expected ? formatLongDate(order.expected) : null,
    companyName,
    signature: signature ?? '',
  };
}
