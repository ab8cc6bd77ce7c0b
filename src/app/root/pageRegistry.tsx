// The page shown for each page id. Each area's pages live in a module of
// their own (./ledgerPages, ./salesPages, ...) that the script loads the
// first time one of its pages is opened, so a start parses only the frame
// and Home. The table below says which module holds which page; a page that
// isn't in it yet shows one line.
import { Suspense, type ReactNode } from 'react';
import { loadTagChoices } from '../../ledger';
import { AccountCreatorProvider } from '../../accounts';
import { TagChoicesSourceContext } from '../../ui';
import { goToLabel } from '../nav/goToCommands';
import { pageLabel } from '../nav/navSections';
import { FirstPageMark, lazyArea, PageLoadFailed, PageLoading, type AreaPage } from './lazyArea';
import type { PageId } from './pages';
import type { PageContext } from './pageTypes';

// Home is on screen at nearly every start: its module starts loading with
// the script instead of waiting for the frame to ask for it.
const homeArea = lazyArea(() => import('./homePages').then((m) => m.HOME_PAGES));
homeArea.preload();

const AREAS = {
  home: homeArea,
  settings: lazyArea(() => import('./settingsPages').then((m) => m.SETTINGS_PAGES)),
  company: lazyArea(() => import('./companyPages').then((m) => m.COMPANY_PAGES)),
  ledger: lazyArea(() => import('./ledgerPages').then((m) => m.LEDGER_PAGES)),
  reports: lazyArea(() => import('./reportPages').then((m) => m.REPORT_PAGES)),
  inventory: lazyArea(() => import('./inventoryPages').then((m) => m.INVENTORY_PAGES)),
  sales: lazyArea(() => import('./salesPages').then((m) => m.SALES_PAGES)),
  purchases: lazyArea(() => import('./purchasesPages').then((m) => m.PURCHASES_PAGES)),
  banking: lazyArea(() => import('./bankingPages').then((m) => m.BANKING_PAGES)),
  payroll: lazyArea(() => import('./payrollPages').then((m) => m.PAYROLL_PAGES)),
} satisfies Record<string, AreaPage>;

export type AreaName = keyof typeof AREAS;

// Which area's module renders each page. A unit test holds this table to
// the modules' own tables, so a page added to a module but not here (or the
// other way round) fails there rather than showing "isn't available yet".
export const PAGE_AREAS: Partial<Record<PageId, AreaName>> = {
  home: 'home',
  settings: 'settings',
  'company-file': 'company',
  audit: 'company',
  ...pagesOf('ledger', ['customer', 'vendor', 'payees', 'customers', 'vendors', 'accounts', 'register', 'journal', 'recurring', 'form']),
  ...pagesOf('reports', [
    'budgets',
    'budget-form',
    'budget-vs-actual',
    'reports',
    'management-report',
    'custom-report',
    'profit-loss',
    'balance-sheet',
    'snapshot',
    'cash-flow',
    'trial-balance',
    'general-ledger',
    'sales',
    'transactions',
    'ar-aging',
    'ap-aging',
  ]),
  ...pagesOf('inventory', ['inventory', 'stock-on-hand', 'item-activity', 'stock-form', 'products', 'product-costs']),
  ...pagesOf('sales', [
    'invoices',
    'bills',
    'estimates',
    'estimate-form',
    'invoice-print',
    'estimate-print',
    'sales-tax',
    'statement',
    'projects',
    'time',
    'time-report',
  ]),
  ...pagesOf('purchases', ['expenses', 'purchase-orders', 'po-form', 'po-print', 'form-1099']),
  ...pagesOf('banking', ['banking', 'bank-rules', 'reconcile']),
  ...pagesOf('payroll', [
    'employees',
    'employee',
    'paychecks',
    'payroll-form',
    'payroll-taxes',
    'payroll-summary',
    'payroll-details',
    'payroll-tax-liability',
    'payroll-wages',
  ]),
};

function pagesOf(area: AreaName, pages: PageId[]): Partial<Record<PageId, AreaName>> {
  return Object.fromEntries(pages.map((page) => [page, area]));
}

// Each area's table of pages, loaded; for the test that checks PAGE_AREAS.
export function loadAreaTable(area: AreaName) {
  return AREAS[area].load();
}

// Until an area provides its page, the frame names the page above one
// line, so the user still knows where they are.
export function NotAvailableYet({ page }: { page: PageId }) {
  const label = page === 'company-file' ? 'Company file & backups' : (goToLabel(page) ?? pageLabel(page) ?? page.replace(/-/g, ' '));
  return (
    <div className="page-placeholder">
      <h1 className="page-title">{label.charAt(0).toUpperCase() + label.slice(1)}</h1>
      <p className="placeholder-line">This page isn't available yet.</p>
    </div>
  );
}

// Every page can add an account from an account picker and tag form lines.
// While an area's module loads, the page shows the same "Loading…" line a
// page shows while its data loads.
export function renderPage(page: PageId, context: PageContext): ReactNode {
  const area = PAGE_AREAS[page];
  const Area = area && AREAS[area].Page;
  return (
    <TagChoicesSourceContext.Provider value={loadTagChoices}>
      <AccountCreatorProvider>
        {Area ? (
          <PageLoadFailed>
            <Suspense fallback={<PageLoading />}>
              <Area page={page} context={context} />
              <FirstPageMark />
            </Suspense>
          </PageLoadFailed>
        ) : (
          <NotAvailableYet page={page} />
        )}
      </AccountCreatorProvider>
    </TagChoicesSourceContext.Provider>
  );
}
