// What the frame works out from the navigation state on every render: which
// sidebar item is active, the back link, the spot key and the pin label.
import { goToLabel } from '../nav/goToCommands';
import { NAV_SECTIONS, pageLabel, type NavSection } from '../nav/navSections';
import type { NavState } from './navState';
import { REPORT_TITLES, type PageId } from './pages';

const SECTION_PAGE: Partial<Record<PageId, PageId>> = {
  'invoice-print': 'invoices',
  'payroll-form': 'paychecks',
  'estimate-form': 'estimates',
  'estimate-print': 'estimates',
  'po-form': 'purchase-orders',
  'po-print': 'purchase-orders',
  'budget-form': 'budgets',
  'stock-form': 'inventory',
};

const BILL_KINDS = new Set(['bill', 'bill_payment', 'vendor_credit', 'vendor_refund']);
const INVOICE_KINDS = new Set(['invoice', 'payment', 'credit_memo', 'refund']);

// The page whose sidebar item stands for the current page.
export function sectionPage(state: NavState): string {
  const page = state.page;
  if (page === 'form') {
    const kind = state.form?.kind ?? '';
    if (BILL_KINDS.has(kind)) return 'bills';
    if (INVOICE_KINDS.has(kind)) return 'invoices';
    return state.form?.returnTo ?? 'home';
  }
  if (page === 'item-activity' && state.itemActivity.fromInventory) return 'inventory';
  return SECTION_PAGE[page] ?? page;
}

const ALL_SIDEBAR_PAGES: ReadonlySet<string> = new Set(NAV_SECTIONS.flatMap((s) => s.items.map((i) => i.page)));

const ALSO_ACTIVE: Record<string, string[]> = {
  accounts: ['register'],
  customers: ['customer', 'statement'],
  vendors: ['vendor'],
  employees: ['employee'],
  banking: ['reconcile', 'bank-rules'],
};

export function isItemActive(itemPage: string, state: NavState): boolean {
  const page = sectionPage(state);
  if (itemPage === page) return true;
  if (itemPage === 'reports' && !ALL_SIDEBAR_PAGES.has(page)) {
    if (REPORT_TITLES[page] || page === 'custom-report' || page === 'management-report') return true;
  }
  return (ALSO_ACTIVE[itemPage] ?? []).includes(page);
}

export function currentSection(sections: NavSection[], state: NavState): string | null {
  const found = sections.find((s) => s.name && s.items.some((i) => isItemActive(i.page, state)));
  return found?.name ?? null;
}

export function backLabel(page: string): string | null {
  if (page === 'home') return null;
  if (page === 'register') return 'register';
  if (page === 'reconcile') return 'Reconcile';
  if (page === 'customer' || page === 'vendor') return page;
  return pageLabel(page);
}

export interface BackLink {
  label: string;
  to: PageId;
  // Whether leaving needs to ask about a dirty form first.
  guarded: boolean;
}

const DRILLABLE: ReadonlySet<string> = new Set(['profit-loss', 'balance-sheet', 'ar-aging', 'ap-aging', 'sales']);
const SAVED_REPORTS: ReadonlySet<string> = new Set(['custom-report', 'management-report']);

// The back link the frame shows above the page, for the pages whose way
// back the frame knows; pages with their own back links (registers,
// contacts, document views) draw them themselves.
export function frameBackLink(state: NavState): BackLink | null {
  const page = state.page;
  if (DRILLABLE.has(page) && state.drill.origin) {
    return { label: state.drill.origin === 'home' ? 'Home' : 'Monthly snapshot', to: state.drill.origin, guarded: false };
  }
  if (page === 'item-activity' && state.itemActivity.fromInventory) return { label: 'Inventory', to: 'inventory', guarded: false };
  if (page === 'budget-vs-actual' && state.budgets.vsActual?.from) {
    return state.budgets.vsActual.from === 'form'
      ? { label: 'budget', to: 'budget-form', guarded: true }
      : { label: 'Budgets', to: 'budgets', guarded: false };
  }
  if ((REPORT_TITLES[page] && page !== 'journal' && page !== 'budgets') || SAVED_REPORTS.has(page)) {
    return { label: 'Reports', to: 'reports', guarded: true };
  }
  if (page === 'journal' && state.journal.backPage) {
    const label = backLabel(state.journal.backPage);
    return label ? { label, to: state.journal.backPage, guarded: false } : null;
  }
  if (page === 'payroll-form' && state.payRunForm) {
    const label = backLabel(state.payRunForm.returnTo);
    return label ? { label, to: state.payRunForm.returnTo, guarded: true } : null;
  }
  if (page === 'stock-form' && state.stockForm) {
    const label = backLabel(state.stockForm.returnTo);
    return label ? { label, to: state.stockForm.returnTo, guarded: true } : null;
  }
  if (page === 'form' && state.form) {
    if (state.form.backTo) return { label: state.form.backTo.label, to: 'form', guarded: true };
    const label = backLabel(state.form.returnTo);
    return label ? { label, to: state.form.returnTo, guarded: true } : null;
  }
  return null;
}

// Where the frame restores the scroll and clicked row when the user comes
// back.
export function spotKey(state: NavState): string {
  switch (state.page) {
    case 'register':
      return `register:${state.register.accountId}`;
    case 'customer':
    case 'vendor':
    case 'employee':
      return `${state.page}:${state.contactId}`;
    case 'form':
      return `form:${state.form?.key}`;
    default:
      return state.page;
  }
}

export function pinLabel(page: string, estimatesPlural: string): string | null {
  if (page === 'estimates') return estimatesPlural;
  if (page === 'settings') return 'Settings';
  if (page === 'help') return 'Help & guides';
  return goToLabel(page);
}

// Whether a kept-alive report stays mounted (hidden when not current) behind
// the current page, so it comes back as the user left it.
export function keptAliveMounted(page: string, state: NavState): boolean {
  if (page === state.page) return true;
  if ((state.page === 'register' || state.page === 'form') && state.register.backPage === page) return true;
  if (state.page === 'form' && state.form?.returnTo === page) return true;
  if (state.page === 'payroll-form' && state.payRunForm?.returnTo === page) return true;
  return false;
}
