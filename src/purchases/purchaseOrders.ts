// Purchase orders: what was ordered from a vendor, and how much of it bills
// and expenses have billed through their lines' po_line_id and po_quantity.
// The back end writes orders and their lines; closing or reopening one is a
// plain status write.
import { getDatabase } from '../db';
import { formatMoney, parseMoney } from '../format';
import { invoke } from '../shell';
import { formatUnitCost, parseQuantity } from '../ui';
import { quantityText, type PurchaseLine } from './purchaseLines';

export type PoStatus = 'open' | 'partly' | 'billed' | 'closed';

export const PO_STATUS_LABELS: Record<PoStatus, string> = { open: 'Open', partly: 'Partly billed', billed: 'Billed', closed: 'Closed' };

export interface PoLineInput {
  id?: number;
  productId?: number;
  accountId: number;
  projectId?: number;
  description?: string;
  quantity: number;
  unitCost: number;
  track1Id?: number;
  track2Id?: number;
  billableCustomerId?: number;
}

export interface PoInput {
  number: string;
  vendorId: number;
  date: string;
  expected: string | null;
  shipTo: string | null;
  memo: string | null;
  lines: PoLineInput[];
}

export interface PoLine {
  id: number;
  productId: number | null;
  accountId: number;
  description?: string;
  quantity: number;
  unitCost: number;
  projectId: number | null;
  track1Id: number | null;
  track2Id: number | null;
  billableCustomerId: number | null;
  billedQuantity: number;
}

export interface PurchaseOrder {
  id: number;
  number: string;
  vendorId: number;
  date: string;
  expected: string | null;
  shipTo: string | null;
  memo: string | null;
  savedStatus: 'open' | 'closed';
  status: PoStatus;
  lines: PoLine[];
  bills: { id: number; kind: string; date: string; reference: string | null; amount: number }[];
}

export interface PoListRow {
  id: number;
  number: string;
  vendor_id: number;
  vendor: string | null;
  date: string;
  expected: string | null;
  saved_status: 'open' | 'closed';
  status: PoStatus;
  total: number;
  ordered: number;
  billed: number;
  billed_total: number;
}

// A line counts as billed up to what was ordered of it, however many bills
// billed it.
export function poStatus(savedStatus: string, ordered: number, billed: number): PoStatus {
  if (savedStatus === 'closed') return 'closed';
  if (billed <= 0) return 'open';
  return billed + 0.000000001 >= ordered ? 'billed' : 'partly';
}

// Per line: what billed it, summed once.
const LINE_BILLED_SQL = `SELECT po_line_id, SUM(po_quantity) AS billed_quantity FROM splits WHERE po_line_id IS NOT NULL GROUP BY po_line_id`;

export const PURCHASE_ORDERS_SQL = `SELECT o.id, o.number, o.vendor_id, p.name AS vendor, o.date, o.expected, o.status AS saved_status,
  COALESCE(SUM(CAST(ROUND(l.quantity * l.unit_cost) AS INTEGER)), 0) AS total,
  COALESCE(SUM(l.quantity), 0) AS ordered,
  COALESCE(SUM(MIN(l.quantity, COALESCE(b.billed_quantity, 0))), 0) AS billed,
  COALESCE((SELECT SUM(CAST(ROUND(s.po_quantity * pl.unit_cost) AS INTEGER)) FROM splits s
     JOIN purchase_order_lines pl ON pl.id = s.po_line_id WHERE pl.po_id = o.id), 0) AS billed_total
FROM purchase_orders o
LEFT JOIN payees p ON p.id = o.vendor_id
LEFT JOIN purchase_order_lines l ON l.po_id = o.id
LEFT JOIN (${LINE_BILLED_SQL}) b ON b.po_line_id = l.id
GROUP BY o.id
ORDER BY o.date DESC, o.id DESC`;

export async function loadPurchaseOrders(): Promise<PoListRow[]> {
  const db = await getDatabase();
  const rows = await db.select<Omit<PoListRow, 'status'>>(PURCHASE_ORDERS_SQL);
  return rows.map((row) => ({ ...row, status: poStatus(row.saved_status, row.ordered, row.billed) }));
}

interface PoRow {
  id: number;
  number: string;
  vendor_id: number;
  date: string;
  expected: string | null;
  ship_to: string | null;
  memo: string | null;
  status: 'open' | 'closed';
}

interface PoLineRow {
  id: number;
  product_id: number | null;
  account_id: number;
  description: string | null;
  quantity: number;
  unit_cost: number;
  project_id: number | null;
  track1_id: number | null;
  track2_id: number | null;
  billable_customer_id: number | null;
  billed_quantity: number;
}

export async function loadPurchaseOrder(id: number): Promise<PurchaseOrder | null> {
  const db = await getDatabase();
  const [po] = await db.select<PoRow>('SELECT id, number, vendor_id, date, expected, ship_to, memo, status FROM purchase_orders WHERE id = $1', [id]);
  if (!po) return null;
  const lineRows = await db.select<PoLineRow>(
    `SELECT l.id, l.product_id, l.account_id, l.description, l.quantity, l.unit_cost, l.project_id, l.track1_id, l.track2_id,
       l.billable_customer_id, COALESCE((SELECT SUM(s.po_quantity) FROM splits s WHERE s.po_line_id = l.id), 0) AS billed_quantity
     FROM purchase_order_lines l WHERE l.po_id = $1 ORDER BY l.position`,
    [id],
  );
  const bills = await db.select<PurchaseOrder['bills'][number]>(
    `SELECT t.id, t.kind, t.date, t.reference, SUM(s.amount) AS amount
     FROM splits s JOIN transactions t ON t.id = s.transaction_id
     WHERE s.po_line_id IN (SELECT id FROM purchase_order_lines WHERE po_id = $1)
     GROUP BY t.id ORDER BY t.date, t.id`,
    [id],
  );
  const lines: PoLine[] = lineRows.map((l) => {
    const line: PoLine = {
      id: l.id,
      productId: l.product_id,
      accountId: l.account_id,
      quantity: l.quantity,
      unitCost: l.unit_cost,
      projectId: l.project_id,
      track1Id: l.track1_id,
      track2Id: l.track2_id,
      billableCustomerId: l.billable_customer_id,
      billedQuantity: l.billed_quantity,
    };
    if (l.description !== null) line.description = l.description;
    return line;
  });
  const ordered = lines.reduce((s, l) => s + l.quantity, 0);
  const billed = lines.reduce((s, l) => s + Math.min(l.quantity, l.billedQuantity), 0);
  return {
    id: po.id,
    number: po.number,
    vendorId: po.vendor_id,
    date: po.date,
    expected: po.expected,
    shipTo: po.ship_to,
    memo: po.memo,
    savedStatus: po.status,
    status: poStatus(po.status, ordered, billed),
    lines,
    bills,
  };
}

export function savePurchaseOrder(po: PoInput, id: number | null): Promise<number> {
  return invoke<number>('save_purchase_order', { id, po });
}

export function deletePurchaseOrder(id: number): Promise<void> {
  return invoke<void>('delete_purchase_order', { id });
}

export async function setPurchaseOrderClosed(id: number, closed: boolean): Promise<void> {
  const db = await getDatabase();
  await db.execute('UPDATE purchase_orders SET status = $1 WHERE id = $2', [closed ? 'closed' : 'open', id]);
}

export async function purchaseOrderNumbers(): Promise<string[]> {
  const db = await getDatabase();
  return (await db.select<{ number: string }>('SELECT number FROM purchase_orders')).map((row) => row.number);
}

export function nextPoNumber(numbers: readonly string[]): string {
  let largest: bigint | null = null;
  for (const number of numbers) {
    const digits = /(\d+)\s*$/.exec(number)?.[1];
    if (digits === undefined) continue;
    const value = BigInt(digits);
    if (largest === null || value > largest) largest = value;
  }
  return largest === null ? '1001' : (largest + 1n).toString();
}

// The vendor's open orders with something still to bill, oldest first.
export async function openPurchaseOrdersToBill(vendorId: number): Promise<PurchaseOrder[]> {
  const db = await getDatabase();
  const ids = await db.select<{ id: number }>(
    "SELECT id FROM purchase_orders WHERE vendor_id = $1 AND status = 'open' ORDER BY date, id",
    [vendorId],
  );
  const orders: PurchaseOrder[] = [];
  for (const { id } of ids) {
    const po = await loadPurchaseOrder(id);
    if (po && po.status !== 'billed') orders.push(po);
  }
  return orders;
}

const round4 = (q: number) => Math.round(q * 10000) / 10000;

export function remainingQuantity(line: Pick<PoLine, 'quantity' | 'billedQuantity'>): number {
  return Math.max(0, round4(line.quantity - line.billedQuantity));
}

export function lineAmountCents(quantity: number, unitCost: number): number {
  return Math.round(quantity * unitCost);
}

export interface PoFormLine {
  key: string;
  id?: number;
  productId?: number | null;
  accountId: number | null;
  description: string;
  quantity: string;
  unitCost: string;
  projectId?: number | null;
  track1Id?: number | null;
  track2Id?: number | null;
  billableCustomerId?: number | null;
  billed?: number;
  item?: boolean;
}

export function newPoLine(key: string, accountId: number | null): PoFormLine {
  return { key, accountId, description: '', quantity: '1', unitCost: '' };
}

export function isBlankPoLine(line: PoFormLine): boolean {
  const quantity = line.quantity.trim();
  return !line.productId && line.description.trim() === '' && line.unitCost.trim() === '' && (quantity === '' || quantity === '1');
}

export interface PoCheck {
  lines: PoLineInput[];
  amounts: (number | null)[];
  total: number;
  lineErrors: (string | null)[];
  errors: string[];
  canSave: boolean;
}

function poLineError(quantity: number | null, cost: number | null, line: PoFormLine): string | null {
  if (quantity === null || quantity <= 0) return 'Enter a quantity above zero.';
  if (cost === null) return 'Enter a valid cost.';
  if (cost < 0) return "A cost can't be below zero.";
  if (!line.accountId) return "Choose the account it'll be billed to.";
  return null;
}

// The purchase order form's check before it is sent.
export function checkPurchaseOrder(vendorId: number | null, number: string, formLines: readonly PoFormLine[]): PoCheck {
  const lines: PoLineInput[] = [];
  const amounts: (number | null)[] = [];
  const lineErrors: (string | null)[] = [];
  let total = 0;
  for (const line of formLines) {
    if (isBlankPoLine(line)) {
      amounts.push(null);
      lineErrors.push(null);
      continue;
    }
    const quantity = parseQuantity(line.quantity);
    const cost = line.unitCost.trim() === '' ? 0 : parseMoney(line.unitCost);
    const error = poLineError(quantity, cost, line);
    const amount = quantity !== null && cost !== null ? lineAmountCents(quantity, cost) : null;
    amounts.push(amount);
    lineErrors.push(error);
    if (amount !== null) total += amount;
    if (error === null) lines.push(poLineInput(line, quantity as number, cost as number));
  }
  const errors: string[] = [];
  if (!vendorId) errors.push('Choose the vendor.');
  if (number.trim() === '') errors.push('Give it a number.');
  const anyError = lineErrors.some((e) => e !== null);
  if (lines.length === 0 && !anyError) errors.push('Add at least one line.');
  if (anyError) errors.push('Fix the highlighted lines.');
  return { lines, amounts, total, lineErrors, errors, canSave: errors.length === 0 };
}

function poLineInput(line: PoFormLine, quantity: number, unitCost: number): PoLineInput {
  const input: PoLineInput = { accountId: line.accountId as number, quantity, unitCost };
  if (line.id != null) input.id = line.id;
  if (line.productId) input.productId = line.productId;
  const description = line.description.trim();
  if (description) input.description = description;
  for (const tag of ['projectId', 'track1Id', 'track2Id', 'billableCustomerId'] as const) {
    if (line[tag] != null) input[tag] = line[tag] as number;
  }
  return input;
}

// Bill lines for what arrived: one per order line with something billed now.
export function poLinesToBill(
  lines: readonly PoLine[],
  billNow: (line: PoLine) => number,
  descriptionOf: (line: PoLine) => string,
  newKey: () => string,
): PurchaseLine[] {
  const result: PurchaseLine[] = [];
  for (const line of lines) {
    const r = billNow(line);
    if (!(r > 0)) continue;
    const billLine: PurchaseLine = {
      key: newKey(),
      accountId: line.accountId,
      description: descriptionOf(line),
      amount: formatMoney(lineAmountCents(r, line.unitCost), false),
      poLineId: line.id,
      poQuantity: r,
    };
    for (const tag of ['projectId', 'track1Id', 'track2Id', 'billableCustomerId'] as const) {
      if (line[tag] != null) billLine[tag] = line[tag];
    }
    if (line.productId != null) Object.assign(billLine, { productId: line.productId, quantity: quantityText(r), unitCost: formatUnitCost(line.unitCost) });
    result.push(billLine);
  }
  return result;
}

// What a "Bill now" box holds: typed text that does not read, or is below
// zero, counts nothing.
export function billNowQuantity(typed: string | undefined, line: PoLine): number {
  if (typed === undefined) return remainingQuantity(line);
  const q = parseQuantity(typed);
  return q === null || q < 0 ? 0 : q;
}

export function onOrderText(rows: readonly PoListRow[]): string | null {
  const amount = rows.filter((r) => r.status === 'open' || r.status === 'partly').reduce((s, r) => s + r.total - r.billed_total, 0);
  return amount > 0 ? `${formatMoney(amount)} on order, not billed yet.` : null;
}
