// Every page of the application by its id. There is no router and no
// address: the current page is one of these ids held in memory.

export const PAGE_IDS = [
  // Dashboard, settings and help
  'home',
  'settings',
  'help',
  // Ledger
  'accounts',
  'register',
  'journal',
  'payees',
  'recurring',
  'customers',
  'vendors',
  'form',
  // Reports and budgets
  'profit-loss',
  'balance-sheet',
  'cash-flow',
  'trial-balance',
  'general-ledger',
  'transactions',
  'ar-aging',
  'ap-aging',
  'sales',
  'snapshot',
  'management-report',
  'custom-report',
  'budgets',
  'budget-form',
  'budget-vs-actual',
  'reports',
  // Banking
  'banking',
  'bank-rules',
  'reconcile',
  // Sales and documents
  'customer',
  'vendor',
  'statement',
  'invoices',
  'bills',
  'invoice-print',
  'estimates',
  'estimate-form',
  'estimate-print',
  'po-print',
  'sales-tax',
  'time',
  'time-report',
  'projects',
  // Purchases
  'expenses',
  'purchase-orders',
  'po-form',
  'form-1099',
  // Inventory
  'inventory',
  'stock-on-hand',
  'item-activity',
  'stock-form',
  'products',
  'product-costs',
  // Payroll
  'employees',
  'employee',
  'paychecks',
  'payroll-form',
  'payroll-taxes',
  'payroll-summary',
  'payroll-details',
  'payroll-tax-liability',
  'payroll-wages',
  // Moving in, company files, audit log
  'move-in',
  'company-file',
  'audit',
] as const;

export type PageId = (typeof PAGE_IDS)[number];

const PAGE_ID_SET: ReadonlySet<string> = new Set(PAGE_IDS);

export function isPageId(value: string): value is PageId {
  return PAGE_ID_SET.has(value);
}

export const SETTINGS_SECTIONS = [
  'company',
  'you',
  'books',
  'file',
  'invoices',
  'estimates',
  'payments',
  'people',
  'tracking',
] as const;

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
