import { formatMoney, parseMoney } from '../../format';
import { ComboBox } from '../pickers/ComboBox';
import { formatUnitCost, lineAmount, parseQuantity, parseUnitCost } from './itemMath';
import { LineErrorRow, LineSection, useSectionOpen } from './LineSection';
import { LineTagButton } from './TagDialog';
import type { FormLine, LineTags, TagChoices } from './tags';

export interface StockProduct {
  id: number;
  name: string;
  kind: string;
  description?: string | null;
  cost?: number | null;
  cost_account_id?: number | null;
  is_active?: number | boolean | null;
}

export interface InventoryAccount {
  id: number;
  detail?: string | null;
  is_active?: number | boolean | null;
}

export function newItemLine(key: string): FormLine {
  return { key, item: true, productId: null, accountId: null, quantity: '1', description: '', unitCost: '', amount: '' };
}

export function inventoryAccountFor(product: StockProduct | undefined, accounts: readonly InventoryAccount[]): number | null {
  if (!product) return null;
  const own = accounts.find((a) => a.id === product.cost_account_id);
  if (own?.detail === 'inventory') return own.id;
  const inventory = accounts.filter((a) => a.detail === 'inventory');
  return (inventory.find((a) => a.is_active === undefined || Boolean(a.is_active)) ?? inventory[0])?.id ?? null;
}

export function markItemLines(lines: readonly FormLine[], stock: readonly StockProduct[], inventoryOn: boolean): FormLine[] {
  if (!inventoryOn) return [...lines];
  return lines.map((line) => (stock.some((p) => p.id === line.productId) ? { ...line, item: true } : line));
}

export function ensureOtherLine(lines: readonly FormLine[], makeLine: () => FormLine): FormLine[] {
  return lines.length > 0 && lines.every((l) => l.item) ? [makeLine(), ...lines] : [...lines];
}

interface ItemLinesSectionProps {
  lines: readonly FormLine[];
  items: readonly StockProduct[];
  accounts: readonly InventoryAccount[];
  errorFor?: (key: string) => string | undefined;
  tags?: TagChoices | null;
  billable?: boolean;
  onAdd: (line: FormLine) => void;
  onUpdate: (key: string, changes: Partial<FormLine>) => void;
  onRemove: (key: string) => void;
  newKey: () => string;
}

// "Item details": the stock a bill or expense buys, by quantity and unit cost.
export function ItemLinesSection({
  lines,
  items,
  accounts,
  errorFor,
  tags,
  billable = false,
  onAdd,
  onUpdate,
  onRemove,
  newKey,
}: ItemLinesSectionProps) {
  const itemLines = lines.filter((l) => l.item);
  const counted = itemLines.filter((l) => l.productId || (l.amount ?? '').trim() !== '');
  const subtotal = counted.reduce((sum, l) => sum + (parseMoney(l.amount ?? '') ?? 0), 0);
  const [open, setOpen] = useSectionOpen(counted.length);

  const toggle = () => {
    if (!open && itemLines.length === 0) onAdd(newItemLine(newKey()));
    setOpen(!open);
  };

  const chooseProduct = (line: FormLine, id: number | null) => {
    const product = items.find((p) => p.id === id);
    const unitCost =
      (line.unitCost ?? '').trim() === '' && product?.cost !== undefined && product?.cost !== null
        ? formatUnitCost(product.cost)
        : (line.unitCost ?? '');
    onUpdate(line.key, {
      productId: product?.id ?? null,
      accountId: inventoryAccountFor(product, accounts),
      description: product ? product.description || product.name : line.description,
      unitCost,
      amount: lineAmount(line.quantity ?? '', unitCost),
    });
  };

  const changeAmount = (line: FormLine, amount: string) => {
    const cents = parseMoney(amount);
    const quantity = parseQuantity(line.quantity ?? '');
    const changes: Partial<FormLine> = { amount };
    if (cents !== null && quantity !== null && quantity !== 0) changes.unitCost = formatUnitCost(cents / quantity);
    onUpdate(line.key, changes);
  };

  return (
    <LineSection title="Item details" noun="item" open={open} onToggle={toggle} count={counted.length} subtotal={subtotal}>
      <table className="item-lines">
        <thead>
          <tr>
            <th>Item</th>
            <th>Description</th>
            <th className="num">Qty</th>
            <th className="num">Unit cost</th>
            <th className="num">Amount</th>
            <th aria-label="Remove" />
          </tr>
        </thead>
        {itemLines.map((line) => {
          const error = errorFor?.(line.key);
          const offered = items.filter((p) => p.is_active === undefined || Boolean(p.is_active) || p.id === line.productId);
          return (
            <tbody key={line.key} className={error ? 'line-group has-error' : 'line-group'}>
              <tr>
                <td>
                  <ComboBox
                    options={offered.map((p) => ({ id: p.id, name: p.name }))}
                    selectedId={line.productId ?? null}
                    onSelect={(id) => chooseProduct(line, typeof id === 'number' ? id : null)}
                    placeholder="Choose item…"
                    ariaLabel="Item"
                  />
                </td>
                <td>
                  <input aria-label="Description" value={line.description ?? ''} onChange={(e) => onUpdate(line.key, { description: e.target.value })} />
                </td>
                <td className="num">
                  <input
                    aria-label="Qty"
                    inputMode="decimal"
                    data-not-money
                    value={line.quantity ?? ''}
                    onChange={(e) => onUpdate(line.key, { quantity: e.target.value, amount: lineAmount(e.target.value, line.unitCost ?? '') })}
                  />
                </td>
                <td className="num">
                  <input
                    aria-label="Unit cost"
                    inputMode="decimal"
                    data-not-money
                    value={line.unitCost ?? ''}
                    onChange={(e) => onUpdate(line.key, { unitCost: e.target.value, amount: lineAmount(line.quantity ?? '', e.target.value) })}
                    onBlur={() => {
                      const cost = parseUnitCost(line.unitCost ?? '');
                      if (cost !== null) onUpdate(line.key, { unitCost: formatUnitCost(cost) });
                    }}
                  />
                </td>
                <td className="num">
                  <input
                    aria-label="Amount"
                    inputMode="decimal"
                    value={line.amount ?? ''}
                    onChange={(e) => changeAmount(line, e.target.value)}
                    onBlur={() => {
                      const cents = parseMoney(line.amount ?? '');
                      if (cents !== null) onUpdate(line.key, { amount: formatMoney(cents, false) });
                    }}
                  />
                </td>
                <td className="actions">
                  {tags && (
                    <LineTagButton line={line} choices={tags} billable={billable} iconOnly onChange={(t: LineTags) => onUpdate(line.key, t)} />
                  )}
                  <button type="button" className="remove-line" aria-label="Remove item" title="Remove item" onClick={() => onRemove(line.key)}>
                    ×
                  </button>
                </td>
              </tr>
              <LineErrorRow error={error} columns={6} />
            </tbody>
          );
        })}
        <tfoot>
          <tr>
            <td colSpan={6}>
              <button type="button" className="link-button" data-writes onClick={() => onAdd(newItemLine(newKey()))}>
                + Add item
              </button>
            </td>
          </tr>
        </tfoot>
      </table>
    </LineSection>
  );
}
