import { formatMoney } from '../format';
import type { AccountRow } from '../ledger';
import { newInvoiceLine, newNoteLine, type FormLine } from '../sales';
import { AccountPicker, ComboBox, type ComboOption } from '../ui';

const CATEGORY_ORDER = ['income', 'liability', 'asset', 'equity', 'expense'] as const;

export interface SalesProduct {
  id: number;
  name: string;
  price: number | null;
  kind: string;
  is_active: number;
}

export interface SalesLinesEditorProps {
  accounts: AccountRow[];
  products: SalesProduct[];
  lines: FormLine[];
  amounts: (number | null)[];
  lineErrors: (string | null)[] | null;
  // The tax column: null without a rate; else each line's text, or a
  // checkbox for a manual rate.
  taxColumn: null | { manual: true } | { manual: false; texts: string[] };
  priceNotes: Record<number, string>;
  newLineCategory: number | null;
  projectId: number | null;
  projectName?: (id: number) => string | null;
  onChange: (lines: FormLine[]) => void;
  onProduct: (key: number, productId: number | null) => void;
  onRateTyped: (key: number) => void;
  onAddProduct?: (key: number, name: string) => void;
}

// The lines of a sales document: product, description, category, quantity,
// rate, tax and amount, with note lines under their items.
export function SalesLinesEditor(props: SalesLinesEditorProps) {
  const { accounts, products, lines, amounts, lineErrors, taxColumn, priceNotes, newLineCategory, projectId, onChange } = props;
  const set = (key: number, change: Partial<FormLine>) => onChange(lines.map((l) => (l.key === key ? { ...l, ...change } : l)));
  const remove = (key: number) => onChange(lines.filter((l) => l.key !== key));
  const productOptions = (line: FormLine): ComboOption[] =>
    products
      .filter((p) => (p.is_active === 1 && p.kind !== 'material') || p.id === line.productId)
      .map((p) => ({ id: p.id, name: p.name, hint: p.price !== null ? formatMoney(p.price) : undefined }));
  const removable = lines.length > 1;
  return (
    <div className="sales-lines">
      <table className="data-table lines-table">
        <thead>
          <tr>
            <th>Product / service</th>
            <th>Description</th>
            <th>Income category</th>
            <th className="num">Qty</th>
            <th className="num">Rate</th>
            {taxColumn && <th>Tax</th>}
            <th className="num">Amount</th>
            <th aria-label="Remove" />
          </tr>
        </thead>
        <tbody>
          {lines.map((line, index) => {
            const error = lineErrors?.[index] ?? null;
            if (line.note) {
              return (
                <tr key={line.key} className={error ? 'line-error' : undefined}>
                  <td colSpan={taxColumn ? 7 : 6}>
                    <input
                      aria-label="Note"
                      placeholder="Note (shows under the item above)"
                      value={line.description}
                      onChange={(e) => set(line.key, { description: e.target.value })}
                    />
                    {error && <p className="form-error">{error}</p>}
                  </td>
                  <td>
                    <button type="button" className="icon-button" aria-label="Remove note" onClick={() => remove(line.key)}>
                      ×
                    </button>
                  </td>
                </tr>
              );
            }
            const amount = amounts[index];
            return (
              <tr key={line.key} className={error ? 'line-error' : undefined}>
                <td>
                  <ComboBox
                    options={productOptions(line)}
                    selectedId={line.productId ?? null}
                    onSelect={(id) => props.onProduct(line.key, typeof id === 'number' ? id : null)}
                    onCreate={props.onAddProduct ? (name) => props.onAddProduct?.(line.key, name) : undefined}
                    createLabel="Add product"
                    placeholder="Optional"
                    ariaLabel={`Product / service ${index + 1}`}
                  />
                  {priceNotes[line.key] && <p className="muted price-note">{priceNotes[line.key]}</p>}
                </td>
                <td>
                  <input
                    aria-label={`Description ${index + 1}`}
                    value={line.description}
                    onChange={(e) => set(line.key, { description: e.target.value })}
                  />
                  {error && <p className="form-error">{error}</p>}
                  {line.projectId != null && line.projectId !== projectId && props.projectName?.(line.projectId) && (
                    <p className="muted">{`Project: ${props.projectName(line.projectId)}`}</p>
                  )}
                </td>
                <td>
                  <AccountPicker
                    accounts={accounts}
                    value={line.accountId}
                    onChange={(id) => set(line.key, { accountId: id })}
                    typeOrder={CATEGORY_ORDER}
                    placeholder="Choose category…"
                    ariaLabel={`Income category ${index + 1}`}
                  />
                </td>
                <td className="num">
                  <input
                    aria-label={`Qty ${index + 1}`}
                    inputMode="decimal"
                    value={line.quantity}
                    onChange={(e) => set(line.key, { quantity: e.target.value })}
                  />
                </td>
                <td className="num">
                  <input
                    aria-label={`Rate ${index + 1}`}
                    inputMode="decimal"
                    value={line.rate}
                    onChange={(e) => {
                      props.onRateTyped(line.key);
                      set(line.key, { rate: e.target.value });
                    }}
                  />
                </td>
                {taxColumn && (
                  <td>
                    {taxColumn.manual ? (
                      <input
                        type="checkbox"
                        aria-label={`Taxable ${index + 1}`}
                        title="Taxable"
                        checked={line.taxable}
                        onChange={(e) => set(line.key, { taxable: e.target.checked })}
                      />
                    ) : (
                      taxColumn.texts[index]
                    )}
                  </td>
                )}
                <td className="num">{amount === null || amount === undefined ? '' : formatMoney(amount)}</td>
                <td>
                  {removable && (
                    <button type="button" className="icon-button" aria-label="Remove line" onClick={() => remove(line.key)}>
                      ×
                    </button>
                  )}
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
      <div className="line-links">
        <button
          type="button"
          className="link-button"
          onClick={() => onChange([...lines, { ...newInvoiceLine(newLineCategory), projectId }])}
        >
          + Add line
        </button>
        <button
          type="button"
          className="link-button"
          title="A description-only line, shown under the item above it"
          onClick={() => onChange([...lines, newNoteLine()])}
        >
          + Add note
        </button>
      </div>
    </div>
  );
}
