// What the sidebar lists, in order, and the New menu's groups.
import { REPORT_TITLES, type PageId } from '../root/pages';

export type IconName =
  | 'home'
  | 'books'
  | 'sales'
  | 'purchases'
  | 'inventory'
  | 'payroll'
  | 'reports'
  | 'shortcuts'
  | 'help';

export interface NavItem {
  page: PageId;
  label: string;
  // Every item is ready; one that is not would show disabled, "Coming soon".
  ready: boolean;
}

export interface NavSection {
  // Groups without a name show their items directly.
  name: string | null;
  icon: IconName;
  // The page a click on the section's rail icon opens.
  home: PageId | null;
  items: NavItem[];
  // Shown only while the company keeps inventory.
  inventoryOnly?: boolean;
}

const item = (page: PageId, label: string): NavItem => ({ page, label, ready: true });

export const NAV_SECTIONS: readonly NavSection[] = [
  { name: null, icon: 'home', home: null, items: [item('home', 'Home')] },
  {
    name: 'Books',
    icon: 'books',
    home: 'banking',
    items: [
      item('accounts', 'Chart of Accounts'),
      item('banking', 'Banking'),
      item('journal', 'Journal'),
      item('recurring', 'Recurring'),
      item('payees', 'Payees'),
    ],
  },
  {
    name: 'Sales',
    icon: 'sales',
    home: 'invoices',
    items: [
      item('customers', 'Customers'),
      item('estimates', 'Estimates'),
      item('invoices', 'Invoices'),
      item('products', 'Products & services'),
      item('projects', 'Projects'),
      item('time', 'Time'),
      item('sales-tax', 'Sales tax'),
    ],
  },
  {
    name: 'Purchases',
    icon: 'purchases',
    home: 'bills',
    items: [
      item('vendors', 'Vendors'),
      item('purchase-orders', 'Purchase orders'),
      item('bills', 'Bills'),
      item('expenses', 'Expenses'),
    ],
  },
  { name: null, icon: 'inventory', home: null, items: [item('inventory', 'Inventory')], inventoryOnly: true },
  {
    name: 'Payroll',
    icon: 'payroll',
    home: 'paychecks',
    items: [item('employees', 'Employees'), item('paychecks', 'Paychecks'), item('payroll-taxes', 'Payroll taxes')],
  },
  {
    name: 'Reports',
    icon: 'reports',
    home: 'reports',
    items: [
      item('profit-loss', 'Profit & Loss'),
      item('balance-sheet', 'Balance Sheet'),
      item('sales', 'Sales'),
      item('ar-aging', 'A/R Aging'),
      item('reports', 'All reports…'),
    ],
  },
];

// The sections as shown: the Shortcuts section first when pages are pinned,
// the estimates item under the company's own name for estimates, and
// Inventory only while it is switched on.
export function visibleSections(options: {
  inventoryOn: boolean;
  estimatesPlural: string;
  pinned: { page: PageId; label: string }[];
}): NavSection[] {
  const sections: NavSection[] = [];
  if (options.pinned.length > 0) {
    sections.push({
      name: 'Shortcuts',
      icon: 'shortcuts',
      home: null,
      items: options.pinned.map((pin) => item(pin.page, pin.label)),
    });
  }
  for (const section of NAV_SECTIONS) {
    if (section.inventoryOnly && !options.inventoryOn) continue;
    sections.push({
      ...section,
      items: section.items.map((i) => (i.page === 'estimates' ? { ...i, label: options.estimatesPlural } : i)),
    });
  }
  return sections;
}

// The label of a page: its sidebar label, else its report title, else
// "report" for saved reports.
export function pageLabel(page: string): string | null {
  for (const section of NAV_SECTIONS) {
    const found = section.items.find((i) => i.page === page);
    if (found) return found.label;
  }
  if (REPORT_TITLES[page]) return REPORT_TITLES[page];
  if (page === 'custom-report' || page === 'management-report') return 'report';
  return null;
}

export type NewAction =
  | 'estimate'
  | 'invoice'
  | 'receive-payment'
  | 'deposit'
  | 'credit_memo'
  | 'refund'
  | 'purchase-order'
  | 'bill'
  | 'pay-bills'
  | 'expense'
  | 'vendor_credit'
  | 'vendor_refund'
  | 'transfer'
  | 'card_credit'
  | 'journal-entry';

export interface NewMenuGroup {
  name: string;
  items: { action: NewAction; label: string }[];
}

// The estimate item's label is the company's own name for estimates.
export function newMenuGroups(estimateName: string): NewMenuGroup[] {
  return [
    {
      name: 'Customers',
      items: [
        { action: 'estimate', label: estimateName },
        { action: 'invoice', label: 'Invoice' },
        { action: 'receive-payment', label: 'Receive payment' },
        { action: 'deposit', label: 'Deposit' },
        { action: 'credit_memo', label: 'Credit memo' },
        { action: 'refund', label: 'Refund to customer' },
      ],
    },
    {
      name: 'Vendors',
      items: [
        { action: 'purchase-order', label: 'Purchase order' },
        { action: 'bill', label: 'Bill' },
        { action: 'pay-bills', label: 'Pay bills' },
        { action: 'expense', label: 'Expense' },
        { action: 'vendor_credit', label: 'Vendor credit' },
        { action: 'vendor_refund', label: 'Refund from vendor' },
      ],
    },
    {
      name: 'Other',
      items: [
        { action: 'transfer', label: 'Transfer' },
        { action: 'card_credit', label: 'Credit card credit' },
        { action: 'journal-entry', label: 'Journal entry' },
      ],
    },
  ];
}
