// What the go-to search can do besides finding people and transactions:
// start a new transaction (optionally for a named contact) or open a page.
// The order breaks ties in the ranking.
import type { PageId } from '../root/pages';
import type { NewAction } from './navSections';

export type ContactKind = 'customer' | 'vendor' | 'payee';

export type GoToTarget =
  | { type: 'new'; action: NewAction; contactKind: ContactKind | null }
  | { type: 'page'; page: string };

export interface GoToCommand {
  id: string;
  label: string;
  group: 'New' | 'Report' | 'Page' | 'Settings';
  aliases: string[];
  target: GoToTarget;
}

const newCommand = (action: NewAction, label: string, contactKind: ContactKind | null, aliases: string[]): GoToCommand => ({
  id: `new:${action}`,
  label,
  group: 'New',
  aliases,
  target: { type: 'new', action, contactKind },
});

const pageCommand = (
  page: PageId | `settings-${string}`,
  label: string,
  group: 'Report' | 'Page' | 'Settings',
  aliases: string[] = [],
): GoToCommand => ({ id: `page:${page}`, label, group, aliases, target: { type: 'page', page } });

export const GOTO_COMMANDS: readonly GoToCommand[] = [
  newCommand('estimate', 'Estimate or quote', 'customer', ['estimate', 'quote', 'est', 'proposal', 'bid']),
  newCommand('invoice', 'Invoice', 'customer', ['invoice', 'inv']),
  newCommand('receive-payment', 'Receive payment', 'customer', ['receive payment', 'receive', 'payment', 'rcv', 'rec']),
  newCommand('deposit', 'Deposit', 'payee', ['deposit', 'dep']),
  newCommand('bill', 'Bill', 'vendor', ['bill']),
  newCommand('pay-bills', 'Pay bills', 'vendor', ['pay bills', 'pay bill', 'paybills']),
  newCommand('expense', 'Expense', 'payee', ['expense', 'exp', 'spend', 'check']),
  newCommand('credit_memo', 'Credit memo', 'customer', ['credit memo', 'credit', 'cm']),
  newCommand('refund', 'Refund to customer', 'customer', ['refund', 'customer refund']),
  newCommand('vendor_credit', 'Vendor credit', 'vendor', ['vendor credit']),
  newCommand('vendor_refund', 'Refund from vendor', 'vendor', ['vendor refund']),
  newCommand('card_credit', 'Credit card credit', 'payee', ['credit card credit', 'card credit', 'cash back', 'rewards']),
  newCommand('transfer', 'Transfer', null, ['transfer', 'xfer']),
  newCommand('journal-entry', 'Journal entry', null, ['journal entry', 'je']),
  pageCommand('profit-loss', 'Profit & Loss', 'Report', ['p&l', 'pl', 'pnl', 'income statement']),
  pageCommand('balance-sheet', 'Balance Sheet', 'Report', ['bs']),
  pageCommand('trial-balance', 'Trial Balance', 'Report', ['tb']),
  pageCommand('cash-flow', 'Statement of Cash Flows', 'Report', ['cash flows', 'cash flow', 'scf']),
  pageCommand('ar-aging', 'A/R Aging', 'Report', ['ar', 'receivables', 'accounts receivable', 'aging']),
  pageCommand('ap-aging', 'A/P Aging', 'Report', ['ap', 'payables', 'accounts payable', 'aging']),
  pageCommand('form-1099', '1099 vendors', 'Report', ['1099', '1099-nec', 'contractors']),
  pageCommand('sales', 'Sales by product or customer', 'Report', ['sales', 'sales report', 'sales by product', 'sales by customer']),
  pageCommand('payroll-summary', 'Payroll summary', 'Report', ['payroll report', 'payroll register', 'wages report']),
  pageCommand('payroll-details', 'Payroll details', 'Report', ['paycheck detail', 'pay stubs', 'paystubs']),
  pageCommand('payroll-tax-liability', 'Payroll tax liability', 'Report', ['payroll liabilities report', 'taxes owed']),
  pageCommand('payroll-wages', 'Wages for W-2s and 941s', 'Report', ['w-2', 'w2', 'w-3', '941', 'year-end wages']),
  pageCommand('audit', 'Audit log', 'Report', ['history', 'changes']),
  pageCommand('sales-tax', 'Sales tax', 'Report', ['tax']),
  pageCommand('estimates', 'Estimates and quotes', 'Page', ['estimates', 'quotes', 'proposals', 'bids']),
  pageCommand('home', 'Home', 'Page', ['dashboard']),
  pageCommand('reports', 'All reports', 'Page', ['reports']),
  pageCommand('accounts', 'Chart of Accounts', 'Page', ['coa', 'accounts']),
  pageCommand('banking', 'Banking', 'Page', ['bank', 'import', 'feeds']),
  pageCommand('bank-rules', 'Bank rules', 'Page', ['rules']),
  pageCommand('recurring', 'Recurring transactions', 'Page', ['recurring', 'repeat', 'subscriptions', 'memorized']),
  pageCommand('journal', 'Journal', 'Page', ['entries']),
  pageCommand('general-ledger', 'General Ledger', 'Report', ['gl', 'general ledger', 'ledger']),
  pageCommand('transactions', 'Transactions report', 'Report', ['transactions', 'by payee', 'by vendor', 'transaction detail']),
  pageCommand('customers', 'Customers', 'Page'),
  pageCommand('invoices', 'Invoices', 'Page'),
  pageCommand('products', 'Products & services', 'Page', ['items', 'services', 'price list']),
  pageCommand('inventory', 'Inventory', 'Page', ['stock', 'builds', 'counts', 'inventory count']),
  pageCommand('stock-on-hand', 'Stock on hand', 'Report', ['inventory valuation', 'stock report', 'stock history']),
  pageCommand('item-activity', 'Item activity', 'Report', ['stock moves', 'item history']),
  pageCommand('product-costs', 'Product cost history', 'Report', ['cost history', 'estimated costs']),
  pageCommand('vendors', 'Vendors', 'Page'),
  pageCommand('bills', 'Bills', 'Page', ['print checks', 'print check', 'check printing', 'ach file']),
  pageCommand('expenses', 'Expenses', 'Page', ['checks', 'card charges', 'spending']),
  pageCommand('payees', 'Payees', 'Page'),
  pageCommand('time-report', 'Time report', 'Report', ['hours report', 'unbilled time', 'hours by customer', 'hours by project', 'time by job']),
  pageCommand('time', 'Time', 'Page', ['time tracking', 'timesheet', 'hours', 'billable hours', 'time entry']),
  pageCommand('paychecks', 'Paychecks', 'Page', ['payroll', 'pay run', 'paycheck', 'wages', 'record payroll']),
  pageCommand('payroll-taxes', 'Payroll taxes', 'Page', ['941', 'payroll liabilities', 'withholding', 'eftps', 'tax payment']),
  pageCommand('company-file', 'Company file', 'Settings', ['backup', 'backups', 'restore']),
  pageCommand('move-in', 'Moving from another app', 'Settings', ['quickbooks', 'xero', 'import', 'switch', 'migrate', 'convert']),
  pageCommand('settings-company', 'Company settings', 'Settings', ['settings', 'company', 'address', 'phone', 'email']),
  pageCommand('settings-invoices', 'Invoice & statement settings', 'Settings', ['logo', 'footer', 'signature', 'late fee', 'terms']),
  pageCommand('settings-estimates', 'Estimate settings', 'Settings', ['quote settings', 'estimate name', 'expire']),
  pageCommand('settings-books', 'Books settings', 'Settings', ['fiscal year', 'closing date', 'close the books', 'protection', 'password']),
  pageCommand('settings-you', 'Your settings', 'Settings', ['preferences', 'theme', 'dark mode', 'cash basis', 'accrual']),
  pageCommand('settings-file', 'Company file settings', 'Settings', ['backup', 'company file']),
];

// The go-to label of a page, which is also its label when pinned.
export function goToLabel(page: string): string | null {
  if (page.startsWith('settings-')) return null;
  const command = GOTO_COMMANDS.find((c) => c.target.type === 'page' && c.target.page === page);
  return command ? command.label : null;
}
