import { useRef, useState } from 'react';
import { useCompany, useInventoryOn } from '../companyData';
import { addDays, formatDate, formatMoney, parseMoney, today } from '../format';
import { loadProducts, type ProductRow } from '../inventory';
import { loadAccounts, loadPayees, type AccountRow, type AccountType, type PayeeRow } from '../ledger';
import {
  checkPurchaseOrder,
  deletePurchaseOrder,
  isBlankPoLine,
  loadPurchaseOrder,
  newPoLine,
  nextPoNumber,
  PO_STATUS_LABELS,
  purchaseOrderNumbers,
  quantityText,
  savePurchaseOrder,
  setPurchaseOrderClosed,
  type PoFormLine,
  type PurchaseOrder,
} from '../purchases';
import { AccountPicker, ComboBox, DateField, inventoryAccountFor, LineErrorRow, LineSection, LineTagButton, PageStatus, useQuery, useSectionOpen, useTagChoices, type LineTags } from '../ui';
import { TransactionFormShell, useFormSave } from '../formShell';

const PO_TYPES: readonly AccountType[] = ['expense', 'asset', 'liability', 'equity', 'income'];

export interface PurchaseOrderFormProps {
  id: number | null;
  vendorId: number | null;
  onClose: (message?: string) => void;
  onCreateBill: (order: { id: number; vendorId: number }) => void;
  // The printed order, to print it or e-mail it.
  onPrint?: (id: number, email: boolean) => void;
}

interface Loaded {
  accounts: AccountRow[];
  payees: PayeeRow[];
  numbers: string[];
  products: ProductRow[];
  order: PurchaseOrder | null;
}

async function loadPoForm(id: number | null): Promise<Loaded> {
  const [accounts, payees, numbers, products, order] = await Promise.all([
    loadAccounts(),
    loadPayees(),
    purchaseOrderNumbers(),
    loadProducts(),
    id === null ? Promise.resolve(null) : loadPurchaseOrder(id),
  ]);
  if (id !== null && !order) throw new Error(`That purchase order (#${id}) no longer exists.`);
  return { accounts, payees, numbers, products, order };
}

// The purchase order page: its data read once, then the form.
export function PurchaseOrderFormPage(props: PurchaseOrderFormProps) {
  const state = useQuery(() => loadPoForm(props.id), [props.id]);
  if (state.status !== 'ok') return <PageStatus state={state} />;
  return <PurchaseOrderForm {...props} loaded={state.data} />;
}

function linesOf(order: PurchaseOrder | null, defaultAccount: number | null, newKey: () => string): PoFormLine[] {
  if (!order) return [newPoLine(newKey(), defaultAccount)];
  return order.lines.map((l) => ({
    key: newKey(),
    id: l.id,
    productId: l.productId,
    accountId: l.accountId,
    description: l.description ?? '',
    quantity: quantityText(l.quantity),
    unitCost: formatMoney(l.unitCost, false),
    projectId: l.projectId,
    track1Id: l.track1Id,
    track2Id: l.track2Id,
    billableCustomerId: l.billableCustomerId,
    billed: l.billedQuantity,
  }));
}

function PurchaseOrderForm({ id, vendorId: presetVendor, onClose, onCreateBill, onPrint, loaded }: PurchaseOrderFormProps & { loaded: Loaded }) {
  const { accounts, payees, numbers, products, order } = loaded;
  const tags = useTagChoices();
  const inventoryOn = useInventoryOn();
  const { company } = useCompany();
  const counter = useRef(0);
  const newKey = () => `po${++counter.current}`;
  const defaultAccount = accounts.find((a) => a.type === 'expense' && a.is_active === 1 && Boolean(a.cost_of_sales))?.id ?? null;
  const vendors = payees.filter((p) => p.is_vendor === 1 || (p.is_customer === 0 && p.is_employee === 0));
  const [vendorId, setVendorId] = useState<number | null>(order?.vendorId ?? presetVendor);
  const [number, setNumber] = useState(order?.number ?? nextPoNumber(numbers));
  const [date, setDate] = useState(order?.date ?? today());
  const [expected, setExpected] = useState(order?.expected ?? '');
  const [shipTo, setShipTo] = useState(order?.shipTo ?? (order ? '' : (company.address ?? '')));
  const [memo, setMemo] = useState(order?.memo ?? '');
  const [lines, setLines] = useState<PoFormLine[]>(() => linesOf(order, defaultAccount, newKey));
  const [showErrors, setShowErrors] = useState(false);
  const { saving, message, setMessage, attempt } = useFormSave();
  const check = checkPurchaseOrder(vendorId, number, lines);
  const vendor = vendors.find((v) => v.id === vendorId);
  const update = (key: string, change: Partial<PoFormLine>) => setLines(lines.map((l) => (l.key === key ? { ...l, ...change } : l)));
  // Products and materials are stock: their lines are items when the form is sectioned.
  const isStock = (productId: number | null | undefined) => products.some((p) => p.id === productId && p.kind !== 'service');
  const isItemLine = (line: PoFormLine) => Boolean(line.item) || isStock(line.productId);
  const sectioned = Boolean(inventoryOn) || lines.some((l) => l.item);
  const entries = lines.map((line, index) => ({ line, index }));
  const itemEntries = entries.filter((e) => isItemLine(e.line));
  const categoryEntries = entries.filter((e) => !isItemLine(e.line));
  const subtotal = (shown: readonly { index: number }[]) => shown.reduce((sum, e) => sum + (check.amounts[e.index] ?? 0), 0);
  const [itemsOpen, setItemsOpen] = useSectionOpen(itemEntries.length);
  const [categoriesOpen, setCategoriesOpen] = useSectionOpen(categoryEntries.length || 1);
  const lineFor = (section: 'item' | 'category' | null): PoFormLine =>
    section === 'item' ? { ...newPoLine(newKey(), null), item: true } : newPoLine(newKey(), defaultAccount);
  // Opening the item section with nothing in it starts an item line.
  const openItems = (open: boolean) => {
    setItemsOpen(open);
    if (open && itemEntries.length === 0) setLines([...lines, lineFor('item')]);
  };
  const productOptions = (section: 'item' | 'category' | null, line: PoFormLine) =>
    products
      .filter((p) => p.is_active === 1 || p.id === line.productId)
      .filter((p) => section === null || (section === 'item') === (p.kind !== 'service'))
      .map((p) => ({ id: p.id, name: p.name }));
  // A chosen product brings its description and its cost; an item takes the
  // inventory account, a category line the product's cost account.
  const chooseProduct = (line: PoFormLine, productId: number | null, item: boolean) => {
    const product = products.find((p) => p.id === productId);
    if (!product) return update(line.key, item ? { productId: null, accountId: null } : { productId: null });
    const account = item ? { accountId: inventoryAccountFor(product, accounts) } : product.cost_account_id != null ? { accountId: product.cost_account_id } : {};
    update(line.key, {
      productId: product.id,
      description: product.description?.trim() || product.name,
      ...(product.cost != null ? { unitCost: formatMoney(product.cost, false) } : {}),
      ...account,
      ...(item ? { item: true } : {}),
    });
  };
  const snapshot = JSON.stringify([vendorId, number, date, expected, shipTo, memo, lines]);

  // One table of lines: the item section's, the category section's, or all
  // of them when the form isn't sectioned (then it carries the total).
  const linesTable = (section: 'item' | 'category' | null, shown: readonly { line: PoFormLine; index: number }[]) => (
    <table className="category-lines po-lines">
      <thead>
        <tr>
          <th>{section === 'item' ? 'Item' : 'Product / service'}</th>
          <th>Description</th>
          {section !== 'item' && <th>Account</th>}
          <th className="num">Qty</th>
          <th className="num">Unit cost</th>
          <th className="num">Amount</th>
          <th aria-label="Remove" />
        </tr>
      </thead>
      {shown.map(({ line, index: i }) => {
        const error = showErrors ? check.lineErrors[i] : null;
        const amount = check.amounts[i];
        const noun = section === 'item' ? 'item' : 'line';
        return (
          <tbody key={line.key} className={error ? 'line-group has-error' : 'line-group'}>
            <tr>
              <td>
                <ComboBox
                  options={productOptions(section, line)}
                  selectedId={line.productId ?? null}
                  onSelect={(p) => chooseProduct(line, typeof p === 'number' ? p : null, section === 'item')}
                  placeholder={section === 'item' ? 'Choose item…' : 'Optional'}
                  ariaLabel={`${section === 'item' ? 'Item' : 'Product / service'} ${i + 1}`}
                />
              </td>
              <td>
                <input aria-label={`Description ${i + 1}`} placeholder="Description" value={line.description} onChange={(e) => update(line.key, { description: e.target.value })} />
                {(line.billed ?? 0) > 0 && <small className="muted">{`${quantityText(line.billed!)} billed`}</small>}
              </td>
              {section !== 'item' && (
                <td>
                  <AccountPicker accounts={accounts} value={line.accountId} onChange={(a) => update(line.key, { accountId: a })} typeOrder={PO_TYPES} placeholder="Billed to…" ariaLabel={`Account ${i + 1}`} />
                </td>
              )}
              <td className="num">
                <input aria-label={`Qty ${i + 1}`} inputMode="decimal" data-not-money value={line.quantity} onChange={(e) => update(line.key, { quantity: e.target.value })} />
              </td>
              <td className="num">
                <input
                  aria-label={`Unit cost ${i + 1}`}
                  inputMode="decimal"
                  value={line.unitCost}
                  onChange={(e) => update(line.key, { unitCost: e.target.value })}
                  onBlur={() => {
                    const cents = parseMoney(line.unitCost);
                    if (cents !== null) update(line.key, { unitCost: formatMoney(cents, false) });
                  }}
                />
              </td>
              <td className="num">{amount !== null && !isBlankPoLine(line) ? formatMoney(amount) : ''}</td>
              <td className="actions">
                {tags && <LineTagButton line={line} choices={tags} billable iconOnly onChange={(t: LineTags) => update(line.key, t)} />}
                {lines.length > 1 && !((line.billed ?? 0) > 0) && (
                  <button
                    type="button"
                    className="remove-line"
                    aria-label={`Remove ${noun}`}
                    title={`Remove ${noun}`}
                    onClick={() => setLines(lines.filter((l) => l.key !== line.key))}
                  >
                    ×
                  </button>
                )}
              </td>
            </tr>
            <LineErrorRow error={error} columns={section === 'item' ? 6 : 7} />
          </tbody>
        );
      })}
      <tfoot>
        <tr>
          <td colSpan={section === 'item' ? 3 : 4}>
            <button type="button" className="link-button" onClick={() => setLines([...lines, lineFor(section)])}>
              {section === 'item' ? '+ Add item' : '+ Add line'}
            </button>
          </td>
          <td className="num" colSpan={2}>
            {section === null && `Total ${formatMoney(check.total)}`}
          </td>
          <td />
        </tr>
      </tfoot>
    </table>
  );

  const save = async (): Promise<boolean> => {
    if (!check.canSave) {
      setShowErrors(true);
      setMessage({ kind: 'error', text: check.errors.join(' ') });
      return false;
    }
    return attempt(async () => {
      await savePurchaseOrder(
        { number: number.trim(), vendorId: vendorId!, date, expected: expected || null, shipTo: shipTo.trim() || null, memo: memo.trim() || null, lines: check.lines },
        id,
      );
      onClose(id === null ? `Added purchase order ${number.trim()}.` : `Saved purchase order ${number.trim()}.`);
      return true;
    });
  };

  const setClosed = async (closed: boolean) => {
    await attempt(async () => {
      await setPurchaseOrderClosed(id!, closed);
      onClose(closed ? `Closed purchase order ${number}.` : `Reopened purchase order ${number}.`);
      return true;
    });
  };

  const status = order?.status;
  return (
    <TransactionFormShell
      title={id === null ? 'New purchase order' : `Purchase order ${order?.number ?? number}`}
      editingId={id}
      noun="purchase order"
      submitLabel="Save purchase order"
      saving={saving}
      message={message}
      onSubmit={save}
      onCancel={() => onClose()}
      onDelete={async () => {
        await deletePurchaseOrder(id!);
        onClose(`Deleted purchase order ${number}.`);
      }}
      deleteNote="This permanently removes the purchase order. Bills made from it stay. This can't be undone."
      history={false}
      bankIds={[]}
      headerActions={
        order && (
          <>
            {onPrint && (
              <>
                <button type="button" className="secondary" onClick={() => onPrint(order.id, false)}>
                  Print / PDF
                </button>
                <button type="button" className="secondary" onClick={() => onPrint(order.id, true)}>
                  Email
                </button>
              </>
            )}
            {(status === 'open' || status === 'partly') && (
              <button type="button" className="secondary" onClick={() => onCreateBill({ id: order.id, vendorId: order.vendorId })}>
                Create bill
              </button>
            )}
          </>
        )
      }
      aboveForm={
        order && (
          <p className="form-status">
            <span className={`badge status-${order.status}`}>{PO_STATUS_LABELS[order.status]}</span>
            {order.bills.length > 0 &&
              ` Billed on ${order.bills.map((b) => `${b.kind === 'expense' ? 'expense' : 'bill'} ${b.reference ?? ''} (${formatDate(b.date)}, ${formatMoney(b.amount)})`).join(', ')}`}{' '}
            {status !== 'billed' && (
              <button type="button" className="link-button" onClick={() => void setClosed(status !== 'closed')}>
                {status === 'closed' ? 'Reopen' : "Close it (the rest won't come)"}
              </button>
            )}
          </p>
        )
      }
      snapshot={snapshot}
    >
      <div className="field-row">
        <label className="field">
          <span>Vendor</span>
          <ComboBox
            options={vendors.filter((v) => v.is_active === 1 || v.id === vendorId).map((v) => ({ id: v.id, name: v.name }))}
            selectedId={vendorId}
            onSelect={(v) => setVendorId(typeof v === 'number' ? v : null)}
            placeholder="Type a vendor name…"
            ariaLabel="Vendor"
          />
          {vendor?.address && <small className="muted">{vendor.address}</small>}
        </label>
        <label className="field narrow">
          <span>PO #</span>
          <input value={number} onChange={(e) => setNumber(e.target.value)} />
        </label>
        <label className="field narrow">
          <span>Date</span>
          <DateField value={date} onChange={(e) => setDate(e.target.value)} required />
        </label>
        <label className="field narrow">
          <span>Expected</span>
          <DateField value={expected} min={date} placeholder={formatDate(addDays(date, 7))} onChange={(e) => setExpected(e.target.value)} />
        </label>
      </div>
      <label className="field">
        <span>Ship to</span>
        <textarea rows={3} placeholder="Where it's delivered" value={shipTo} onChange={(e) => setShipTo(e.target.value)} />
      </label>
      {sectioned ? (
        <>
          <LineSection title="Item details" noun="item" open={itemsOpen} onToggle={() => openItems(!itemsOpen)} count={itemEntries.length} subtotal={subtotal(itemEntries)}>
            {linesTable('item', itemEntries)}
          </LineSection>
          <LineSection
            title="Category details"
            noun="line"
            open={categoriesOpen}
            onToggle={() => setCategoriesOpen(!categoriesOpen)}
            count={categoryEntries.length}
            subtotal={subtotal(categoryEntries)}
          >
            {linesTable('category', categoryEntries)}
          </LineSection>
          <p className="lines-total">{`Total ${formatMoney(check.total)}`}</p>
        </>
      ) : (
        linesTable(null, entries)
      )}
      <label className="field">
        <span>Message to vendor</span>
        <input placeholder="Optional: shown on the purchase order" value={memo} onChange={(e) => setMemo(e.target.value)} />
      </label>
    </TransactionFormShell>
  );
}
