// The App root's navigation state and the pure steps that change it. There
// is no address bar: the current page is an id, and each kind of page keeps
// its parameters in a slot of its own that outlives visits elsewhere.
import type { NewAction } from '../nav/navSections';
import type { PageId } from './pages';

export interface DateRangeSlot {
  from?: string;
  to?: string;
  basis?: 'accrual' | 'cash';
}

// What the transaction form opens with. `key` is the time of opening, so
// each opening starts a fresh form.
export interface FormTarget {
  kind: string;
  id: number | null;
  customerId: number | null;
  file: File | string | null;
  docId: number | null;
  fromEstimateId: number | null;
  copyFromId: number | null;
  fromPoId?: number | null;
  accountId?: number | null;
  recurring?: boolean;
  schedule?: { groupId: number } | null;
  // Pay bills opened from a bill's "Save and schedule payment".
  scheduleBill?: boolean;
  backTo?: { kind: string; id: number; label: string } | null;
  key: number;
  returnTo: PageId;
}

export interface HelpTarget {
  guide: string;
  section?: string | null;
}

export interface Highlight {
  ids: number[];
  label: string;
  note?: string | null;
}

export interface NavState {
  page: PageId;
  settingsSection: string;
  startHint: string | null;
  register: { accountId: number | null; range: DateRangeSlot; backPage: PageId };
  contactId: number | null;
  reconcileAccountId: number | null;
  bankingPlace: { accountId: number | null; tab: string };
  journal: { focusId: number | null; backPage: PageId | null; counter: number };
  form: FormTarget | null;
  flash: string | null;
  formFlash: string | null;
  saveAndNew: boolean;
  invoiceView: { id: number; email: boolean | 'reminder'; returnTo: PageId } | null;
  estimateView: { id: number; email: boolean | 'reminder'; returnTo: PageId } | null;
  poView: { id: number; email: boolean; returnTo: PageId } | null;
  estimateForm: { id: number | null; customerId: number | null; copyFromId: number | null; key: number; returnTo: PageId } | null;
  poForm: { id: number | null; vendorId: number | null; key: number } | null;
  payRunForm: { id: number | null; key: number; returnTo: PageId } | null;
  stockForm: { kind: 'build' | 'adjust' | 'count'; id: number | null; productId: number | null; key: number; returnTo: PageId } | null;
  inventory: { tab: string; startingStock: { open: boolean; key: number } };
  itemActivity: { id: number | null; key: number; fromInventory: boolean };
  budgets: {
    formId: { id: number | null; key: number } | null;
    vsActual: { id: number | null; key: number; from: 'budgets' | 'form' | null } | null;
    importOpen: boolean;
  };
  reports: {
    customReportId: string | null;
    managementReport: { id: string | null; key: number } | null;
    salesProductId: number | null;
    unbilledOnly: boolean;
    snapshotMonth: string | null;
    plFocus: { project: number; from: string } | null;
  };
  drill: { origin: 'home' | 'snapshot' | null; highlight: Highlight | null };
  helpTarget: HelpTarget | null;
}

export function initialNavState(): NavState {
  return {
    page: 'home',
    settingsSection: 'company',
    startHint: null,
    register: { accountId: null, range: {}, backPage: 'accounts' },
    contactId: null,
    reconcileAccountId: null,
    bankingPlace: { accountId: null, tab: 'review' },
    journal: { focusId: null, backPage: null, counter: 0 },
    form: null,
    flash: null,
    formFlash: null,
    saveAndNew: false,
    invoiceView: null,
    estimateView: null,
    poView: null,
    estimateForm: null,
    poForm: null,
    payRunForm: null,
    stockForm: null,
    inventory: { tab: 'overview', startingStock: { open: false, key: 0 } },
    itemActivity: { id: null, key: 0, fromInventory: false },
    budgets: { formId: null, vsActual: null, importOpen: false },
    reports: {
      customReportId: null,
      managementReport: null,
      salesProductId: null,
      unbilledOnly: false,
      snapshotMonth: null,
      plFocus: null,
    },
    drill: { origin: null, highlight: null },
    helpTarget: null,
  };
}

// Slots that belong to one visit of a page are cleared when the page
// changes, so a stale start hint or highlight never reaches the next page.
function show(state: NavState, page: PageId): NavState {
  return {
    ...state,
    page,
    startHint: page === 'banking' || page === 'customers' || page === 'vendors' ? state.startHint : null,
    saveAndNew: page === 'form' ? state.saveAndNew : false,
    inventory:
      page === 'inventory' ? state.inventory : { ...state.inventory, startingStock: { ...state.inventory.startingStock, open: false } },
    reports: page === 'time-report' ? state.reports : { ...state.reports, unbilledOnly: false },
  };
}

export function navigateTo(state: NavState, page: PageId): NavState {
  return show(
    {
      ...state,
      flash: null,
      startHint: null,
      reports: { ...state.reports, plFocus: null },
      register: { ...state.register, backPage: 'accounts' },
      journal: { ...state.journal, focusId: null, backPage: null },
      bankingPlace: { ...state.bankingPlace, tab: 'review' },
      drill: { origin: null, highlight: null },
      budgets: { ...state.budgets, vsActual: state.budgets.vsActual ? { ...state.budgets.vsActual, from: null } : null },
    },
    page,
  );
}

// A hint for the next Banking, Customers or Vendors page.
export function navigateWithHint(state: NavState, page: PageId, hint: string): NavState {
  return { ...navigateTo(state, page), startHint: hint };
}

export interface FormOptions {
  id?: number | null;
  customerId?: number | null;
  file?: File | string | null;
  docId?: number | null;
  fromEstimateId?: number | null;
  copyFromId?: number | null;
  fromPoId?: number | null;
  accountId?: number | null;
  recurring?: boolean;
  schedule?: { groupId: number } | null;
  scheduleBill?: boolean;
  backTo?: { kind: string; id: number; label: string } | null;
  returnTo?: PageId;
}

// The page a new form returns to: the current page, or, when a form opens
// from a form, where that one was going back to.
function formReturnTo(state: NavState): PageId {
  if (state.page === 'form') return state.form?.returnTo ?? 'home';
  return state.page;
}

export function openForm(state: NavState, kind: string, options: FormOptions, now: number): NavState {
  const form: FormTarget = {
    kind,
    id: options.id ?? null,
    customerId: options.customerId ?? null,
    file: options.file ?? null,
    docId: options.docId ?? null,
    fromEstimateId: options.fromEstimateId ?? null,
    copyFromId: options.copyFromId ?? null,
    fromPoId: options.fromPoId ?? null,
    accountId: options.accountId ?? null,
    recurring: options.recurring ?? false,
    schedule: options.schedule ?? null,
    scheduleBill: options.scheduleBill ?? false,
    backTo: options.backTo ?? null,
    key: now,
    returnTo: options.returnTo ?? formReturnTo(state),
  };
  return show({ ...state, flash: null, formFlash: null, saveAndNew: false, form }, 'form');
}

// A saved invoice's printed page; Back goes where the page (or the form)
// it was opened from goes back to.
export function showPrintedInvoice(state: NavState, id: number, email: boolean | 'reminder'): NavState {
  return show({ ...state, flash: null, invoiceView: { id, email, returnTo: formReturnTo(state) } }, 'invoice-print');
}

// A purchase order's printed page, opened from its form or the list.
export function showPrintedOrder(state: NavState, id: number, email: boolean): NavState {
  return show({ ...state, flash: null, poView: { id, email, returnTo: state.page === 'po-form' ? 'purchase-orders' : state.page } }, 'po-print');
}

export function closeForm(state: NavState, message: string | null): NavState {
  return show({ ...state, flash: message, formFlash: null }, state.form?.returnTo ?? 'home');
}

export function saveAndNew(state: NavState, message: string | null, now: number): NavState {
  if (!state.form) return state;
  const fresh = openForm(state, state.form.kind, { returnTo: state.form.returnTo, recurring: state.form.recurring }, now);
  return { ...fresh, formFlash: message, saveAndNew: true };
}

export function showJournal(state: NavState, focusId: number | null): NavState {
  const backPage = state.page === 'journal' ? state.journal.backPage : state.page === 'form' ? (state.form?.returnTo ?? null) : state.page;
  return show({ ...state, flash: null, journal: { ...state.journal, focusId, backPage } }, 'journal');
}

const BLANK_FORM_KINDS: Partial<Record<NewAction, string>> = {
  transfer: 'transfer',
  expense: 'expense',
  deposit: 'deposit',
  invoice: 'invoice',
  bill: 'bill',
  credit_memo: 'credit_memo',
  refund: 'refund',
  vendor_credit: 'vendor_credit',
  vendor_refund: 'vendor_refund',
  card_credit: 'card_credit',
  'receive-payment': 'payment',
  'pay-bills': 'bill_payment',
};

export function formKindOfAction(action: NewAction): string | null {
  return BLANK_FORM_KINDS[action] ?? null;
}

export function startNew(state: NavState, action: NewAction, now: number, contactId: number | null = null): NavState {
  if (action === 'estimate') {
    return show(
      { ...state, flash: null, estimateForm: { id: null, customerId: contactId, copyFromId: null, key: now, returnTo: state.page } },
      'estimate-form',
    );
  }
  if (action === 'purchase-order') {
    return show({ ...state, flash: null, poForm: { id: null, vendorId: contactId, key: now } }, 'po-form');
  }
  if (action === 'journal-entry') {
    if (contactId !== null) return state;
    return show(
      { ...state, flash: null, journal: { focusId: null, backPage: null, counter: state.journal.counter + 1 } },
      'journal',
    );
  }
  const kind = formKindOfAction(action);
  return kind ? openForm(state, kind, { customerId: contactId }, now) : state;
}

export function openSettings(state: NavState, section: string): NavState {
  return navigateTo({ ...state, settingsSection: section }, 'settings');
}

export function openHelp(state: NavState, target: HelpTarget | null): NavState {
  return navigateTo({ ...state, helpTarget: target }, 'help');
}

export function openRegister(state: NavState, accountId: number, range: DateRangeSlot = {}, backPage: PageId = 'accounts'): NavState {
  return show({ ...state, register: { accountId, range, backPage } }, 'register');
}

// The reconcile page on an account (Banking's "Reconcile", a register's).
export function openReconcile(state: NavState, accountId: number | null): NavState {
  return navigateTo({ ...state, reconcileAccountId: accountId }, 'reconcile');
}

export function openContact(state: NavState, kind: 'customer' | 'vendor' | 'employee', id: number): NavState {
  return show({ ...state, contactId: id }, kind);
}

// Going somewhere from the sidebar starts that page afresh.
export function sidebarNavigate(state: NavState, page: PageId): NavState {
  const next: NavState = {
    ...state,
    reports: { ...state.reports, salesProductId: null },
    inventory: page === 'inventory' ? { ...state.inventory, tab: 'overview' } : state.inventory,
    itemActivity: page === 'item-activity' ? { id: null, key: state.itemActivity.key + 1, fromInventory: false } : state.itemActivity,
  };
  return navigateTo(next, page);
}
