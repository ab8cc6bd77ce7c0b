// Which guide each page's "Need help?" opens.
import type { HelpTarget } from './types';

const START: HelpTarget = { guide: 'start-here', section: null };

const to = (guide: string, section: string | null = null): HelpTarget => ({ guide, section });

export const PAGE_HELP: Readonly<Record<string, HelpTarget>> = {
  home: to('start-here'),
  'move-in': to('moving-in'),
  statement: to('customer-statements'),
  recurring: to('recurring'),
  'form-1099': to('form-1099'),
  products: to('importing-products'),
  projects: to('tracking', 'projects'),
  'purchase-orders': to('purchase-orders'),
  'po-form': to('purchase-orders'),
  'po-print': to('purchase-orders'),
  budgets: to('budgets'),
  'budget-form': to('budgets', 'making'),
  'budget-vs-actual': to('budgets', 'report'),
  inventory: to('inventory'),
  'item-activity': to('inventory', 'activity'),
  'stock-on-hand': to('inventory', 'stock'),
  'product-costs': to('inventory-monthly', 'costs'),
  reports: to('reading-reports'),
  'cash-flow': to('reading-reports', 'cash-flow'),
  sales: to('reading-reports', 'sales'),
  'general-ledger': to('reading-reports', 'general-ledger'),
  snapshot: to('inventory-monthly', 'snapshot'),
  banking: to('reviewing-bank-lines'),
  'bank-rules': to('bank-rules'),
  reconcile: to('reconciling'),
  register: to('editing-in-register'),
  transactions: to('finding-transactions'),
  journal: to('transfers-and-journal-entries', 'journal-entries'),
  customers: to('importing-contacts'),
  vendors: to('importing-contacts'),
  invoices: to('invoices'),
  bills: to('bills-and-expenses'),
  expenses: to('bills-and-expenses', 'expenses'),
  accounts: to('chart-of-accounts'),
  'company-file': to('backups'),
  'profit-loss': to('reading-reports', 'profit-loss'),
  'balance-sheet': to('reading-reports', 'balance-sheet'),
  estimates: to('estimates'),
  'estimate-form': to('estimates'),
  'estimate-print': to('estimates'),
  'sales-tax': to('sales-tax'),
  employees: to('employees'),
  employee: to('employees', 'pay-types'),
  paychecks: to('employees', 'payroll-services'),
  'payroll-form': to('employees', 'pay-schedule'),
  'payroll-taxes': to('payroll-taxes'),
  'payroll-summary': to('payroll-reports', 'summary'),
  'payroll-details': to('payroll-reports', 'details'),
  'payroll-tax-liability': to('payroll-reports', 'liability'),
  'payroll-wages': to('payroll-reports', 'wages'),
  'time-report': to('time-tracking', 'report'),
  time: to('time-tracking'),
};

// The transaction form's guide follows the kind of transaction on it.
export const FORM_HELP: Readonly<Record<string, HelpTarget>> = {
  invoice: to('invoices', 'making'),
  bill: to('bills-and-expenses', 'bills'),
  bill_payment: to('bills-and-expenses', 'paying'),
  expense: to('bills-and-expenses', 'expenses'),
  payment: to('receiving-payments'),
  credit_memo: to('credit-memos'),
  refund: to('credit-memos', 'refunding'),
  vendor_credit: to('vendor-credits'),
  vendor_refund: to('vendor-credits', 'left-over'),
  transfer: to('transfers-and-journal-entries', 'transfers'),
};

// Settings follows its open section.
export const SETTINGS_HELP: Readonly<Record<string, HelpTarget>> = {
  people: to('people'),
  tracking: to('tracking'),
  you: to('bank-downloads', 'account'),
  books: to('closing-the-books', 'closing-date'),
  file: to('backups'),
  estimates: to('estimates'),
};

export interface PageHelpContext {
  formKind?: string | null;
  settingsSection?: string | null;
}

const own = <T>(table: Readonly<Record<string, T>>, key: string | null | undefined): T | undefined =>
  key != null && Object.hasOwn(table, key) ? table[key] : undefined;

export function helpTargetFor(page: string, { formKind, settingsSection }: PageHelpContext = {}): HelpTarget {
  if (page === 'form') return own(FORM_HELP, formKind) ?? START;
  if (page === 'settings') return own(SETTINGS_HELP, settingsSection) ?? START;
  return own(PAGE_HELP, page) ?? START;
}

// Every page has "Need help?" but Help itself and the register, whose top
// bar has its own help button.
export function showsNeedHelp(page: string): boolean {
  return page !== 'help' && page !== 'register';
}
