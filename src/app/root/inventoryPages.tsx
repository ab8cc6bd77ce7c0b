// The inventory area's pages: the Inventory page with its tabs, the stock
// forms and the count view on the stock-form page, the stock reports and
// Products & services.
import {
  CountView, InventoryPage, ItemActivityPage, ProductCostHistoryPage, ProductsPage, StockFormPage, StockOnHandReport,
} from '../../inventory';
import type { NavState } from './navState';
import type { PageId } from './pages';
import type { PageTable } from './pageTypes';

type StockKind = 'build' | 'adjust' | 'count';

const TAB_AFTER: Record<StockKind, string> = { build: 'builds', adjust: 'stock', count: 'counts' };

export function openStockForm(state: NavState, kind: StockKind, id: number | null = null, productId: number | null = null): NavState {
  return { ...state, flash: null, page: 'stock-form', stockForm: { kind, id, productId, key: Date.now(), returnTo: state.page } };
}

function backToInventory(state: NavState, kind: StockKind, message: string | null): NavState {
  return { ...state, page: 'inventory', flash: message, stockForm: null, inventory: { ...state.inventory, tab: TAB_AFTER[kind] } };
}

function openItemActivity(state: NavState, id: number): NavState {
  return { ...state, flash: null, page: 'item-activity', itemActivity: { id, key: state.itemActivity.key + 1, fromInventory: state.page === 'inventory' } };
}

export const INVENTORY_PAGES: PageTable = {
  inventory: ({ state, frame }) => (
    <InventoryPage
      key={state.inventory.startingStock.key}
      tab={state.inventory.tab}
      onTab={(tab) => frame.update((s) => ({ ...s, inventory: { ...s.inventory, tab } }))}
      startingOpen={state.inventory.startingStock.open}
      onStartingClosed={() => frame.update((s) => ({ ...s, inventory: { ...s.inventory, startingStock: { ...s.inventory.startingStock, open: false } } }))}
      onStockForm={(kind, id = null, productId = null) => frame.update((s) => openStockForm(s, kind, id, productId))}
      onOpenCount={(id) => frame.update((s) => openStockForm(s, 'count', id))}
      onItemActivity={(id) => frame.update((s) => openItemActivity(s, id))}
      onStockOnHand={() => frame.navigateTo('stock-on-hand')}
      onOpenTransaction={frame.openTransaction}
      onNewBill={() => frame.openForm('bill')}
    />
  ),
  'stock-form': ({ state, frame }) => {
    const form = state.stockForm;
    if (!form) return null;
    const close = (message?: string) => frame.update((s) => backToInventory(s, form.kind, message ?? null));
    if (form.kind === 'count' && form.id !== null) return <CountView key={form.key} id={form.id} onClose={close} />;
    return <StockFormPage key={form.key} kind={form.kind} id={form.id} productId={form.productId} onClose={close} />;
  },
  'stock-on-hand': ({ frame }) => <StockOnHandReport onItemActivity={(id) => frame.update((s) => openItemActivity(s, id))} />,
  'item-activity': ({ state, frame }) => (
    <ItemActivityPage
      key={state.itemActivity.key}
      productId={state.itemActivity.id}
      onProduct={(id) => frame.update((s) => ({ ...s, itemActivity: { ...s.itemActivity, id } }))}
      onOpenTransaction={frame.openTransaction}
    />
  ),
  products: ({ frame }) => (
    <ProductsPage
      onProductReport={(id) => frame.update((s) => ({ ...s, page: 'sales', reports: { ...s.reports, salesProductId: id } }))}
    />
  ),
  'product-costs': () => <ProductCostHistoryPage />,
};
