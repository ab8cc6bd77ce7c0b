// The forms that change stock: a build turns materials into products, Adjust
// stock takes items out (or brings found ones in) at average cost, and a
// count sets what's on hand to what was counted. Each sits in the
// transaction form shell and saves through the back end's stock commands.
import { useState, type ReactNode } from 'react';
import { formatMoney, today } from '../format';
import { TransactionFormShell, useFormSave, type FormMessage } from '../formShell';
import { deleteTransaction, loadAccounts, type AccountRow } from '../ledger';
import { AccountPicker, ComboBox, DateField, HelpDot, useQuery } from '../ui';
import { parseQuantity } from '../ui/lines/itemMath';
import { loadSettings, saveSetting } from '../companyData';
import { addNewMaterials, componentRows, componentsFromRows, ComponentsEditor, hasComponentRows, type ComponentRow } from './ComponentsEditor';
import { ProductDialog } from './ProductDialog';
import { loadAllComponents, loadProducts, saveComponents, type ProductRow } from './products';
import {
  ADJUST_REASONS, averageCost, buildNeeds, countDifference, ensureShrinkageAccount, findShrinkageAccount, formatQuantity,
  loadAverageCosts, loadOnHand, loadStockChange, parseReasonAccounts, reasonAccount, reasonDirection, saveInventoryCount,
  saveStockChange, type StockChange,
} from './stock';

export type StockFormKind = 'build' | 'adjust' | 'count';

export interface StockFormProps {
  id: number | null;
  productId?: number | null;
  onClose: (message?: string) => void;
}

export function StockFormPage({ kind, ...props }: StockFormProps & { kind: StockFormKind }) {
  if (kind === 'build') return <BuildForm {...props} />;
  if (kind === 'adjust') return <AdjustStockForm {...props} />;
  return <NewCountForm onClose={props.onClose} />;
}

const memoOrNull = (memo: string) => memo.trim() || null;
const nameOf = (products: readonly ProductRow[], id: number | null) => products.find((p) => p.id === id)?.name ?? '';

function MemoField({ memo, setMemo }: { memo: string; setMemo: (memo: string) => void }) {
  return (
    <label className="field">
      <span>Memo</span>
      <input placeholder="Optional" value={memo} onChange={(e) => setMemo(e.target.value)} />
    </label>
  );
}

// The form shell of a saved or new stock change: deleting one deletes its
// transaction and closes with the given text.
function StockChangeShell({ id, deletedText, onClose, ...props }: {
  title: string;
  subtitle?: string;
  id: number | null;
  noun: string;
  saving: boolean;
  message: FormMessage | null;
  onSubmit: () => Promise<boolean> | boolean;
  onClose: (message?: string) => void;
  deletedText: string;
  snapshot: string;
  children: ReactNode;
}) {
  return (
    <TransactionFormShell
      {...props}
      editingId={id}
      onCancel={() => onClose()}
      onDelete={async () => {
        await deleteTransaction(id!);
        onClose(deletedText);
      }}
      history={false}
    />
  );
}

// ---- Build ---------------------------------------------------------------

export function BuildForm({ id, productId = null, onClose }: StockFormProps) {
  const [reload, setReload] = useState(0);
  const state = useQuery(async () => {
    const [products, components, accounts, saved] = await Promise.all([
      loadProducts(), loadAllComponents(), loadAccounts(), id === null ? null : loadStockChange(id),
    ]);
    return { products, components, accounts, saved };
  }, [reload]);
  if (!state.data) return null;
  if (state.data.products.length === 0) {
    return (
      <div className="page-placeholder">
        <p className="notice">No products yet. Add one in Products & services. <HelpDot guide="inventory" section="builds" icon /></p>
      </div>
    );
  }
  return <BuildFields {...state.data} id={id} startProduct={productId} onClose={onClose} onReload={() => setReload((n) => n + 1)} />;
}

interface BuildFieldsProps {
  id: number | null;
  startProduct: number | null;
  products: ProductRow[];
  components: Map<number, { material_id: number; quantity: number }[]>;
  accounts: AccountRow[];
  saved: StockChange | null;
  onClose: (message?: string) => void;
  onReload: () => void;
}

function BuildFields({ id, startProduct, products, components, accounts, saved, onClose, onReload }: BuildFieldsProps) {
  const line = saved?.lines[0];
  const [productId, setProductId] = useState<number | null>(line?.productId ?? startProduct);
  const [quantity, setQuantity] = useState(line ? formatQuantity(line.quantity) : '');
  const [date, setDate] = useState(saved?.date ?? today());
  const [memo, setMemo] = useState(saved?.memo ?? '');
  const [editedRows, setEditedRows] = useState<ComponentRow[] | null>(
    line || !startProduct || (components.get(startProduct)?.length ?? 0) > 0 ? null : [],
  );
  const [adding, setAdding] = useState<string | null>(null);
  const { saving, message, setMessage, attempt } = useFormSave();
  const stock = useQuery(async () => {
    const onHand = await loadOnHand(date, id);
    return onHand;
  }, [date, id]);

  const product = products.find((p) => p.id === productId) ?? null;
  const savedComponents = productId === null ? [] : components.get(productId) ?? [];
  const used = editedRows ? componentsFromRows(editedRows) : savedComponents;
  const built = quantity.trim() === '' ? null : parseQuantity(quantity);
  const onHand = stock.data ?? new Map();
  const needs = buildNeeds(used, built ?? 0, onHand);
  const costs = needs.map((n) => {
    const average = averageCost(onHand.get(n.material_id));
    return average === null || built === null ? null : Math.round(average * n.needed);
  });
  const total = costs.reduce<number>((sum, c) => sum + (c ?? 0), 0);
  const short = needs.filter((n) => n.short > 0 && built !== null);
  const snapshot = JSON.stringify([productId, quantity, date, memo, editedRows]);

  const choose = (chosen: number | null) => {
    setProductId(chosen);
    setEditedRows(chosen !== null && (components.get(chosen)?.length ?? 0) === 0 ? [] : null);
  };

  const save = () => {
    if (productId === null) return setMessage({ kind: 'error', text: 'Choose what was built.' }), false;
    if (!(editedRows ? hasComponentRows(editedRows) : savedComponents.length > 0)) {
      return setMessage({ kind: 'error', text: "List what it's made from." }), false;
    }
    if (built === null || built <= 0) return setMessage({ kind: 'error', text: 'Enter how many were built.' }), false;
    if (date.trim() === '') return setMessage({ kind: 'error', text: 'Enter a date.' }), false;
    return attempt(async () => {
      if (editedRows) await saveComponents(productId, componentsFromRows(await addNewMaterials(editedRows)));
      await saveStockChange(id, { kind: 'build', date, memo: memoOrNull(memo), lines: [{ productId, quantity: built }] });
      onClose(`Saved: built ${formatQuantity(built)} ${product?.name ?? ''}.`);
      return true;
    });
  };

  const options = products.filter((p) => p.kind === 'product' && (p.is_active || p.id === productId)).map((p) => ({ id: p.id, name: p.name }));
  return (
    <>
      <StockChangeShell
        title={id === null ? 'New build' : 'Build'}
        subtitle="Turn materials into finished products."
        id={id}
        noun="build"
        saving={saving}
        message={message}
        onSubmit={save}
        onClose={onClose}
        deletedText="Deleted the build. Its materials are back on hand."
        snapshot={snapshot}
      >
        <div className="field-row">
          <label className="field">
            <span>Product built</span>
            <ComboBox options={options} selectedId={productId} ariaLabel="Product built" createLabel="Add product" onSelect={(v) => choose(typeof v === 'number' ? v : null)} onCreate={(name) => setAdding(name)} />
          </label>
          <label className="field narrow">
            <span>Quantity built</span>
            <input inputMode="decimal" value={quantity} onChange={(e) => setQuantity(e.target.value)} aria-label="Quantity built" />
            {productId !== null && <span className="hint">{`${formatQuantity(onHand.get(productId)?.quantity ?? 0)} on hand before this`}</span>}
          </label>
          <label className="field narrow">
            <span>Date</span>
            <DateField value={date} onChange={(e) => setDate(e.target.value)} required />
          </label>
        </div>
        {product && editedRows && (
          <ComponentsEditor rows={editedRows} onChange={setEditedRows} materials={products} excludeId={product.id} title={`One ${product.name} uses`} hint="Scrap included." />
        )}
        {product && !editedRows && (
          <button type="button" className="link-button" onClick={() => setEditedRows(componentRows(savedComponents))}>Edit materials</button>
        )}
        {used.length > 0 && (
          <table className="build-needs">
            <thead><tr><th>Uses</th><th className="num">Each</th><th className="num">In all</th><th className="num">On hand</th><th className="num">Cost</th></tr></thead>
            <tbody>
              {needs.map((n, i) => (
                <tr key={n.material_id} className={n.short > 0 && built !== null ? 'short' : undefined}>
                  <td>{nameOf(products, n.material_id)}</td>
                  <td className="num">{formatQuantity(used[i].quantity)}</td>
                  <td className="num">{built === null ? '—' : formatQuantity(n.needed)}</td>
                  <td className="num">{formatQuantity(n.onHand)}</td>
                  <td className="num">{costs[i] === null ? '—' : formatMoney(costs[i]!)}</td>
                </tr>
              ))}
            </tbody>
            <tfoot>
              <tr>
                <td colSpan={4}>{total > 0 && built ? `${formatMoney(Math.round(total / built))} each at today's average cost` : ''}</td>
                <td className="num">{formatMoney(total)}</td>
              </tr>
            </tfoot>
          </table>
        )}
        {short.length > 0 && (
          <p className="form-warning">
            {`Not enough on hand: ${short.map((n) => `${nameOf(products, n.material_id)} (${formatQuantity(n.short)} short)`).join(', ')}. You can still save it.`}
          </p>
        )}
        <MemoField memo={memo} setMemo={setMemo} />
      </StockChangeShell>
      {adding !== null && (
        <ProductDialog
          product={null}
          initialName={adding}
          accounts={accounts}
          categories={[]}
          onClose={(_, newId) => {
            setAdding(null);
            if (newId === undefined) return;
            onReload();
            setProductId(newId);
            setEditedRows([]);
          }}
        />
      )}
    </>
  );
}

// ---- Adjust stock ---------------------------------------------------------

interface AdjustRow {
  key: number;
  productId: number | null;
  reason: string;
  quantity: string;
  accountId: number | null;
}

let rowKey = 1;
const KNOWN_REASONS: readonly string[] = ADJUST_REASONS.map((r) => r.reason);

export function AdjustStockForm({ id, productId = null, onClose }: StockFormProps) {
  const state = useQuery(async () => {
    const [products, accounts, settings, shrinkage, saved] = await Promise.all([
      loadProducts(), loadAccounts(), loadSettings(), findShrinkageAccount(), id === null ? null : loadStockChange(id),
    ]);
    return { products: products.filter((p) => p.kind !== 'service'), accounts, remembered: parseReasonAccounts(settings.inventory_reason_accounts), shrinkage, saved };
  }, [id]);
  if (!state.data) return null;
  return <AdjustFields {...state.data} id={id} startProduct={productId} onClose={onClose} />;
}

function AdjustFields({ id, startProduct, products, accounts, remembered, shrinkage, saved, onClose }: {
  id: number | null;
  startProduct: number | null;
  products: ProductRow[];
  accounts: AccountRow[];
  remembered: Record<string, number>;
  shrinkage: number | null;
  saved: StockChange | null;
  onClose: (message?: string) => void;
}) {
  const defaultAccount = (reason: string) => reasonAccount(reason, remembered, accounts, shrinkage);
  const blankRow = (): AdjustRow => ({ key: rowKey++, productId: null, reason: 'Waste', quantity: '', accountId: defaultAccount('Waste') });
  const [rows, setRows] = useState<AdjustRow[]>(() =>
    saved
      ? saved.lines.map((l) => ({
          key: rowKey++,
          productId: l.productId,
          reason: l.reason && KNOWN_REASONS.includes(l.reason) ? l.reason : l.quantity > 0 ? 'Found' : 'Waste',
          quantity: formatQuantity(Math.abs(l.quantity)),
          accountId: l.accountId ?? null,
        }))
      : [{ ...blankRow(), productId: startProduct }],
  );
  const [date, setDate] = useState(saved?.date ?? today());
  const [memo, setMemo] = useState(saved?.memo ?? '');
  const { saving, message, setMessage, attempt } = useFormSave();
  const figures = useQuery(async () => {
    const [onHand, averages] = await Promise.all([loadOnHand(date, id), loadAverageCosts(date, id)]);
    return { onHand, averages };
  }, [date, id]);

  const change = (key: number, fields: Partial<AdjustRow>) => setRows((all) => all.map((r) => (r.key === key ? { ...r, ...fields } : r)));
  const valueOf = (row: AdjustRow) => {
    const q = row.quantity.trim() === '' ? null : parseQuantity(row.quantity);
    const average = row.productId === null ? undefined : figures.data?.averages.get(row.productId);
    return q === null || average === undefined ? 0 : Math.round(average * q) * reasonDirection(row.reason);
  };
  const total = rows.reduce((sum, r) => sum + valueOf(r), 0);
  const snapshot = JSON.stringify([rows.map(({ key: _key, ...r }) => r), date, memo]);

  const save = () => {
    const used = rows.filter((r) => r.productId !== null || r.quantity.trim() !== '');
    if (used.length === 0) return setMessage({ kind: 'error', text: 'Add at least one item.' }), false;
    if (used.some((r) => r.productId === null)) return setMessage({ kind: 'error', text: 'Choose an item.' }), false;
    const quantities = used.map((r) => (r.quantity.trim() === '' ? null : parseQuantity(r.quantity)));
    if (quantities.some((q) => q === null || q <= 0)) return setMessage({ kind: 'error', text: 'Enter how many.' }), false;
    return attempt(async () => {
      const fallback = used.some((r) => r.accountId === null) ? await ensureShrinkageAccount() : null;
      const lines = used.map((r, i) => ({
        productId: r.productId!, quantity: quantities[i]! * reasonDirection(r.reason), accountId: r.accountId ?? fallback!, reason: r.reason,
      }));
      await saveStockChange(id, { kind: 'adjustment', date, memo: memoOrNull(memo), lines });
      const next = { ...remembered };
      for (const line of lines) next[line.reason] = line.accountId;
      await saveSetting('inventory_reason_accounts', JSON.stringify(next)).catch(() => undefined);
      onClose(`Saved the stock adjustment (${lines.length === 1 ? '1 item' : `${lines.length} items`}).`);
      return true;
    });
  };

  const itemOptions = (row: AdjustRow) => products.filter((p) => p.is_active || p.id === row.productId).map((p) => ({ id: p.id, name: p.name }));
  return (
    <StockChangeShell
      title={id === null ? 'Adjust stock' : 'Stock adjustment'}
      id={id}
      noun="stock adjustment"
      saving={saving}
      message={message}
      onSubmit={save}
      onClose={onClose}
      deletedText="Deleted the stock adjustment."
      snapshot={snapshot}
    >
      <label className="field narrow">
        <span>Date</span>
        <DateField value={date} onChange={(e) => setDate(e.target.value)} required />
      </label>
      <table className="adjust-rows">
        <thead><tr><th>Item</th><th>Reason</th><th className="num">Qty</th><th>Account</th><th className="num">Value</th><th /></tr></thead>
        <tbody>
          {rows.map((row, i) => (
            <tr key={row.key}>
              <td>
                <ComboBox options={itemOptions(row)} selectedId={row.productId} ariaLabel={`Item ${i + 1}`} onSelect={(v) => change(row.key, { productId: typeof v === 'number' ? v : null })} />
                {row.productId !== null && <span className="hint">{`${formatQuantity(figures.data?.onHand.get(row.productId)?.quantity ?? 0)} on hand`}</span>}
              </td>
              <td>
                <select
                  aria-label={`Reason ${i + 1}`}
                  value={row.reason}
                  title={ADJUST_REASONS.find((r) => r.reason === row.reason)?.hint}
                  onChange={(e) => change(row.key, { reason: e.target.value, accountId: defaultAccount(e.target.value) })}
                >
                  {ADJUST_REASONS.map((r) => <option key={r.reason} value={r.reason} title={r.hint}>{r.reason}</option>)}
                </select>
              </td>
              <td className="num"><input aria-label={`Qty ${i + 1}`} inputMode="decimal" value={row.quantity} onChange={(e) => change(row.key, { quantity: e.target.value })} /></td>
              <td>
                <AccountPicker accounts={accounts} value={row.accountId} onChange={(a) => change(row.key, { accountId: a })} ariaLabel={`Account ${i + 1}`} placeholder="Inventory Shrinkage" typeOrder={['expense', 'asset', 'liability', 'equity', 'income']} />
              </td>
              <td className="num">{formatMoney(valueOf(row))}</td>
              <td>
                {rows.length > 1 && (
                  <button type="button" className="link-button" aria-label={`Remove item ${i + 1}`} onClick={() => setRows((all) => all.filter((r) => r.key !== row.key))}>×</button>
                )}
              </td>
            </tr>
          ))}
        </tbody>
        <tfoot><tr><td colSpan={4}>At average cost</td><td className="num">{formatMoney(total)}</td><td /></tr></tfoot>
      </table>
      <button type="button" className="link-button" onClick={() => setRows((all) => [...all, blankRow()])}>+ Add item</button>
      <MemoField memo={memo} setMemo={setMemo} />
    </StockChangeShell>
  );
}

// ---- Count ---------------------------------------------------------------

export function countItems(products: readonly ProductRow[]): ProductRow[] {
  const byName = (a: ProductRow, b: ProductRow) => a.name.localeCompare(b.name, undefined, { sensitivity: 'base' });
  const active = products.filter((p) => p.is_active && p.kind !== 'service');
  return [...active.filter((p) => p.kind === 'product').sort(byName), ...active.filter((p) => p.kind === 'material').sort(byName)];
}

export function NewCountForm({ onClose }: { onClose: (message?: string) => void }) {
  const state = useQuery(loadProducts, []);
  if (!state.data) return null;
  return <CountFields items={countItems(state.data)} onClose={onClose} />;
}

function CountFields({ items, onClose }: { items: ProductRow[]; onClose: (message?: string) => void }) {
  const [date, setDate] = useState(today());
  const [memo, setMemo] = useState('');
  const [counted, setCounted] = useState<Record<number, string>>({});
  const { saving, message, setMessage, attempt } = useFormSave();
  const figures = useQuery(async () => {
    const [onHand, averages] = await Promise.all([loadOnHand(date), loadAverageCosts(date)]);
    return { onHand, averages };
  }, [date]);

  const expectedOf = (id: number) => figures.data?.onHand.get(id)?.quantity ?? 0;
  const countedOf = (id: number) => {
    const text = (counted[id] ?? '').trim();
    return text === '' ? null : parseQuantity(text);
  };
  const differenceOf = (id: number) => countDifference(expectedOf(id), countedOf(id));
  const valueOf = (id: number) => Math.round(differenceOf(id) * (figures.data?.averages.get(id) ?? 0));
  const total = items.reduce((sum, i) => sum + valueOf(i.id), 0);
  const snapshot = JSON.stringify([date, memo, counted]);

  const save = () => {
    const entered = items.filter((i) => (counted[i.id] ?? '').trim() !== '');
    if (entered.length === 0) return setMessage({ kind: 'error', text: 'Enter what you counted for at least one item.' }), false;
    const bad = entered.find((i) => {
      const q = countedOf(i.id);
      return q === null || q < 0;
    });
    if (bad) return setMessage({ kind: 'error', text: `Enter a count of zero or more for ${bad.name}.` }), false;
    const differing = entered.filter((i) => differenceOf(i.id) !== 0).length;
    return attempt(async () => {
      const accountId = await ensureShrinkageAccount();
      await saveInventoryCount({ date, memo: memoOrNull(memo), accountId, lines: entered.map((i) => ({ productId: i.id, counted: countedOf(i.id)! })) });
      onClose(differing === 0 ? 'Saved the count: everything matched.' : `Saved the count: ${differing} ${differing === 1 ? 'item' : 'items'} adjusted to match.`);
      return true;
    });
  };

  if (items.length === 0) {
    return <p className="notice">No products or materials to count yet. Add them in Products & services.</p>;
  }
  return (
    <TransactionFormShell title="New inventory count" noun="count" submitLabel="Save count" saving={saving} message={message} onSubmit={save} onCancel={() => onClose()} snapshot={snapshot} history={false}>
      <label className="field narrow">
        <span>Counted at the end of</span>
        <DateField value={date} onChange={(e) => setDate(e.target.value)} aria-label="Counted at the end of" required />
      </label>
      <table className="count-table">
        <thead><tr><th>Item</th><th className="num">Expected</th><th className="num">Counted</th><th className="num">Difference</th><th className="num">Value</th></tr></thead>
        <tbody>
          {items.map((item, i) => {
            const expected = expectedOf(item.id);
            const difference = differenceOf(item.id);
            const firstMaterial = item.kind === 'material' && items[i - 1]?.kind !== 'material';
            return (
              <tr key={item.id}>
                <td>
                  {item.name}
                  {firstMaterial && <span className="muted"> · materials</span>}
                  {expected < 0 && <span className="hint">Below zero: enter its bills before counting it.</span>}
                </td>
                <td className="num">{formatQuantity(expected)}</td>
                <td className="num">
                  <input aria-label={`Counted ${item.name}`} inputMode="decimal" value={counted[item.id] ?? ''} onChange={(e) => setCounted((c) => ({ ...c, [item.id]: e.target.value }))} />
                </td>
                <td className="num">{difference === 0 ? '' : formatQuantity(difference)}</td>
                <td className="num">{difference === 0 ? '' : formatMoney(valueOf(item.id))}</td>
              </tr>
            );
          })}
        </tbody>
        <tfoot>
          <tr>
            <td colSpan={4}>Leave an item blank to skip it. Differences go to Inventory Shrinkage at average cost.</td>
            <td className="num">{formatMoney(total)}</td>
          </tr>
        </tfoot>
      </table>
      <MemoField memo={memo} setMemo={setMemo} />
    </TransactionFormShell>
  );
}
