// Export guides: how to get the file an importer needs out of the
// application the user comes from, as numbered steps per kind of file (a
// topic) and source application. Static data; the first source of a topic
// is its default.

export interface ExportSource {
  id: string;
  label: string;
  steps: string[];
  note?: string;
  // No real report from this source has been tried yet.
  untested?: boolean;
}

const SHEET_LABEL = 'a spreadsheet';
const QBO = 'QuickBooks Online';
const QBD = 'QuickBooks Desktop';
const XERO = 'Xero';
const QBD_EXCEL = 'Click Excel, then Create New Worksheet, and save it as a .csv or Excel file.';

const BANK: readonly ExportSource[] = [
  {
    id: 'bank',
    label: 'Your bank',
    steps: [
      "Sign in to your bank's website and open the account or card.",
      'Find Download or Export transactions and pick the dates from your opening-balance date to today.',
      'Choose Quicken (QFX) or OFX if offered, then QuickBooks (QBO), otherwise CSV, and download the file.',
      'Choose that file here.',
    ],
    note: "QFX, OFX and QBO files carry the bank's balance and its own id for each transaction, which keeps the same transaction from coming in twice.",
  },
  {
    id: 'qbo',
    label: QBO,
    steps: [
      'Go to Reports and open Transaction Detail by Account.',
      'Set the dates, and filter the report to the one bank or card account.',
      'Click Customize, then Rows/Columns, and add the Split column so each line keeps its category.',
      'Click the export icon, choose Export to Excel, then choose that file here.',
    ],
  },
  {
    id: 'qbd',
    label: QBD,
    steps: [
      'Open the Chart of Accounts and double-click the bank or card account to open its register.',
      'Click QuickReport, then Customize Report, and set the dates.',
      QBD_EXCEL,
      'Choose that file here.',
    ],
  },
  {
    id: 'xero',
    label: XERO,
    steps: [
      'Go to Accounting, then Reports, and open Account Transactions.',
      'Choose the bank or card account and the dates, then Update.',
      'Click Export and choose Excel, then choose that file here.',
    ],
  },
  {
    id: 'wave',
    label: 'Wave',
    steps: [
      'Go to Reports and open Account Transactions (General Ledger).',
      'Choose the bank or card account and the dates.',
      'Click Export and choose CSV, then choose that file here.',
    ],
  },
];

const PAYROLL_REPORT_NOTE = 'One row per paycheck, not totals per employee; Excel or CSV, not PDF.';

function payrollService(id: string, label: string, report: string, note?: string): ExportSource {
  return {
    id,
    label,
    steps: [
      `Open ${report}.`,
      'Pick the dates you need, from your start date to today.',
      'Show one row per paycheck (not totals per employee), with gross pay, taxes, deductions and net pay.',
      'Export it to Excel or CSV (not PDF), then choose that file here.',
    ],
    note,
    untested: true,
  };
}

const PAYROLL: readonly ExportSource[] = [
  {
    id: 'qbo',
    label: 'QuickBooks Payroll',
    steps: [
      'Go to Reports and open Payroll Details (under Payroll).',
      'Set the dates from your start date to today.',
      'Click the export icon and choose Export to Excel; keep one row per paycheck.',
      'Choose that file here.',
    ],
    note: PAYROLL_REPORT_NOTE,
  },
  payrollService('gusto', 'Gusto', 'Reports in Gusto, then the Payroll Journal report', "Gusto's CSV lists every paycheck with its taxes; keep the heading row."),
  payrollService('adp', 'ADP', "Reports, then the Payroll Register (or Payroll Details) report", "ADP's layouts change between plans; check each column in the preview."),
  payrollService('paychex', 'Paychex Flex', 'Reports, then the Payroll Journal report', "Paychex Flex's CSV can drop the heading row: export to Excel if the preview shows no headings."),
  payrollService('onpay', 'OnPay', 'Reports, then the Payroll Register report'),
  payrollService('patriot', 'Patriot', 'Reports, then the Payroll Details report'),
  payrollService('square', 'Square Payroll', 'Reports in Square Payroll, then the Payroll Journal report'),
  payrollService('other', 'another payroll service', 'the payroll details, journal or register report of your service'),
];

const ACCOUNTS: readonly ExportSource[] = [
  {
    id: 'qbo',
    label: QBO,
    steps: [
      'Go to Reports and open Account List.',
      'Click the export icon and choose Export to Excel.',
      'Choose that file here.',
    ],
  },
  {
    id: 'qbd',
    label: QBD,
    steps: [
      'Choose Reports, then List, then Account Listing.',
      QBD_EXCEL,
      'Choose that file here.',
    ],
  },
  {
    id: 'xero',
    label: XERO,
    steps: [
      'Go to Accounting, then Chart of accounts.',
      'Click Export and save the CSV file.',
      'Choose that file here.',
    ],
  },
  {
    id: 'sheet',
    label: SHEET_LABEL,
    steps: [
      'Put one account on each row, with a heading row above them.',
      'Head the columns Account and Type (Detail type, Number and Description are picked up too).',
      'Save it as CSV or Excel, then choose it here.',
    ],
  },
];

const TRIAL: readonly ExportSource[] = [
  {
    id: 'qbo',
    label: QBO,
    steps: [
      'Go to Reports and open Trial Balance.',
      'Set the report period to end on the day before your start date, on the basis you file taxes on.',
      'Click the export icon and choose Export to Excel, then choose that file here.',
    ],
  },
  {
    id: 'qbd',
    label: QBD,
    steps: [
      'Choose Reports, then Accountant & Taxes, then Trial Balance.',
      'Set the dates to end on the day before your start date.',
      QBD_EXCEL,
      'Choose that file here.',
    ],
  },
  {
    id: 'xero',
    label: XERO,
    steps: [
      'Go to Accounting, then Reports, and open Trial Balance.',
      'Set the date to the day before your start date and click Update.',
      'Click Export and choose Excel, then choose that file here.',
    ],
  },
  {
    id: 'other',
    label: 'an accountant or other app',
    steps: [
      'Ask for a Trial Balance as of the day before your start date.',
      'It needs a column of account names and either a Debit and a Credit column, or one Balance column with credits negative, in brackets or marked Cr.',
      'Save it as CSV or Excel, then choose it here.',
    ],
  },
];

const MONTHS: readonly ExportSource[] = [
  {
    id: 'qbo',
    label: QBO,
    steps: [
      'Go to Reports and open Profit and Loss.',
      'Set the dates from the first day of the year to the day before your start date, and Display columns by Months.',
      'Use the same accounting method (cash or accrual) as your Trial Balance, then Run report.',
      'Click the export icon and choose Export to Excel, then choose that file here.',
    ],
  },
  {
    id: 'qbd',
    label: QBD,
    steps: [
      'Choose Reports, then Company & Financial, then Profit & Loss Standard.',
      'Set the dates from the first day of the year to the day before your start date, and Columns to Month.',
      'Under Customize Report, pick the same basis (cash or accrual) as your Trial Balance.',
      QBD_EXCEL,
    ],
  },
  {
    id: 'xero',
    label: XERO,
    steps: [
      'Go to Accounting, then Reports, and open Profit and Loss.',
      'Set the dates from the first day of the year to the day before your start date, and compare by month.',
      'Use the same basis as your Trial Balance, click Update, then Export to Excel.',
      'Choose that file here.',
    ],
  },
  {
    id: 'other',
    label: 'an accountant or other app',
    steps: [
      'Ask for a Profit and Loss by month, from the first day of the year to the day before your start date.',
      'It needs the account in the first column and one column per month, headed like Jan 2027.',
      'It should be on the same basis as the Trial Balance. Save it as CSV or Excel, then choose it here.',
    ],
  },
];

const AGING: readonly ExportSource[] = [
  {
    id: 'qbo',
    label: QBO,
    steps: [
      'Go to Reports and open A/R Aging Detail for invoices, or A/P Aging Detail for bills.',
      'Set the date to the day before your start date: the same date as your Trial Balance.',
      'Click the export icon and choose Export to Excel, then choose that file here.',
    ],
  },
  {
    id: 'qbd',
    label: QBD,
    steps: [
      'Choose Reports, then Customers & Receivables, then A/R Aging Detail (or Vendors & Payables, then A/P Aging Detail).',
      'Set the date to the day before your start date: the same date as your Trial Balance.',
      QBD_EXCEL,
      'Choose that file here.',
    ],
  },
  {
    id: 'xero',
    label: XERO,
    steps: [
      'Go to Accounting, then Reports, and open Aged Receivables Detail (or Aged Payables Detail).',
      'Set the date to the day before your start date: the same date as your Trial Balance.',
      'Click Export and choose Excel, then choose that file here.',
    ],
  },
  {
    id: 'other',
    label: 'another app',
    steps: [
      'Make a list of the invoices (or bills) still unpaid on the day before your start date, one row each.',
      'Head the columns Date, Num, Customer (or Vendor), Due Date and Open Balance, the amount still owed.',
      'Save it as CSV or Excel, then choose it here.',
    ],
  },
];

// The invoices-and-bills import reads one row per line of each document,
// found by these headings.
const INVOICE_HEADINGS = 'Invoice, Customer, Date, Due Date (or Terms), Item, Description, Quantity, Rate, Amount, Taxable, Tax and Total';
const BILL_HEADINGS = 'Bill, Vendor, Date, Due Date (or Terms), Category, Description, Amount and Total';
const DOCUMENTS_NOTE = 'Each line of one invoice or bill repeats its number, name, date and Total; invoices and bills go in as two files.';

const DOCUMENTS: readonly ExportSource[] = [
  {
    id: 'sheet',
    label: SHEET_LABEL,
    steps: [
      'List the invoices (or the bills) dated from your start date on, one row for each of their lines.',
      `For invoices, head the columns ${INVOICE_HEADINGS}.`,
      `For bills, head the columns ${BILL_HEADINGS}.`,
      'Save it as CSV or Excel, then choose it here.',
    ],
    note: DOCUMENTS_NOTE,
  },
  {
    id: 'other',
    label: 'another app',
    steps: [
      'Export the invoices (or the bills) dated from your start date on with a row for each of their lines, as CSV or Excel.',
      `Open it in a spreadsheet and rename the headings: for invoices ${INVOICE_HEADINGS}.`,
      `For bills, ${BILL_HEADINGS}.`,
      'Save it, then choose it here.',
    ],
    note: DOCUMENTS_NOTE,
  },
];

const JOURNAL: readonly ExportSource[] = [
  {
    id: 'qbo',
    label: QBO,
    steps: [
      'Go to Reports and open Journal.',
      'Set the dates from your start date to today.',
      'Click the export icon and choose Export to Excel, then choose that file here.',
    ],
  },
  {
    id: 'qbd',
    label: QBD,
    steps: [
      'Choose Reports, then Accountant & Taxes, then Journal.',
      'Set the dates from your start date to today.',
      QBD_EXCEL,
      'Choose that file here.',
    ],
  },
];

const EMPLOYEES: readonly ExportSource[] = [
  {
    id: 'qbo',
    label: QBO,
    steps: [
      'Go to Reports and open Employee Details (under Payroll or Employees).',
      'Click the export icon and choose Export to Excel.',
      'Choose that file here.',
    ],
  },
  {
    id: 'qbd',
    label: QBD,
    steps: [
      'Choose Reports, then List, then Employee Contact List.',
      QBD_EXCEL,
      'Choose that file here.',
    ],
  },
  {
    id: 'sheet',
    label: SHEET_LABEL,
    steps: [
      'Put one employee on each row, with a heading row above them.',
      'Use the headings Name (or First name and Last name), Email, Phone, Address, Hire date and Pay rate.',
      'Save it as CSV or Excel, then choose it here.',
    ],
  },
];

// The customer and vendor guides are one list in the role's words.
function contactGuides(role: 'customer' | 'vendor'): readonly ExportSource[] {
  const word = role === 'customer' ? 'Customer' : 'Vendor';
  const xeroGroup = role === 'customer' ? 'Customers' : 'Suppliers';
  const qboList = role === 'customer' ? 'Sales, then Customers' : 'Expenses, then Vendors';
  const qbdMenu = role === 'customer' ? 'Customers & Receivables' : 'Vendors & Payables';
  return [
    {
      id: 'qbo',
      label: QBO,
      steps: [
        `Go to Reports and open ${word} Contact List (or open ${qboList} and use the export icon above the list).`,
        'Click the export icon and choose Export to Excel.',
        'Choose that file here.',
      ],
    },
    {
      id: 'qbd',
      label: QBD,
      steps: [
        `Choose Reports, then ${qbdMenu}, then ${word} Contact List.`,
        QBD_EXCEL,
        'Choose that file here.',
      ],
    },
    {
      id: 'xero',
      label: XERO,
      steps: [
        `Go to Contacts and open ${xeroGroup}.`,
        'Click Export and save the CSV file.',
        'Choose that file here.',
      ],
    },
    {
      id: 'sheet',
      label: SHEET_LABEL,
      steps: [
        `Put one ${role} on each row, with a heading row above them.`,
        'Use the headings Name, Email, Phone, Address, City, State and ZIP (only Name is needed).',
        'Save it as CSV or Excel, then choose it here.',
      ],
    },
  ];
}

export const EXPORT_TOPICS: Readonly<Record<string, readonly ExportSource[]>> = {
  bank: BANK,
  payroll: PAYROLL,
  accounts: ACCOUNTS,
  trial: TRIAL,
  months: MONTHS,
  aging: AGING,
  journal: JOURNAL,
  documents: DOCUMENTS,
  employee: EMPLOYEES,
  customer: contactGuides('customer'),
  vendor: contactGuides('vendor'),
  budget: [
    {
      id: 'qbo',
      label: 'QuickBooks Online',
      steps: [
        'Go to Reports and open Budget Overview.',
        'Choose the budget and show it by month, so each month has its own column.',
        'Click the export icon and choose Export to Excel, then choose that file here.',
      ],
      untested: true,
    },
    {
      id: 'qbd',
      label: 'QuickBooks Desktop',
      steps: [
        'Choose Reports, then Budgets & Forecasts, then Budget Overview.',
        'Pick the budget and the Account by Month layout.',
        'Click Excel, then Create New Worksheet, and save it as a .csv or Excel file; choose that file here.',
      ],
      untested: true,
    },
    {
      id: 'xero',
      label: 'Xero',
      steps: [
        'Go to Reporting and open Budget Summary.',
        'Choose the budget and set it to show 12 months.',
        'Export it to Excel, then choose that file here.',
      ],
      untested: true,
    },
    {
      id: 'sheet',
      label: SHEET_LABEL,
      steps: [
        'Put each account on its own row, with the account in the first column.',
        'Head the columns for the months like Jan 2027, Feb 2027, and so on, one column per month.',
        'Save it as CSV or Excel, then choose it here.',
      ],
    },
  ],
  products: [
    {
      id: 'qbo',
      label: 'QuickBooks Online',
      steps: [
        'Go to Sales, then Products and services.',
        'Click the export icon above the list (the arrow on a page) and choose Export to Excel.',
        'Save the file, then choose it here.',
      ],
    },
    {
      id: 'qbd',
      label: 'QuickBooks Desktop',
      steps: [
        'Choose Reports, then List, then Item Listing.',
        'Click Excel, then Create New Worksheet, and export it as a .csv or Excel file.',
        'Save the file, then choose it here.',
      ],
    },
    {
      id: 'xero',
      label: 'Xero',
      steps: [
        'Go to Business (or Sales), then Products and services.',
        'Choose Import or Export, then Export, and save the CSV file.',
        'Choose that file here.',
      ],
    },
    {
      id: 'sheet',
      label: SHEET_LABEL,
      steps: [
        'Put one product or service on each row, with a heading row above them.',
        'Use the headings Name, Description, Price, Income account and Taxable (only Name is needed).',
        'Save it as CSV or Excel, then choose it here.',
      ],
    },
  ],
};

// The sources of a topic; any other topic id is a contact list, in a
// vendor's words.
export function exportSources(topic: string): readonly ExportSource[] {
  return EXPORT_TOPICS[topic] ?? EXPORT_TOPICS.vendor;
}

// The source a guide starts at: `initial` when the topic has it, else the first.
export function startingSource(topic: string, initial?: string | null): ExportSource | null {
  const sources = exportSources(topic);
  return sources.find((s) => s.id === initial) ?? sources[0] ?? null;
}

export function untestedNote(source: ExportSource): string | null {
  return source.untested
    ? `We haven't tried a real report from ${source.label} yet. It should work, but check how each column is read and the totals in the preview before importing.`
    : null;
}

export const MENUS_MOVE_NOTE = 'Menus move from time to time; look for Export or Download.';
