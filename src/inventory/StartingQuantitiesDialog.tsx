// The stock on hand when tracking begins, kept as one opening stock change;
// clearing every quantity removes it. And the banner that offers tracking.
import { useState } from 'react';
import { formatMoney, today } from '../format';
import { deleteTransaction, openingBalanceEquityId } from '../ledger';
import { errorText } from '../shell';
import { DateField, Dialog, HelpDot, useQuery } from '../ui';
import { formatUnitCost, parseQuantity, parseUnitCost } from '../ui/lines/itemMath';
import { loadSettings, saveSetting } from '../companyData';
import { loadProducts, turnOnInventory, type ProductRow } from './products';
import { formatQuantity, loadStockChange, openingStockId, saveStockChange, type StockChange } from './stock';

interface Entry {
  quantity: string;
  unitCost: string;
}

const isEntered = (entry: Entry | undefined) => entry !== undefined && entry.quantity.trim() !== '' && parseQuantity(entry.quantity) !== 0;

function startingItems(products: readonly ProductRow[], saved: StockChange | null): ProductRow[] {
  const savedIds = new Set(saved?.lines.map((l) => l.productId));
  const listed = products.filter((p) => p.kind !== 'service' && (p.is_active || savedIds.has(p.id)));
  const byName = (a: ProductRow, b: ProductRow) => a.name.localeCompare(b.name, undefined, { sensitivity: 'base' });
  return [...listed.filter((p) => p.kind === 'product').sort(byName), ...listed.filter((p) => p.kind === 'material').sort(byName)];
}

export function StartingQuantitiesDialog({ onClose }: { onClose: (message?: string) => void }) {
  const state = useQuery(async () => {
    const [products, id] = await Promise.all([loadProducts(), openingStockId()]);
    const saved = id === null ? null : await loadStockChange(id);
    return { items: startingItems(products, saved), saved };
  }, []);
  if (!state.data) return null;
  return <StartingQuantitiesForm items={state.data.items} saved={state.data.saved} onClose={onClose} />;
}

function StartingQuantitiesForm({ items, saved, onClose }: { items: ProductRow[]; saved: StockChange | null; onClose: (message?: string) => void }) {
  const [entries, setEntries] = useState<Record<number, Entry>>(() => {
    const start: Record<number, Entry> = {};
    for (const item of items) {
      const line = saved?.lines.find((l) => l.productId === item.id);
      const unit = line?.unitCost ?? item.cost;
      start[item.id] = { quantity: line ? formatQuantity(line.quantity) : '', unitCost: unit == null ? '' : formatUnitCost(unit) };
    }
    return start;
  });
  const [date, setDate] = useState(saved?.date ?? today());
  const [find, setFind] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  const set = (id: number, fields: Partial<Entry>) => setEntries((e) => ({ ...e, [id]: { ...e[id], ...fields } }));
  const valueOf = (entry: Entry | undefined) => {
    const q = entry ? parseQuantity(entry.quantity) : null;
    const c = entry ? parseUnitCost(entry.unitCost) : null;
    return entry && entry.quantity.trim() !== '' && q !== null && c !== null ? Math.round(q * c) : null;
  };
  const entered = items.filter((i) => isEntered(entries[i.id]));
  const total = entered.reduce((sum, i) => sum + (valueOf(entries[i.id]) ?? 0), 0);
  const searchShown = items.length > 8;
  const shown = searchShown && find.trim() ? items.filter((i) => i.name.toLowerCase().includes(find.trim().toLowerCase())) : items;

  const save = async () => {
    setError(null);
    for (const item of entered) {
      const q = parseQuantity(entries[item.id].quantity);
      const c = parseUnitCost(entries[item.id].unitCost);
      if (q === null || c === null || q < 0 || c < 0) {
        if (searchShown) setFind(item.name);
        return setError(`Enter how many and the unit cost for ${item.name}.`);
      }
    }
    if (entered.length === 0 && !saved) return setError('Enter how many you have of at least one item.');
    setSaving(true);
    try {
      if (entered.length === 0) {
        await deleteTransaction(saved!.id);
        return onClose('Removed the starting quantities.');
      }
      const accountId = await openingBalanceEquityId();
      await saveStockChange(saved?.id ?? null, {
        kind: 'opening', date, memo: 'Starting quantities',
        lines: entered.map((i) => ({
          productId: i.id, quantity: parseQuantity(entries[i.id].quantity)!, unitCost: parseUnitCost(entries[i.id].unitCost)!, accountId,
        })),
      });
      onClose(`Saved starting quantities: ${formatMoney(total)} of stock on hand.`);
    } catch (e) {
      setError(errorText(e));
      setSaving(false);
    }
  };

  return (
    <Dialog open onClose={() => onClose()} className="dialog starting-quantities">
      <h2 className="dialog-title">Starting quantities</h2>
      <div className="dialog-body">
        <p className="muted">How many you have of each item, and what each cost. <HelpDot guide="inventory" section="turning-on" icon /></p>
        {items.length === 0 ? (
          <p className="notice">No products or materials yet. Add them in Products & services first.</p>
        ) : (
          <>
            <label className="field">As of<DateField value={date} onChange={(e) => setDate(e.target.value)} aria-label="As of" /></label>
            {searchShown && (
              <label className="field">
                Find <input type="search" value={find} onChange={(e) => setFind(e.target.value)} aria-label="Find" />
                <span className="muted">{`${items.length} items`}</span>
              </label>
            )}
            {shown.length === 0 && <p className="notice">{`No item matches “${find.trim()}”.`}</p>}
            <table className="starting-table">
              <thead><tr><th>Item</th><th className="num">On hand</th><th className="num">Unit cost</th><th className="num">Value</th></tr></thead>
              <tbody>
                {shown.map((item) => {
                  const entry = entries[item.id];
                  const value = valueOf(entry);
                  return (
                    <tr key={item.id}>
                      <td>{item.name}</td>
                      <td className="num"><input aria-label={`On hand of ${item.name}`} inputMode="decimal" value={entry.quantity} onChange={(e) => set(item.id, { quantity: e.target.value })} /></td>
                      <td className="num">
                        <input
                          aria-label={`Unit cost of ${item.name}`}
                          inputMode="decimal"
                          value={entry.unitCost}
                          onChange={(e) => set(item.id, { unitCost: e.target.value })}
                          onBlur={() => {
                            const c = parseUnitCost(entry.unitCost);
                            if (c !== null) set(item.id, { unitCost: formatUnitCost(c) });
                          }}
                        />
                      </td>
                      <td className="num">{value === null ? '' : formatMoney(value)}</td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
            <p className="muted">{`${entered.length} of ${items.length} entered`} · {`Total ${formatMoney(total)}`}</p>
          </>
        )}
        {error && <p className="form-error" role="alert">{error}</p>}
      </div>
      <div className="dialog-buttons">
        <button type="button" className="secondary" data-dismiss onClick={() => onClose()}>{saved ? 'Cancel' : 'Later'}</button>
        <button type="button" className="primary" disabled={saving || items.length === 0} onClick={() => void save()}>{saving ? 'Saving…' : 'Save'}</button>
      </div>
    </Dialog>
  );
}

// Whether to offer tracking: off, not turned down, and not a skipped set-up step.
export function offerShown(settings: Record<string, string>): boolean {
  if (settings.inventory === '1' || settings.inventory_offer_dismissed === '1') return false;
  try {
    const skipped: unknown = JSON.parse(settings.setup_skipped ?? '[]');
    return !(Array.isArray(skipped) && skipped.includes('inventory'));
  } catch {
    return true;
  }
}

export function InventoryOffer({ reason = null, onResult }: { reason?: string | null; onResult: (message: string) => void }) {
  const state = useQuery(loadSettings, []);
  const [hidden, setHidden] = useState(false);
  const [starting, setStarting] = useState(false);
  const [error, setError] = useState<string | null>(null);
  if (hidden || !state.data || !offerShown(state.data)) {
    return starting ? <StartingQuantitiesDialog onClose={(message) => { setStarting(false); onResult(message ?? 'Inventory tracking is on.'); }} /> : null;
  }
  const track = async () => {
    try {
      const added = await turnOnInventory();
      setHidden(true);
      if ((await openingStockId()) === null) setStarting(true);
      else onResult(`Inventory tracking is on${added.length ? ` (added ${added.join(' and ')})` : ''}.`);
    } catch (e) {
      setError(errorText(e));
    }
  };
  return (
    <div className="banner inventory-offer" role="region" aria-label="Do you keep stock?">
      <strong>Do you keep stock?</strong>
      {reason && <span>{` ${reason}`}</span>}
      <span>{' Track what\'s on hand and what each sale cost. '}</span>
      <HelpDot guide="inventory" icon />
      <button type="button" className="primary" onClick={() => void track()}>Track inventory</button>
      <button type="button" className="secondary" onClick={() => { setHidden(true); void saveSetting('inventory_offer_dismissed', '1'); }}>Not now</button>
      {error && <p className="form-error">{error}</p>}
    </div>
  );
}
