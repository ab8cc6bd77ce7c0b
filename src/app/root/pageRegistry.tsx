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
import { PAGES_BY_AREA, type AreaName, type PageId } from './pages';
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
  help: lazyArea(() => import('./helpPages').then((m) => m.HELP_PAGES)),
} satisfies Record<AreaName, AreaPage>;

export type { AreaName };

// Which area's module renders each page, read from the one list of pages. A
// unit test holds it to the modules' own tables, so a page added to a module
// but not to the list (or the other way round) fails there rather than
// showing "isn't available yet".
export const PAGE_AREAS: Partial<Record<PageId, AreaName>> = Object.fromEntries(
  (Object.keys(AREAS) as AreaName[]).flatMap((area) => PAGES_BY_AREA[area].map((page) => [page, area])),
);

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
