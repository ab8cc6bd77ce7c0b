// Products & services: the list with search, inactive ones on request and
// category groups; adding and editing through the product dialog; CSV
// export and import; and, once a stock item is added, the inventory offer.
import { useDeferredValue, useMemo, useState } from 'react';
import { useCompany, useInventoryOn } from '../companyData';
import { formatMoney } from '../format';
import { loadAccounts, PRODUCT_KIND_LABELS } from '../ledger';
import { exportRows } from '../payees';
import { PageStatus, PinButton, SplitButton, Toast, centsForCsv, useQuery, useWindowedRows, exportCsvOption } from '../ui';
import { ImportProductsDialog } from './ImportProductsDialog';
import { ProductDialog } from './ProductDialog';
import { loadProducts, matchesSearch, productSearchText, type ProductRow } from './products';
import { RowActions } from './RowActions';
import { InventoryOffer } from './StartingQuantitiesDialog';
import './inventory.css';

// Rows are drawn at this height, so the list can draw only those near the
// view (ten thousand products stay quick to scroll and search).
const ROW_HEIGHT = 37;

type ListRow = { key: string; category: string | null } | { key: string; product: ProductRow };

// The shown products with a heading row before each category's first one.
function listRows(shown: readonly ProductRow[], grouped: boolean): ListRow[] {
  const rows: ListRow[] = [];
  let last: string | null | undefined;
  for (const product of shown) {
    if (grouped && product.category !== last) rows.push({ key: `g${rows.length}`, category: product.category });
    last = product.category;
    rows.push({ key: `p${product.id}`, product });
  }
  return rows;
}

export interface ProductsPageProps {
  onProductReport?: (productId: number) => void;
}

type Editing = { product: ProductRow | null };

export function ProductsPage({ onProductReport }: ProductsPageProps) {
  const { company } = useCompany();
  const inventoryOn = useInventoryOn();
  const [reload, setReload] = useState(0);
  const [search, setSearch] = useState('');
  const [showInactive, setShowInactive] = useState(false);
  const [editing, setEditing] = useState<Editing | null>(null);
  const [importing, setImporting] = useState(false);
  const [toast, setToast] = useState<string | null>(null);
  const [offer, setOffer] = useState<{ reason: string | null } | null>(null);
  const state = useQuery(async () => {
    const [products, accounts] = await Promise.all([loadProducts(), loadAccounts()]);
    return { products, accounts, texts: new Map(products.map((p) => [p.id, productSearchText(p)])) };
  }, [reload], true);

  const deferred = useDeferredValue(search);
  const products = state.data?.products ?? [];
  const inactiveCount = products.filter((p) => !p.is_active).length;
  const words = deferred.toLowerCase().split(/\s+/).filter(Boolean);
  const shown = useMemo(
    () => products.filter((p) => (showInactive || p.is_active) && matchesSearch(state.data!.texts.get(p.id)!, words)),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [products, showInactive, deferred],
  );
  const withCost = products.some((p) => p.cost !== null);
  const grouped = products.some((p) => p.category !== null);
  const categories = [...new Set(products.map((p) => p.category).filter((c): c is string => c !== null))];
  const rows = useMemo(() => listRows(shown, grouped), [shown, grouped]);
  const { anchor, first, last } = useWindowedRows(rows.length, ROW_HEIGHT);

  const exportCsv = async () => {
    const rows = [
      ['Name', 'Category', 'Description', 'Price', 'Cost', 'Income account', 'Taxable', 'Active'],
      ...products.map((p) => [
        p.name, p.category ?? '', p.description ?? '', p.price === null ? '' : centsForCsv(p.price), p.cost === null ? '' : centsForCsv(Math.round(p.cost)),
        p.account_name ?? '', p.taxable ? 'Yes' : 'No', p.is_active ? 'Yes' : 'No',
      ]),
    ];
    const message = await exportRows(company.name, 'Products and services', rows);
    if (message) setToast(message);
  };

  const closeDialog = (wasNew: boolean) => (message?: string, id?: number) => {
    setEditing(null);
    if (!message) return;
    setToast(message);
    setReload((n) => n + 1);
    if (wasNew && id !== undefined) {
      void loadProducts().then((all) => {
        if (all.find((p) => p.id === id)?.kind !== 'service') setOffer({ reason: null });
      });
    }
  };

  const columns = 6 + (withCost ? 1 : 0);
  return (
    <div className="products-page">
      <div className="page-header">
        <h1 className="page-title">Products & services</h1>
        <PinButton />
        <span className="spacer" />
        <SplitButton
          label="New product or service"
          onClick={() => setEditing({ product: null })}
          menuLabel="Import or export products and services"
          options={[
            { label: 'Import products and services…', onSelect: () => setImporting(true) },
            exportCsvOption(state.status === 'ok', () => void exportCsv()),
          ]}
        />
      </div>
      {toast && <Toast message={toast} onDismiss={() => setToast(null)} />}
      {offer && <InventoryOffer reason={offer.reason} onResult={(message) => { setOffer(null); setToast(message); setReload((n) => n + 1); }} />}
      <div className="products-toolbar">
        <input className="search-field" type="search" aria-label="Search products and services" placeholder="Search" value={search} onChange={(e) => setSearch(e.target.value)} />
        {inactiveCount > 0 && (
          <label className="check"><input type="checkbox" checked={showInactive} onChange={(e) => setShowInactive(e.target.checked)} /> {`Show inactive (${inactiveCount})`}</label>
        )}
      </div>
      <PageStatus state={state} />
      {state.data && (products.length === 0 ? (
        <p className="notice">No products or services yet. Add the things you sell most, like “Consulting (hourly)” or “Service call”.</p>
      ) : shown.length === 0 ? (
        <p className="notice">{`Nothing matches “${search.trim()}”.`}</p>
      ) : (
        <div className="screen-card table-wrap">
          <table className="clickable-rows products-table" ref={anchor}>
            <thead>
              <tr>
                <th>Name</th><th>Description</th><th className="num">Default price</th>
                {withCost && <th className="num">Est. cost</th>}
                <th>Income account</th><th>Taxable</th><th />
              </tr>
            </thead>
            <tbody>
              {first > 0 && <tr aria-hidden="true" style={{ height: first * ROW_HEIGHT }} />}
              {rows.slice(first, last).map((row) => {
                if (!('product' in row)) return <tr key={row.key} className="group-row"><td colSpan={columns}>{row.category ?? 'No category'}</td></tr>;
                const p = row.product;
                return (
                  <tr key={row.key} onClick={() => setEditing({ product: p })}>
                    <td>
                      {p.name}
                      {p.kind !== 'product' && <span className="tag">{PRODUCT_KIND_LABELS[p.kind]}</span>}
                      {!p.is_active && <span className="tag">Inactive</span>}
                    </td>
                    <td>{p.description}</td>
                    <td className="num">{p.price === null ? '—' : formatMoney(p.price)}</td>
                    {withCost && <td className="num">{p.cost === null ? '' : formatMoney(Math.round(p.cost))}</td>}
                    <td>{p.account_name ?? '—'}</td>
                    <td>{p.taxable ? 'Yes' : 'No'}</td>
                    <td>
                      <RowActions
                        menu
                        label={`More for ${p.name}`}
                        actions={[
                          ...(onProductReport ? [{ label: 'Product report', onSelect: () => onProductReport(p.id) }] : []),
                          { label: 'Edit', onSelect: () => setEditing({ product: p }) },
                        ]}
                      />
                    </td>
                  </tr>
                );
              })}
              {last < rows.length && <tr aria-hidden="true" style={{ height: (rows.length - last) * ROW_HEIGHT }} />}
            </tbody>
          </table>
        </div>
      ))}
      {editing && state.data && (
        <ProductDialog
          product={editing.product}
          accounts={state.data.accounts}
          categories={categories}
          materials={products}
          inventoryOn={inventoryOn === true}
          onClose={closeDialog(editing.product === null)}
        />
      )}
      {importing && state.data && (
        <ImportProductsDialog
          products={products}
          accounts={state.data.accounts}
          onClose={(message, stocked) => {
            setImporting(false);
            if (!message) return;
            setToast(message);
            setReload((n) => n + 1);
            if (stocked) setOffer({ reason: `${stocked} ${stocked === 1 ? 'item in your file is' : 'items in your file are'} inventory.` });
          }}
        />
      )}
    </div>
  );
}
