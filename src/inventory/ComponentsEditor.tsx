// The list of materials one unit of a product is made from.
import { ComboBox } from '../ui';
import { parseQuantity } from '../ui/lines/itemMath';
import { findOrAddMaterial, type Component, type ProductRow } from './products';

export interface ComponentRow {
  key: number;
  materialId: number | null;
  newName: string | null;
  quantity: string;
}

let nextKey = 1;
export const blankComponentRow = (): ComponentRow => ({ key: nextKey++, materialId: null, newName: null, quantity: '1' });

export function componentRows(components: readonly Component[]): ComponentRow[] {
  return components.map((c) => ({ key: nextKey++, materialId: c.material_id, newName: null, quantity: String(c.quantity) }));
}

export function rowQuantity(row: ComponentRow): number | null {
  return row.quantity.trim() === '' ? null : parseQuantity(row.quantity);
}

const counts = (row: ComponentRow) => (rowQuantity(row) ?? 0) > 0;

export function componentsFromRows(rows: readonly ComponentRow[]): Component[] {
  return rows.filter((r) => r.materialId !== null && counts(r)).map((r) => ({ material_id: r.materialId!, quantity: rowQuantity(r)! }));
}

export function hasComponentRows(rows: readonly ComponentRow[]): boolean {
  return rows.some((r) => (r.materialId !== null || Boolean(r.newName?.trim())) && counts(r));
}

// New names become materials, one per name whatever its case.
export async function addNewMaterials(rows: readonly ComponentRow[]): Promise<ComponentRow[]> {
  const added = new Map<string, number>();
  const result: ComponentRow[] = [];
  for (const row of rows) {
    const name = row.newName?.trim();
    if (!name || !counts(row)) {
      result.push(row);
      continue;
    }
    const key = name.toLowerCase();
    if (!added.has(key)) added.set(key, (await findOrAddMaterial(name)).id);
    result.push({ ...row, materialId: added.get(key)!, newName: null });
  }
  return result;
}

export interface ComponentsEditorProps {
  rows: ComponentRow[];
  onChange: (rows: ComponentRow[]) => void;
  materials: readonly ProductRow[];
  title?: string;
  hint?: string;
  excludeId?: number | null;
}

export function ComponentsEditor({ rows, onChange, materials, title = 'Made from', hint = 'What one unit uses, scrap included.', excludeId = null }: ComponentsEditorProps) {
  const shown = rows.length === 0 ? [blankComponentRow()] : rows;
  const change = (key: number, fields: Partial<ComponentRow>) => onChange(shown.map((r) => (r.key === key ? { ...r, ...fields } : r)));
  return (
    <fieldset className="components-editor">
      <legend>{title}</legend>
      <p className="muted">{hint}</p>
      {shown.map((row) => {
        const options = materials
          .filter((m) => m.kind === 'material' && m.id !== excludeId && (m.is_active || m.id === row.materialId))
          .map((m) => ({ id: m.id, name: m.name }));
        return (
          <div className="component-row" key={row.key}>
            <ComboBox
              options={options}
              selectedId={row.materialId}
              selectedName={row.newName}
              ariaLabel="Material used"
              placeholder="Material"
              createLabel="Add as a material"
              onSelect={(id) => change(row.key, { materialId: typeof id === 'number' ? id : null, newName: null })}
              onCreate={(name) => change(row.key, { materialId: null, newName: name })}
            />
            {row.newName && <span className="muted">New material: will be added when you save</span>}
            <input
              aria-label="How much one unit uses"
              title="How much one unit uses"
              inputMode="decimal"
              value={row.quantity}
              onChange={(e) => change(row.key, { quantity: e.target.value })}
            />
            <button
              type="button"
              className="link-button"
              aria-label="Remove material"
              disabled={rows.length === 0}
              onClick={() => onChange(shown.filter((r) => r.key !== row.key))}
            >
              ×
            </button>
          </div>
        );
      })}
      <button type="button" className="link-button" onClick={() => onChange([...shown, blankComponentRow()])}>
        + Add material
      </button>
    </fieldset>
  );
}
