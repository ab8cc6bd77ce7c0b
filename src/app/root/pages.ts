// Every page of the application by its id. There is no router and no
// address: the current page is one of these ids held in memory.

// Every page by the area whose module draws it (each area's module is loaded
// the first time one of its pages opens; see pageRegistry.tsx). This table is
// the one list of pages: the ids and the registry are both read from it.
export const PAGES_BY_AREA = {
  home: ['home'],
  settings: ['settings'],
  company: ['company-file', 'audit', 'move-in'],
  ledger: ['customer', 'vendor', 'payees', 'customers', 'vendors', 'accounts', 'register', 'journal', 'recurring', 'form'],
  reports: [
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
  ],
  inventory: ['inventory', 'stock-on-hand', 'item-activity', 'stock-form', 'products', 'product-costs'],
  sales: [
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
  ],
  purchases: ['expenses', 'purchase-orders', 'po-form', 'po-print', 'form-1099'],
  banking: ['banking', 'bank-rules', 'reconcile'],
  payroll: [
    'employees',
    'employee',
    'paychecks',
    'payroll-form',
    'payroll-taxes',
    'payroll-summary',
    'payroll-details',
    'payroll-tax-liability',
    'payroll-wages',
  ],
  help: ['help'],
  // Pages no area draws yet: the frame shows their name over one line.
  none: [],
} as const;

export type AreaName = Exclude<keyof typeof PAGES_BY_AREA, 'none'>;

export const PAGE_IDS = Object.values(PAGES_BY_AREA).flat();

export type PageId = (typeof PAGES_BY_AREA)[keyof typeof PAGES_BY_AREA][number];

const PAGE_ID_SET: ReadonlySet<string> = new Set(PAGE_IDS);

export function isPageId(value: string): value is PageId {
  return PAGE_ID_SET.has(value);
}

// Reports that stay mounted while the user drills into a register or a
// transaction, so they come back with their settings and scroll.
export const KEPT_ALIVE_PAGES: ReadonlySet<PageId> = new Set<PageId>([
  'payroll-summary',
  'payroll-details',
  'budget-vs-actual',
  'trial-balance',
  'profit-loss',
  'transactions',
  'management-report',
  'custom-report',
  'cash-flow',
  'balance-sheet',
]);

// The reports catalogue's titles, used for back labels and to tell which
// pages are reports.
export const REPORT_TITLES: Readonly<Record<string, string>> = {
  snapshot: 'Monthly snapshot',
  'profit-loss': 'Profit & Loss',
  'balance-sheet': 'Balance Sheet',
  'cash-flow': 'Statement of Cash Flows',
  'trial-balance': 'Trial Balance',
  'general-ledger': 'General Ledger',
  sales: 'Sales by product or customer',
  'product-costs': 'Product cost history',
  'ar-aging': 'A/R Aging',
  'sales-tax': 'Sales tax',
  'time-report': 'Time',
  'stock-on-hand': 'Stock on hand',
  'item-activity': 'Item activity',
  'budget-vs-actual': 'Budget vs. Actual',
  budgets: 'Budgets',
  'ap-aging': 'A/P Aging',
  'form-1099': '1099 vendors',
  'payroll-summary': 'Payroll summary',
  'payroll-details': 'Payroll details',
  'payroll-tax-liability': 'Payroll tax liability',
  'payroll-wages': 'Wages for W-2s and 941s',
  transactions: 'Transactions',
  journal: 'Journal',
  audit: 'Audit log',
};
