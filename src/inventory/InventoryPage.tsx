// The Inventory page: an overview of stock with what needs attention and
// recent activity, the stock on hand per item, builds and counts; and the
// view of one saved count.
import { useState, type ReactNode } from 'react';
import { daysBetween, formatDate, formatMoney, today } from '../format';
import { EntryEffects } from '../formShell';
import { kindLabel, loadAccounts, PRODUCT_KIND_LABELS } from '../ledger';
import { errorText } from '../shell';
import { ConfirmDialog, HelpDot, PageStatus, PinButton, SplitButton, Toast, useQuery } from '../ui';
import { formatUnitCost } from '../ui/lines/itemMath';
import {
  loadBuilds, loadCount, loadCounts, loadRecentStockActivity, loadStockOnHand, loadTransactionAccountTotals, stockSummary, type StockRow,
} from './activity';
import { ProductDialog } from './ProductDialog';
import { loadAllComponents, loadProducts } from './products';
import { RowActions } from './RowActions';
import { StartingQuantitiesDialog } from './StartingQuantitiesDialog';
import { countDifference, deleteInventoryCount, formatQuantity, openingStockId } from './stock';
import './inventory.css';

export const INVENTORY_TABS = [
  { id: 'overview', label: 'Overview' },
  { id: 'stock', label: 'Stock' },
  { id: 'builds', label: 'Builds' },
  { id: 'counts', label: 'Counts' },
] as const;

export interface InventoryPageProps {
  tab: string;
  onTab: (tab: string) => void;
  startingOpen: boolean;
  onStartingClosed: () => void;
  flash?: string | null;
  onStockForm: (kind: 'build' | 'adjust' | 'count', id?: number | null, productId?: number | null) => void;
  onOpenCount: (id: number) => void;
  onItemActivity: (productId: number) => void;
  onStockOnHand: () => void;
  onOpenTransaction: (id: number) => void;
  onNewBill: () => void;
}

export function InventoryPage(props: InventoryPageProps) {
  const { tab, onTab, onStockForm } = props;
  const [reload, setReload] = useState(0);
  const [toast, setToast] = useState<string | null>(props.flash ?? null);
  const [starting, setStarting] = useState(props.startingOpen);
  const [newItem, setNewItem] = useState(false);
  const [editItem, setEditItem] = useState<number | null>(null);
  const extras = useQuery(async () => {
    const [opening, components, products, accounts] = await Promise.all([openingStockId(), loadAllComponents(), loadProducts(), loadAccounts()]);
    return { opening, canBuild: components.size > 0, products, accounts };
  }, [reload]);

  const closed = (message?: string) => {
    if (message) setToast(message);
    setReload((n) => n + 1);
  };
  const extraOptions = [
    { label: extras.data?.opening ? 'Starting quantities…' : 'Enter starting quantities…', onSelect: () => setStarting(true) },
    { label: 'New item', onSelect: () => setNewItem(true) },
    { label: 'Stock history', onSelect: props.onStockOnHand },
  ];
  const split = tab === 'builds'
    ? { label: 'Build', onClick: () => onStockForm('build'), options: [{ label: 'Count', onSelect: () => onStockForm('count') }, { label: 'Adjust stock', onSelect: () => onStockForm('adjust') }, ...extraOptions] }
    : {
        label: 'Count',
        onClick: () => onStockForm('count'),
        options: [
          ...(extras.data?.canBuild ? [{ label: 'Build', onSelect: () => onStockForm('build') }] : []),
          { label: 'Adjust stock', onSelect: () => onStockForm('adjust') },
          ...extraOptions,
        ],
      };
  const editing = editItem === null ? null : extras.data?.products.find((p) => p.id === editItem) ?? null;
  const productDialog = (newItem || editing) && extras.data && (
    <ProductDialog
      product={editing}
      accounts={extras.data.accounts}
      categories={[...new Set(extras.data.products.map((p) => p.category).filter((c): c is string => c !== null))]}
      materials={extras.data.products}
      inventoryOn
      onClose={(message) => {
        setNewItem(false);
        setEditItem(null);
        closed(message);
      }}
    />
  );

  return (
    <div className="inventory-page">
      <div className="page-header">
        <h1 className="page-title">Inventory</h1>
        <PinButton />
        <span className="spacer" />
        <SplitButton label={split.label} onClick={split.onClick} options={split.options} menuLabel="More inventory actions" />
      </div>
      {toast && <Toast message={toast} onDismiss={() => setToast(null)} />}
      <div className="tabs" role="tablist">
        {INVENTORY_TABS.map((t) => (
          <button key={t.id} type="button" role="tab" aria-selected={tab === t.id} className={tab === t.id ? 'tab active' : 'tab'} onClick={() => onTab(t.id)}>
            {t.label}
          </button>
        ))}
      </div>
      {tab === 'overview' && <InventoryOverview key={reload} {...props} />}
      {tab === 'stock' && <StockTab key={reload} onItemActivity={props.onItemActivity} onBuild={(id) => onStockForm('build', null, id)} onEdit={setEditItem} />}
      {tab === 'builds' && <BuildsList key={reload} onOpen={(id) => onStockForm('build', id)} />}
      {tab === 'counts' && <CountsList key={reload} onOpen={props.onOpenCount} />}
      {starting && (
        <StartingQuantitiesDialog
          onClose={(message) => {
            setStarting(false);
            props.onStartingClosed();
            closed(message);
          }}
        />
      )}
      {productDialog}
    </div>
  );
}

export function StatCard({ label, value, hint, onClick }: { label: string; value: string; hint: string; onClick: () => void }) {
  return (
    <button type="button" className="stat-card" onClick={onClick}>
      <span className="stat-label">{label}</span>
      <strong className="stat-value">{value}</strong>
      <span className="stat-hint">{hint}</span>
    </button>
  );
}

function lastCountHint(date: string | null): string {
  if (date === null) return 'Count to check the books';
  const days = daysBetween(date, today());
  if (days <= 0) return 'Today';
  return `${days} ${days === 1 ? 'day' : 'days'} ago`;
}

export function InventoryOverview({ onTab, onItemActivity, onStockForm, onOpenTransaction, onNewBill }: InventoryPageProps) {
  const state = useQuery(async () => {
    const [stock, counts, recent] = await Promise.all([loadStockOnHand(today()), loadCounts(), loadRecentStockActivity(8)]);
    return { stock, counts, recent };
  }, []);
  if (!state.data) return <PageStatus state={state} />;
  const { stock, counts, recent } = state.data;
  const summary = stockSummary(stock.rows);
  const off = stock.booksBalance - summary.total;
  const lastCount = counts[0]?.date ?? null;
  return (
    <div className="inventory-overview">
      <div className="stat-cards">
        <StatCard label="Stock on hand" value={formatMoney(summary.total)} hint={`Products ${formatMoney(summary.products)} · Materials ${formatMoney(summary.materials)}`} onClick={() => onTab('stock')} />
        <StatCard label="Last count" value={lastCount ? formatDate(lastCount) : 'None yet'} hint={lastCountHint(lastCount)} onClick={() => onTab('counts')} />
        <StatCard
          label="Items below zero"
          value={String(summary.belowZero.length)}
          hint={summary.belowZero.length === 0 ? 'All accounted for' : 'Sold or used before bought'}
          onClick={() => onTab('stock')}
        />
      </div>
      {(summary.belowZero.length > 0 || off !== 0) && (
        <section className="screen-card needs-attention" aria-label="Needs attention">
          <h2>Needs attention</h2>
          <ul>
            {summary.belowZero.map((row) => (
              <li key={row.productId}>
                <button type="button" className="link-button" onClick={() => onItemActivity(row.productId)}>{row.name}</button>
                {` is at ${formatQuantity(row.quantity)} `}
                <button type="button" className="link-button" onClick={onNewBill}>Enter its bill</button>{' '}
                <button type="button" className="link-button" onClick={() => onStockForm('count')}>Count it</button>
              </li>
            ))}
            {off !== 0 && (
              <li>
                {`${formatMoney(off)} in Inventory has no item. `}
                <button type="button" className="link-button" onClick={() => onTab('stock')}>See Stock</button>
              </li>
            )}
          </ul>
        </section>
      )}
      <section className="screen-card recent-activity" aria-label="Recent activity">
        <h2>Recent activity</h2>
        {recent.length === 0 ? (
          <p className="notice">Nothing yet. Buy items on a bill or expense, or enter starting quantities from the menu beside Count.</p>
        ) : (
          <table className="clickable-rows">
            <tbody>
              {recent.map((r) => (
                <tr key={r.id} onClick={() => onOpenTransaction(r.id)}>
                  <td>{formatDate(r.date)}</td>
                  <td>{kindLabel(r.kind)}</td>
                  <td>{`${r.item}${r.others > 0 ? ` and ${r.others} more` : ''}`}</td>
                  <td>{[r.payee, r.reference].filter(Boolean).join(' · ')}</td>
                  <td className="num">{formatMoney(r.value)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </section>
    </div>
  );
}

// The stock table of the Stock tab and the Stock on hand report.
export function StockTable({ rows, onRow, actions }: { rows: StockRow[]; onRow: (productId: number) => void; actions?: (row: StockRow) => ReactNode }) {
  return (
    <table className="clickable-rows stock-table">
      <thead>
        <tr><th>Item</th><th>Kind</th><th className="num">On hand</th><th className="num">Average cost</th><th className="num">Value</th>{actions && <th />}</tr>
      </thead>
      <tbody>
        {rows.map((row) => (
          <tr key={row.productId} onClick={() => onRow(row.productId)}>
            <td>{row.name}</td>
            <td>{PRODUCT_KIND_LABELS[row.kind]}</td>
            <td className="num">{formatQuantity(row.quantity)}</td>
            <td className="num">{row.average === null ? '—' : formatUnitCost(row.average)}</td>
            <td className="num">{formatMoney(row.value)}</td>
            {actions && <td>{actions(row)}</td>}
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function StockTab({ onItemActivity, onBuild, onEdit }: { onItemActivity: (id: number) => void; onBuild: (id: number) => void; onEdit: (id: number) => void }) {
  const state = useQuery(() => loadStockOnHand(today()), []);
  if (!state.data) return <PageStatus state={state} />;
  const { rows, total } = state.data;
  if (rows.length === 0) return <p className="notice">No products or materials yet.</p>;
  return (
    <div className="screen-card table-wrap">
      <StockTable
        rows={rows}
        onRow={onItemActivity}
        actions={(row) => (
          <RowActions
            menu
            label={`More for ${row.name}`}
            actions={[
              { label: 'Item activity', onSelect: () => onItemActivity(row.productId) },
              ...(row.kind === 'product' ? [{ label: 'Build', onSelect: () => onBuild(row.productId) }] : []),
              { label: 'Edit item', onSelect: () => onEdit(row.productId) },
            ]}
          />
        )}
      />
      <p className="total-line"><span>Total</span> <strong>{formatMoney(total)}</strong></p>
    </div>
  );
}

function BuildsList({ onOpen }: { onOpen: (id: number) => void }) {
  const state = useQuery(loadBuilds, []);
  if (!state.data) return <PageStatus state={state} />;
  if (state.data.length === 0) return <p className="notice">No builds yet. <HelpDot guide="inventory" section="builds">About builds</HelpDot></p>;
  return (
    <div className="screen-card table-wrap">
      <table className="clickable-rows">
        <thead><tr><th>Date</th><th>Product</th><th className="num">Built</th><th className="num">Cost</th><th>Memo</th></tr></thead>
        <tbody>
          {state.data.map((b) => (
            <tr key={b.id} onClick={() => onOpen(b.id)}>
              <td>{formatDate(b.date)}</td><td>{b.product}</td><td className="num">{formatQuantity(b.quantity)}</td>
              <td className="num">{formatMoney(b.value)}</td><td>{b.memo}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

function CountsList({ onOpen }: { onOpen: (id: number) => void }) {
  const state = useQuery(loadCounts, []);
  if (!state.data) return <PageStatus state={state} />;
  if (state.data.length === 0) return <p className="notice">No counts yet. <HelpDot guide="inventory" section="counts">About counts</HelpDot></p>;
  return (
    <div className="screen-card table-wrap">
      <table className="clickable-rows">
        <thead><tr><th>Date</th><th className="num">Items counted</th><th className="num">Different</th><th className="num">Adjusted</th><th>Memo</th></tr></thead>
        <tbody>
          {state.data.map((c) => (
            <tr key={c.id} onClick={() => onOpen(c.id)}>
              <td>{formatDate(c.date)}</td><td className="num">{c.items}</td>
              <td className="num">{c.differences === 0 ? '—' : c.differences}</td>
              <td className="num">{c.value === 0 ? '—' : formatMoney(c.value)}</td><td>{c.memo}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

export function CountView({ id, onClose }: { id: number; onClose: (message?: string) => void }) {
  const state = useQuery(async () => {
    const count = await loadCount(id);
    const [totals, accounts] = await Promise.all([
      count?.transaction_id ? loadTransactionAccountTotals(count.transaction_id) : Promise.resolve([]),
      loadAccounts(),
    ]);
    return { count, totals, accounts };
  }, [id]);
  const [asking, setAsking] = useState(false);
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  if (!state.data) return <PageStatus state={state} />;
  const { count, totals, accounts } = state.data;
  if (!count) return <p className="notice">This count no longer exists.</p>;

  const remove = async () => {
    setBusy(true);
    try {
      await deleteInventoryCount(id);
      onClose('Deleted the count and its adjustment.');
    } catch (e) {
      setFailure(errorText(e));
      setAsking(false);
      setBusy(false);
    }
  };

  return (
    <div className="count-view">
      <div className="page-header">
        <button type="button" className="link-button" onClick={() => onClose()}>‹ Inventory</button>
        <h1 className="page-title">{`Inventory count, ${formatDate(count.date)}`}</h1>
        <span className="spacer" />
        <button type="button" className="secondary danger" onClick={() => setAsking(true)}>Delete count</button>
      </div>
      <div className="screen-card table-wrap">
        <table>
          <thead><tr><th>Item</th><th className="num">Expected</th><th className="num">Counted</th><th className="num">Difference</th></tr></thead>
          <tbody>
            {count.lines.map((line) => {
              const difference = countDifference(line.expected, line.counted);
              return (
                <tr key={line.product_id}>
                  <td>{line.name}</td><td className="num">{formatQuantity(line.expected)}</td><td className="num">{formatQuantity(line.counted)}</td>
                  <td className="num">{difference === 0 ? '—' : formatQuantity(difference)}</td>
                </tr>
              );
            })}
          </tbody>
          <tfoot><tr><td colSpan={3}>Adjusted to Inventory Shrinkage</td><td className="num">{count.value === 0 ? 'Nothing' : formatMoney(count.value)}</td></tr></tfoot>
        </table>
        {count.memo && <p>{`Memo: ${count.memo}`}</p>}
      </div>
      {totals.length > 0 && (
        <EntryEffects
          title="What this adjustment does"
          accounts={accounts}
          splits={totals.map((t) => ({ accountId: t.accountId, amount: t.amount }))}
        />
      )}
      {failure && <p className="form-error">{failure}</p>}
      <ConfirmDialog
        open={asking}
        title="Delete this count?"
        body="Its adjustment is deleted too, so what's on hand goes back to what the books had before it."
        confirmLabel="Delete count"
        danger
        busy={busy}
        onConfirm={() => void remove()}
        onCancel={() => setAsking(false)}
      />
    </div>
  );
}
