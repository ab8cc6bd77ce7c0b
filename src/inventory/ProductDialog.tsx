// Adds or edits one product, service or material: its kind, category,
// price, accounts, tax category, estimated cost with the date a new cost
// takes effect and the cost history, and, with inventory on, its materials.
import { useEffect, useState } from 'react';
import { formatDate, formatMoney, parseMoney, today } from '../format';
import { PRODUCT_KIND_HINTS, PRODUCT_KIND_LABELS, type AccountRow } from '../ledger';
import { TAX_CATEGORIES } from '../sales';
import { errorText } from '../shell';
import { AccountPicker, ComboBox, DateField, Dialog, HelpDot } from '../ui';
import { formatUnitCost, parseUnitCost } from '../ui/lines/itemMath';
import {
  addNewMaterials, componentRows, componentsFromRows, ComponentsEditor, type ComponentRow,
} from './ComponentsEditor';
import {
  costInEffect, deleteProduct, GENERAL_GOODS_TAX_CODE, loadComponents, loadProductCosts, removeProductCost, saveProduct,
  SERVICES_TAX_CODE, type ProductCost, type ProductKind, type ProductRow,
} from './products';

const OTHER_CODE = 'other';
const TAX_CODE_ERROR = "Enter the tax code as a number from Ziptax's list, like 20010.";

export function percentChange(oldCost: number | null, newCost: number | null): string {
  if (oldCost === null || newCost === null || oldCost === 0) return '';
  const change = ((newCost - oldCost) / oldCost) * 100;
  return `${change >= 0 ? '+' : ''}${change.toFixed(1)}%`;
}

const centsText = (cents: number | null) => (cents === null ? '' : formatUnitCost(cents));

export interface ProductDialogProps {
  product: ProductRow | null;
  initialName?: string;
  initialKind?: ProductKind | null;
  accounts: readonly AccountRow[];
  categories: readonly string[];
  materials?: readonly ProductRow[];
  inventoryOn?: boolean;
  onClose: (message?: string, id?: number) => void;
}

function initialTaxChoice(product: ProductRow | null, kind: ProductKind): string {
  if (!product) return String(kind === 'service' ? SERVICES_TAX_CODE : GENERAL_GOODS_TAX_CODE);
  const code = product.tax_code ?? 0;
  return TAX_CATEGORIES.some((c) => c.code === code) ? String(code) : OTHER_CODE;
}

export function ProductDialog({ product, initialName = '', initialKind = null, accounts, categories, materials = [], inventoryOn = false, onClose }: ProductDialogProps) {
  const startKind: ProductKind = product?.kind ?? initialKind ?? (product?.no_material_cost ? 'service' : 'product');
  const [kind, setKind] = useState<ProductKind>(startKind);
  const [name, setName] = useState(product?.name ?? initialName);
  const [category, setCategory] = useState(product?.category ?? '');
  const [description, setDescription] = useState(product?.description ?? '');
  const [price, setPrice] = useState(product?.price == null ? '' : formatMoney(product.price));
  const [cost, setCost] = useState(centsText(product?.cost ?? null));
  const [costFrom, setCostFrom] = useState(today());
  const [incomeAccountId, setIncomeAccountId] = useState<number | null>(
    product ? product.income_account_id : accounts.find((a) => a.type === 'income' && a.is_active)?.id ?? null,
  );
  const [costAccountId, setCostAccountId] = useState<number | null>(product?.cost_account_id ?? null);
  const [taxable, setTaxable] = useState(product ? product.taxable === 1 : startKind !== 'service');
  const [taxableChosen, setTaxableChosen] = useState(false);
  const [taxChoice, setTaxChoice] = useState(initialTaxChoice(product, startKind));
  const [otherCode, setOtherCode] = useState(product?.tax_code != null && initialTaxChoice(product, startKind) === OTHER_CODE ? String(product.tax_code) : '');
  const [isActive, setIsActive] = useState(product ? product.is_active === 1 : true);
  const [rows, setRows] = useState<ComponentRow[]>([]);
  const [history, setHistory] = useState<ProductCost[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [confirmDelete, setConfirmDelete] = useState(false);
  const [removing, setRemoving] = useState<string | null>(null);

  useEffect(() => {
    if (!product) return;
    void loadProductCosts(product.id).then(setHistory);
    if (product.kind === 'product') void loadComponents(product.id).then((c) => setRows(componentRows(c)));
  }, [product]);

  // A new item takes the defaults of its kind as it changes, except where
  // the user already chose otherwise.
  const changeKind = (next: ProductKind) => {
    const movesBetweenServiceAndGoods = !product && (next === 'service') !== (kind === 'service');
    if (movesBetweenServiceAndGoods && taxChoice === initialTaxChoice(null, kind)) setTaxChoice(initialTaxChoice(null, next));
    if (movesBetweenServiceAndGoods && !taxableChosen) setTaxable(next !== 'service');
    setKind(next);
  };

  const parsedCost = kind === 'service' ? null : cost.trim() === '' ? null : parseUnitCost(cost);
  const costChanged = product !== null && kind !== 'service' && parsedCost !== product.cost && product.kind !== 'service';

  const save = async () => {
    setError(null);
    const priceCents = kind === 'material' || price.trim() === '' ? null : parseMoney(price);
    if (kind !== 'material' && price.trim() !== '' && priceCents === null) return setError('Enter a price like 85 or 125.00, or leave it blank.');
    if (kind !== 'service' && cost.trim() !== '' && (parsedCost === null || parsedCost < 0)) {
      return setError('Enter the estimated cost like 371.40, or leave it blank.');
    }
    let taxCode: number | null = null;
    if (kind !== 'material') {
      const text = taxChoice === OTHER_CODE ? otherCode.trim() : taxChoice;
      if (!/^\d+$/.test(text) || Number(text) > 100000) return setError(TAX_CODE_ERROR);
      taxCode = Number(text) === 0 ? null : Number(text);
    }
    setSaving(true);
    try {
      let components;
      if (inventoryOn && kind === 'product') components = componentsFromRows(await addNewMaterials(rows));
      else if (kind !== 'product') components = [];
      const id = await saveProduct(product?.id ?? null, {
        name, description, price: priceCents, incomeAccountId: kind === 'material' ? null : incomeAccountId,
        taxable: kind !== 'material' && taxable, isActive, taxCode, category, cost: parsedCost,
        noMaterialCost: kind === 'service', costFrom: costFrom.trim() === '' ? today() : costFrom, costAccountId, kind, components,
      });
      onClose(`${product ? 'Saved' : 'Added'} ${name.trim()}.`, id);
    } catch (e) {
      setError(errorText(e));
      setSaving(false);
    }
  };

  const remove = async () => {
    if (!product) return;
    try {
      await deleteProduct(product.id);
      onClose(`Deleted ${product.name}.`);
    } catch (e) {
      setError(errorText(e));
      setConfirmDelete(false);
    }
  };

  const removeCost = async (from: string) => {
    if (!product) return;
    try {
      await removeProductCost(product.id, from);
      const fresh = await loadProductCosts(product.id);
      setHistory(fresh);
      setCost(centsText(costInEffect(fresh)));
    } catch (e) {
      setError(errorText(e));
    }
    setRemoving(null);
  };

  const categoryOptions = categories.map((c) => ({ id: c, name: c }));
  const newestFirst = [...history].reverse();

  return (
    <Dialog open onClose={() => onClose()} className="dialog product-dialog">
      <form onSubmit={(e) => { e.preventDefault(); void save(); }}>
        <h2 className="dialog-title">{product ? `Edit ${product.name}` : 'New product or service'}</h2>
        <div className="dialog-body product-fields">
          <div className="segmented" role="radiogroup" aria-label="Kind">
            {(['product', 'service', 'material'] as ProductKind[]).map((k) => (
              <label key={k}>
                <input type="radio" name="kind" checked={kind === k} onChange={() => changeKind(k)} /> {PRODUCT_KIND_LABELS[k]}
              </label>
            ))}
          </div>
          <p className="muted">{PRODUCT_KIND_HINTS[kind]}</p>
          <label className="field">Name<input aria-label="Name" data-autofocus value={name} onChange={(e) => setName(e.target.value)} /></label>
          <label className="field">
            Category
            <ComboBox
              options={categoryOptions}
              selectedId={category || null}
              selectedName={category || null}
              ariaLabel="Category"
              placeholder="No category"
              createLabel="New category"
              createOnBlur
              onSelect={(id) => setCategory(id === null ? '' : String(id))}
              onCreate={(typed) => setCategory(typed)}
            />
          </label>
          <label className="field">
            {kind === 'material' ? 'Description' : 'Description on invoices'}
            <textarea value={description} onChange={(e) => setDescription(e.target.value)} />
          </label>
          {kind !== 'material' && (
            <label className="field">
              Default price
              <input aria-label="Default price" inputMode="decimal" value={price} onChange={(e) => setPrice(e.target.value)} />
              <span className="hint">Customers you've billed before get their last price instead.</span>
            </label>
          )}
          <label className="field">
            Estimated cost
            <input aria-label="Estimated cost" inputMode="decimal" disabled={kind === 'service'} placeholder={kind === 'service' ? 'None' : ''} value={kind === 'service' ? '' : cost} onChange={(e) => setCost(e.target.value)} />
            <span className="hint">
              Per unit, the materials it uses; labor and other costs count as you pay them. Shows profit on the Sales report.{' '}
              <HelpDot guide="inventory-monthly" section="costs" icon />
              {product?.cost_checked_on && ` Last updated or confirmed ${formatDate(product.cost_checked_on)}.`}
            </span>
          </label>
          {costChanged && (
            <label className="field">
              New cost takes effect
              <DateField value={costFrom} onChange={(e) => setCostFrom(e.target.value)} aria-label="New cost takes effect" />
              <span className="hint">Sales from this date on use it; earlier sales keep the cost they had.</span>
            </label>
          )}
          {history.length > 1 && (
            <details className="cost-history">
              <summary>{`Cost history (${history.length})`}</summary>
              <table>
                <thead><tr><th>From</th><th className="num">Cost</th><th className="num">Change</th><th /></tr></thead>
                <tbody>
                  {newestFirst.map((row, i) => {
                    const older = newestFirst[i + 1];
                    return (
                      <tr key={row.effective_from}>
                        <td>{formatDate(row.effective_from)}{i === newestFirst.length - 1 ? ' (and earlier sales)' : ''}</td>
                        <td className="num">{row.cost === null ? 'None' : formatUnitCost(row.cost)}</td>
                        <td className="num">{older ? percentChange(older.cost, row.cost) : ''}</td>
                        <td>
                          {removing === row.effective_from ? (
                            <span>
                              Remove this cost? This can't be undone.{' '}
                              <button type="button" className="link-button danger" onClick={() => void removeCost(row.effective_from)}>Remove</button>{' '}
                              <button type="button" className="link-button" onClick={() => setRemoving(null)}>Keep</button>
                            </span>
                          ) : (
                            <button type="button" className="link-button" onClick={() => setRemoving(row.effective_from)}>Remove</button>
                          )}
                        </td>
                      </tr>
                    );
                  })}
                </tbody>
              </table>
            </details>
          )}
          {kind === 'material' && (
            <label className="field">
              Bought into
              <AccountPicker accounts={accounts} value={costAccountId} onChange={setCostAccountId} ariaLabel="Bought into" typeOrder={['expense', 'asset']} filter={(a) => a.type === 'expense' || a.type === 'asset'} />
              <span className="hint">Filled in on purchase orders and bills when you choose this material.</span>
            </label>
          )}
          {kind === 'service' && (
            <label className="field">
              Its costs are recorded in
              <AccountPicker accounts={accounts} value={costAccountId} onChange={setCostAccountId} ariaLabel="Its costs are recorded in" typeOrder={['expense']} filter={(a) => a.type === 'expense'} />
              <span className="hint">
                Only if that account holds just this service's costs (what carriers charge you for shipping, say). Its profit is then its sales less what's recorded there each month.
              </span>
            </label>
          )}
          {kind === 'product' && inventoryOn && (
            <ComponentsEditor rows={rows} onChange={setRows} materials={materials} excludeId={product?.id ?? null} />
          )}
          {kind !== 'material' && (
            <>
              <label className="field">
                Income account
                <AccountPicker accounts={accounts} value={incomeAccountId} onChange={setIncomeAccountId} ariaLabel="Income account" typeOrder={['income', 'liability', 'asset', 'equity', 'expense']} />
              </label>
              <label className="check">
                <input
                  type="checkbox"
                  checked={taxable}
                  onChange={(e) => {
                    setTaxable(e.target.checked);
                    setTaxableChosen(true);
                  }}
                />{' '}
                Charge sales tax on it
              </label>
              <label className="field">
                Tax category
                <select value={taxChoice} onChange={(e) => setTaxChoice(e.target.value)}>
                  {TAX_CATEGORIES.map((c) => <option key={c.code} value={String(c.code)}>{c.label}</option>)}
                  <option value={OTHER_CODE}>Other code…</option>
                </select>
                <span className="hint">Automatic sales tax uses this to apply each state's rules (clothing, food…).</span>
              </label>
              {taxChoice === OTHER_CODE && (
                <label className="field">Tax code<input inputMode="numeric" value={otherCode} onChange={(e) => setOtherCode(e.target.value)} /></label>
              )}
            </>
          )}
          {product && (
            <label className="check"><input type="checkbox" checked={isActive} onChange={(e) => setIsActive(e.target.checked)} /> Active (inactive ones are hidden from invoices)</label>
          )}
          {error && <p className="form-error" role="alert">{error}</p>}
        </div>
        <div className="dialog-buttons">
          {product && (confirmDelete ? (
            <button type="button" className="danger" onClick={() => void remove()}>Confirm delete</button>
          ) : (
            <button type="button" className="secondary danger" onClick={() => setConfirmDelete(true)}>Delete…</button>
          ))}
          <span className="spacer" />
          <button type="button" className="secondary" data-dismiss onClick={() => onClose()}>Cancel</button>
          <button type="submit" className="primary" disabled={saving}>{saving ? 'Saving…' : product ? 'Save' : 'Add'}</button>
        </div>
      </form>
    </Dialog>
  );
}
