// Importing products from another program's CSV or Excel file: a preview
// of what is new and what exists, then one batch.
import { useState } from 'react';
import { FilePicker, SHEET_EXTENSIONS } from '../attachments';
import { readCsv } from '../banking';
import type { AccountRow } from '../ledger';
import { errorText } from '../shell';
import { ImportGuide, ImportGuideToggle } from '../imports';
import { Dialog } from '../ui';
import { matchProducts, parseProductList, type ImportMatch } from './productImport';
import { importProducts, type ProductRow } from './products';

interface Preview {
  fileName: string;
  matches: ImportMatch[];
  skipped: number;
  unmatchedAccounts: string[];
  stocked: number;
}

export function importedText(added: number, updated: number): string {
  let text = `Added ${added} ${added === 1 ? 'product or service' : 'products and services'}`;
  if (updated > 0) text += `; ${updated} you already had got the file's missing details`;
  return `${text}.`;
}

// What the file holds, the counts agreeing with their words.
export function productSummaryText(total: number, fresh: number, existing: number): string {
  const have = existing > 0 ? `, ${existing} you already have (${existing === 1 ? 'its' : 'their'} missing details get filled in)` : '';
  return `${total} in the file: ${fresh} new${have}.`;
}

export function ImportProductsDialog({ products, accounts, onClose }: {
  products: readonly ProductRow[];
  accounts: readonly AccountRow[];
  onClose: (message?: string, stocked?: number) => void;
}) {
  const [preview, setPreview] = useState<Preview | null>(null);
  const [useFile, setUseFile] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [guideOpen, setGuideOpen] = useState(false);

  const read = (fileName: string, text: string) => {
    setError(null);
    const file = parseProductList(readCsv(text), accounts);
    if (file.products.length === 0) {
      setPreview(null);
      return setError("Couldn't find any products in that file. It needs a Name (or Product/Service) column.");
    }
    setPreview({ fileName, matches: matchProducts(file.products, products), skipped: file.skipped, unmatchedAccounts: file.unmatchedAccounts, stocked: file.stocked });
  };

  const run = async () => {
    if (!preview) return;
    setSaving(true);
    try {
      const { added, updated } = await importProducts(preview.matches, useFile);
      onClose(importedText(added, updated), preview.stocked);
    } catch (e) {
      setError(errorText(e));
      setSaving(false);
    }
  };

  const firstIncome = accounts.find((a) => a.type === 'income' && a.is_active === 1);
  const fresh = preview?.matches.filter((m) => m.existingId === null).length ?? 0;
  const existing = (preview?.matches.length ?? 0) - fresh;
  const differing = preview?.matches.filter((m) => m.differences.length > 0) ?? [];
  return (
    <Dialog open onClose={() => onClose()} className="dialog import-products">
      <h2 className="dialog-title">Import products and services</h2>
      <div className="dialog-body">
        <div className="import-field-label">
          <span>Product and service list from your old app</span>
          <ImportGuideToggle open={guideOpen} onToggle={() => setGuideOpen((open) => !open)} />
        </div>
        {guideOpen && <ImportGuide topic="products" />}
        <FilePicker accept={SHEET_EXTENSIONS} types="CSV or Excel" chosen={preview?.fileName ?? null} onFile={read} onError={setError} />
        {preview && (
          <div className="import-preview">
            <p>{productSummaryText(preview.matches.length, fresh, existing)}</p>
            {preview.skipped > 0 && <p className="muted">{`${preview.skipped} ${preview.skipped === 1 ? 'row was' : 'rows were'} skipped.`}</p>}
            {preview.unmatchedAccounts.length > 0 && (
              <p className="muted">{`Income accounts not in your books: ${preview.unmatchedAccounts.join(', ')}. Their products go to ${firstIncome?.name ?? 'no income account'}; change it on each product later.`}</p>
            )}
            {differing.length > 0 && (
              <label className="check">
                <input type="checkbox" checked={useFile} onChange={(e) => setUseFile(e.target.checked)} />
                {` Use the file's details where they differ from yours (${differing.length}: ${differing.slice(0, 3).map((m) => `${m.product.name} (${m.differences.join(', ')})`).join('; ')})`}
              </label>
            )}
            <ul>{preview.matches.slice(0, 6).map((m) => <li key={m.product.name}>{m.product.name}</li>)}</ul>
            {preview.matches.length > 6 && <p className="muted">{`…and ${preview.matches.length - 6} more.`}</p>}
          </div>
        )}
        {error && <p className="form-error" role="alert">{error}</p>}
      </div>
      <div className="dialog-buttons">
        <button type="button" className="secondary" data-dismiss onClick={() => onClose()}>Cancel</button>
        <button type="button" className="primary" disabled={!preview || saving} onClick={() => void run()}>{saving ? 'Importing…' : `Import ${preview?.matches.length ?? ''}`.trim()}</button>
      </div>
    </Dialog>
  );
}
