// The "Payroll" and "Contacts" guides.
import type { HelpGuide } from '../types';

const employees: HelpGuide = {
  id: 'employees',
  title: 'Employees and payroll details',
  summary: 'Adding employees with their pay and withholding, and recording paychecks in your books.',
  tldr: `
1. **New employee** on the Employees page: name, pay, tax withholding from their W-4 ([read more](help:employees#adding)).
2. Set your pay schedule, then **Record payroll** on **Paychecks**, or **Import payroll…** from your payroll service ([read more](help:employees#payroll-services)).
3. Pay the payroll taxes when due ([read more](help:payroll-taxes)).`,
  sections: [
    {
      id: 'adding',
      title: 'Adding an employee',
      text: `
The employee form has sections for **Name and contact**, **Employment**, **Pay**, **Tax withholding (from their W-4)**, **Direct deposit**, **Emergency contact** and **Notes**. Enter the name as on their Social Security card, for W-2s. **Work state** is the two-letter state they work in.

The Employees page points out **Missing details for payroll and W-2s**, such as a Social Security number or an address. **Import employees…** brings a list in from a spreadsheet ([read more](help:importing-contacts#how)).

An employee who leaves keeps their history: fill in **Last day (if they've left)** instead of deleting them.`,
    },
    {
      id: 'pay-types',
      title: 'Pay types',
      text: `
Under **Pay**, each line is one way the employee is paid. The first is their main pay:

- **Hourly**: a rate per hour. Hours entered for them on the Time page fill in on their paychecks ([read more](help:time-tracking#payroll)).
- **Salary**: an amount per year, spread over the paychecks of the year.

**+ Overtime** (per hour), **+ Bonus**, **+ Reimbursement** and **+ Other** add more. An amount given for those goes on every paycheck; leave it blank to fill in when paid, like a bonus. Rename any, like "Fuel reimbursement".

**Pay schedule** is **Same as the company** unless they are paid on another one ([read more](help:employees#pay-schedule)).`,
    },
    {
      id: 'payroll-services',
      title: 'Using a payroll service',
      text: `
Wendrosil records payroll in your books; it doesn't pay employees or file payroll taxes for you. If a payroll service does that, use **Import payroll…** on the **Paychecks** page with the service's payroll report: each paycheck becomes a transaction with wages, taxes and deductions in the right accounts. Taxes the service already collected are recorded as paid, so no bank line is expected for them.

If you pay people yourself, use **Record payroll** for each payday ([read more](help:employees#pay-schedule)).`,
    },
    {
      id: 'pay-schedule',
      title: 'Pay schedules and recording payroll',
      text: `
**Pay schedule…** on the Paychecks page sets **How often** you pay (weekly, every other week, twice a month or monthly), the **Next payday**, and the **Days from the end of the pay period to payday** (0 if the period ends on payday).

**Record payroll** then lists every active employee on the schedule for the next pay period with their hours and pay. Check each paycheck and save. Each records the gross pay, the taxes and deductions withheld, the employer's taxes and the net pay from the bank account. **Print checks…** prints paper paychecks ([read more](help:printing-checks#printing)).`,
    },
    {
      id: 'deductions-before-fica',
      title: 'Deductions before Social Security and Medicare',
      text: `
Some deductions, like health insurance or a flexible spending account through a cafeteria plan, are taken before Social Security and Medicare are worked out, so those taxes are lower. On the paycheck, tick **Before Social Security and Medicare** beside such a deduction; other deductions come off after taxes. Ask your plan provider if you're unsure which kind a deduction is.`,
    },
    {
      id: 'direct-deposit',
      title: 'Direct deposit and split deposits',
      text: `
Under **Direct deposit**, enter the routing number (9 digits), account number and type from the employee's signed direct deposit form. Leave it blank for paper checks.

**+ Split into a second account** splits each paycheck: **Amount to the first account each paycheck** goes to the **First account**, and the **Second account** gets the rest. **Remove** drops the second account again. Direct deposits can be paid in an ACH file ([read more](help:pay-by-ach#how-it-works)).`,
    },
    {
      id: 'status',
      title: 'Active and inactive',
      text: `
Only active employees are offered in a payroll. Untick **Active** for someone who no longer works for you; their paychecks and reports stay.`,
    },
  ],
};

const payrollTaxes: HelpGuide = {
  id: 'payroll-taxes',
  title: 'Paying payroll taxes',
  summary: 'What you owe in payroll taxes, and how to record paying it.',
  tldr: `
1. **Payroll taxes** shows **What's owed** for each tax ([read more](help:payroll-taxes#owed)).
2. Pay on the agency's site, then **Record payment** here ([read more](help:payroll-taxes#paying)).`,
  sections: [
    {
      id: 'owed',
      title: 'What you owe',
      text: `
Each paycheck adds to what you owe: the income tax and the employee's share of Social Security and Medicare you withheld, plus the employer's share and unemployment taxes. **What's owed** on the **Payroll taxes** page lists each payroll liability account with what is owed and the oldest unpaid date.

Nothing there? "Nothing owed. Taxes appear here when you record or import payroll."`,
    },
    {
      id: 'paying',
      title: 'Recording a payment',
      text: `
Pay through the agency (for federal taxes, usually EFTPS). Then **Record payment** opens **Record payroll tax payment**: the payroll liability account, the amount, the date paid, the account it was **Paid from**, who it was paid to and the confirmation or check number. It lowers what is owed, and the bank line matches the payment in Banking.

Tax payments can also be added from Banking: choose the payroll liability account as the line's category. The **Payments** list shows them all.`,
    },
    {
      id: 'which-taxes',
      title: 'Which taxes',
      text: `
| Tax | Who pays |
|---|---|
| Federal income tax | withheld from the employee |
| Social Security and Medicare | half withheld, half the employer's |
| Federal unemployment (FUTA) | the employer |
| State income tax and unemployment | depends on the state |

The IRS sets how often you deposit (monthly or semiweekly) from the size of your payroll.`,
    },
    {
      id: 'reminder',
      title: 'Reminders',
      text: `
Home's **Needs attention** card lists payroll taxes still owed from a payroll more than 45 days ago, with a link to **Payroll taxes**, so a deposit isn't missed.`,
    },
  ],
};

const payrollReports: HelpGuide = {
  id: 'payroll-reports',
  title: 'Payroll reports',
  summary: 'The payroll reports and what each is for.',
  tldr: `
- **Payroll summary**: totals per employee ([read more](help:payroll-reports#summary)).
- **Wages for W-2s and 941s**: the figures for your forms ([read more](help:payroll-reports#wages)).`,
  sections: [
    {
      id: 'summary',
      title: 'Payroll summary',
      text: `
Gross pay, taxes withheld, deductions, employer taxes and net pay for a period, one column per employee and a total.`,
    },
    {
      id: 'details',
      title: 'Payroll details',
      text: `
Every paycheck of the period with its lines, for checking a single paycheck or answering an employee's question.`,
    },
    {
      id: 'liability',
      title: 'Payroll tax liability',
      text: `
For each tax: what was owed in the period, what you paid, and what is still owed. It should agree with the **Payroll taxes** page ([read more](help:payroll-taxes#owed)).`,
    },
    {
      id: 'wages',
      title: 'Wages for W-2s and 941s',
      text: `
Per employee, the wages and taxes for the year or the quarter in the boxes of the W-2 and the lines of Form 941. Copy them into the forms or your filing service.`,
    },
    {
      id: 'form-941',
      title: 'Form 941',
      text: `
For a quarter, the panel **Form 941** lists the lines of the quarterly return: employees paid, wages, federal income tax withheld, Social Security and Medicare wages and tax. It also shows the Social Security and Medicare actually recorded on paychecks, so you can compare the two before filing.`,
    },
  ],
};

const importingContacts: HelpGuide = {
  id: 'importing-contacts',
  title: 'Importing customers, vendors, and employees',
  summary: 'Bringing your contact lists in from your old app or any spreadsheet.',
  tldr: `
1. Export the list from your old app as a CSV or Excel file.
2. Choose import in the menu of **Customers**, **Vendors**, **Payees** or **Employees** ([read more](help:importing-contacts#how)).
3. Check the preview and **Import**; doing it again later adds nobody twice ([read more](help:importing-contacts#again)).`,
  sections: [
    {
      id: 'how',
      title: 'How to import',
      text: `
The import reads a CSV or Excel file with a column of names (headed Name, Customer, Vendor, Employee, Payee or Company). Phone, email, address, payment terms and the other details are picked up too, including QuickBooks' Contact List reports. The header row is found by itself, and total rows are skipped.

Before anything is added, the dialog says how many are in the file, how many are new, how many are already in your books, and shows the first few. **Import** then adds them and says what it did.`,
    },
    {
      id: 'again',
      title: 'Importing the same list again',
      text: `
You can import the same list again later, for instance an updated export: it adds to who's already here instead of making copies. Contacts already in your books get missing details filled in from the file. Where the file and your books disagree, tick **Use the file's details where they differ from your books** to take the file's; unticked, what's in your books is kept. Blank cells in the file never erase anything.`,
    },
    {
      id: 'merge',
      title: 'How matching works',
      text: `
A name in the file matches a contact with the same name. Names that differ only in punctuation or an ending like "Inc" are listed under **Probably the same as one you have**: ticked ones add to the contact in your books instead of making a second; untick any that are a different customer or vendor.

If one person or company ends up twice anyway, open one of them, choose **Delete or merge…** and merge it into the other: every transaction moves over and the duplicate goes.`,
    },
  ],
};

const filesOnContacts: HelpGuide = {
  id: 'files-on-contacts',
  title: 'Keeping files on customers, vendors, and employees',
  summary: 'Keeping contracts, W-9s and other papers with the person they belong to.',
  tldr: `
1. Open the customer, vendor or employee.
2. Under **Files**, **+ Add file**, or drop the file onto the window ([read more](help:files-on-contacts#adding)).`,
  sections: [
    {
      id: 'adding',
      title: 'Adding files',
      text: `
The **Files** panel of a customer, vendor or employee lists their files, with each file's size and the day it was added. **+ Add file** picks one or more files; dropping files onto the window while the contact is open works too. The files are copied into the company's attachments folder, beside the company file, so they stay with the books even if the original is moved or deleted.

Click a file's name to open it; the **×** beside it (**Remove**) takes it off the contact.

Keep W-9s, contracts, certificates of insurance and signed direct deposit forms here, so they're at hand at 1099 time or when a question comes up.`,
    },
  ],
};

export const PAYROLL_GUIDES: HelpGuide[] = [employees, payrollTaxes, payrollReports];
export const CONTACT_GUIDES: HelpGuide[] = [importingContacts, filesOnContacts];
