import { formatMoney, parseMoney } from '../format';
import type { AccountRow, AccountType } from '../ledger';
import { isBlankLine, newCategoryLine, withCategoryLine, type PurchaseLine } from '../purchases';
import { useStockProducts } from '../inventory';
import { AccountPicker, ItemLinesSection, LineErrorRow, LineSection, LineTagButton, useSectionOpen, useTagChoices, type FormLine, type LineTags } from '../ui';

export interface PurchaseLinesEditorProps {
  accounts: AccountRow[];
  lines: PurchaseLine[];
  onChange: (lines: PurchaseLine[]) => void;
  // Account types in the order the category picker offers them.
  typeOrder: readonly string[];
  amountHint: string;
  sectioned: boolean;
  lineErrors: (string | null)[] | null;
  billable?: boolean;
  newKey: () => string;
  onFirstAmount?: () => void;
}

const total = (lines: readonly PurchaseLine[]) => lines.reduce((sum, l) => sum + (parseMoney(l.amount ?? '') ?? 0), 0);

// The lines of a bill, expense, deposit or card credit: categories, and,
// when the company keeps stock, the items bought, each section with its
// count and subtotal and one total under both.
export function PurchaseLinesEditor(props: PurchaseLinesEditorProps) {
  const { accounts, lines, onChange, sectioned, lineErrors, newKey } = props;
  const stock = useStockProducts();
  const errorFor = (key: string) => {
    const index = lines.findIndex((l) => l.key === key);
    return (lineErrors && index >= 0 ? lineErrors[index] : null) ?? undefined;
  };
  const update = (key: string, changes: Partial<FormLine>) => onChange(lines.map((l) => (l.key === key ? { ...l, ...changes } : l)));
  const remove = (key: string) => onChange(withCategoryLine(lines.filter((l) => l.key !== key), newKey));
  const add = (line: FormLine) => onChange([...lines, line]);
  const categories = <CategoryTable {...props} update={update} remove={remove} add={add} errorFor={errorFor} />;
  if (!sectioned) return categories;
  return (
    <>
      <CategorySection count={lines.filter((l) => !l.item && !isBlankLine(l)).length} subtotal={total(lines.filter((l) => !l.item))}>
        {categories}
      </CategorySection>
      <ItemLinesSection
        lines={lines}
        items={stock}
        accounts={accounts}
        errorFor={errorFor}
        onAdd={add}
        onUpdate={update}
        onRemove={remove}
        newKey={newKey}
      />
      <p className="lines-total">{`Total ${formatMoney(total(lines))}`}</p>
    </>
  );
}

function CategorySection({ count, subtotal, children }: { count: number; subtotal: number; children: React.ReactNode }) {
  const [open, setOpen] = useSectionOpen(Math.max(count, 1));
  return (
    <LineSection title="Category details" noun="line" open={open} onToggle={() => setOpen(!open)} count={count} subtotal={subtotal}>
      {children}
    </LineSection>
  );
}

interface CategoryTableProps extends PurchaseLinesEditorProps {
  update: (key: string, changes: Partial<FormLine>) => void;
  remove: (key: string) => void;
  add: (line: FormLine) => void;
  errorFor: (key: string) => string | undefined;
}

function CategoryTable({ accounts, lines, typeOrder, amountHint, sectioned, billable = false, newKey, onFirstAmount, update, remove, add, errorFor }: CategoryTableProps) {
  const tags = useTagChoices();
  const categoryLines = lines.filter((l) => !l.item);
  const first = categoryLines[0]?.key;
  return (
    <table className="category-lines">
      <thead>
        <tr>
          <th>Category</th>
          <th>Description</th>
          <th className="num" title={amountHint}>
            Amount
          </th>
          <th aria-label="Remove" />
        </tr>
      </thead>
      {categoryLines.map((line, index) => {
        const error = errorFor(line.key);
        return (
          <tbody key={line.key} className={error ? 'line-group has-error' : 'line-group'}>
            <tr>
              <td>
                <AccountPicker
                  accounts={accounts}
                  value={line.accountId}
                  onChange={(id) => update(line.key, { accountId: id })}
                  typeOrder={typeOrder as readonly AccountType[]}
                  placeholder="Choose category…"
                  ariaLabel={`Category ${index + 1}`}
                  allowCreate
                />
              </td>
              <td>
                <input aria-label={`Description ${index + 1}`} value={line.description ?? ''} onChange={(e) => update(line.key, { description: e.target.value })} />
              </td>
              <td className="num">
                <input
                  aria-label={`Amount ${index + 1}`}
                  inputMode="decimal"
                  placeholder="0.00"
                  value={line.amount ?? ''}
                  onChange={(e) => {
                    if (line.key === first) onFirstAmount?.();
                    update(line.key, { amount: e.target.value });
                  }}
                  onBlur={() => {
                    const cents = parseMoney(line.amount ?? '');
                    if (cents !== null) update(line.key, { amount: formatMoney(cents, false) });
                  }}
                />
              </td>
              <td className="actions">
                {tags && <LineTagButton line={line} choices={tags} billable={billable} iconOnly onChange={(t: LineTags) => update(line.key, t)} />}
                {categoryLines.length > 1 && (
                  <button type="button" className="remove-line" aria-label="Remove line" title="Remove line" onClick={() => remove(line.key)}>
                    ×
                  </button>
                )}
              </td>
            </tr>
            <LineErrorRow error={error} columns={4} />
          </tbody>
        );
      })}
      <tfoot>
        <tr>
          <td colSpan={2}>
            <button type="button" className="link-button" onClick={() => add(newCategoryLine(newKey()))}>
              + Add line
            </button>
          </td>
          {!sectioned && <td className="num">{`Total ${formatMoney(total(lines))}`}</td>}
          <td />
        </tr>
      </tfoot>
    </table>
  );
}
