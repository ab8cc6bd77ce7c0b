// The "Payroll" and "Contacts" guides.
import type { HelpGuide } from '../types';

const employees: HelpGuide = {
  id: 'employees',
  title: 'Employees and payroll details',
  summary: 'Adding employees with their pay and withholding, and recording paychecks in your books.',
  tldr: `
1. **Employees → New employee**: name, pay, tax withholding from their W-4 ([read more](help:employees#adding)).
2. Record each pay run on **Paychecks**, or import them from your payroll service ([read more](help:employees#payroll-services)).
3. Pay the payroll taxes when due ([read more](help:payroll-taxes)).`,
  sections: [
    {
      id: 'adding',
      title: 'Adding an employee',
      text: `
The employee form has sections for **Name and contact**, **Employment**, **Pay**, **Tax withholding (from their W-4)**, **Direct deposit** and **Emergency contact**. Enter the name as on their Social Security card, for W-2s. **Work state** is the two-letter state they work in.

An employee who leaves keeps their history: fill in **Last day (if they've left)** instead of deleting them.`,
    },
    {
      id: 'pay-types',
      title: 'Pay types',
      text: `
Under **Pay**, add each way the employee is paid:

- **Salary**: an amount a year, split evenly over the pay periods.
- **Hourly**: a rate an hour; the hours come from the Time page or are typed on the paycheck ([read more](help:time-tracking#payroll)).
- Extras such as overtime, bonus or commission, added on the paycheck when they apply.

**Pay schedule** is the company's schedule unless the employee is paid on another one ([read more](help:employees#pay-schedule)).`,
    },
    {
      id: 'payroll-services',
      title: 'Using a payroll service',
      text: `
Wendrosil records payroll in your books; it doesn't file payroll taxes or pay employees for you. If a payroll service does that, import its payroll report on the **Paychecks** page: each paycheck becomes a transaction with wages, taxes and deductions in the right accounts, and the service's withdrawals match in Banking.

If you run payroll yourself, record each pay run on **Paychecks** with **Run payroll**.`,
    },
    {
      id: 'pay-schedule',
      title: 'Pay schedules and pay runs',
      text: `
The pay schedule (weekly, every two weeks, twice a month or monthly) sets the pay periods. A pay run lists every active employee on the schedule with their hours and pay for the period; check each, then save. Each paycheck records the gross wages, the employee's taxes and deductions withheld, the employer's taxes, and the net pay from the bank account.`,
    },
    {
      id: 'deductions-before-fica',
      title: 'Deductions before taxes',
      text: `
Some deductions, like a health plan under a cafeteria plan or a 401(k), come out before some taxes are worked out. Each deduction says which taxes it lowers: income tax only, or Social Security and Medicare (FICA) too. Ask your plan provider if you're unsure.`,
    },
    {
      id: 'direct-deposit',
      title: 'Direct deposit and split deposits',
      text: `
Under **Direct deposit**, enter the routing number (9 digits), account number and type from the employee's signed direct deposit form. **+ Split into a second account** sends a fixed amount to the first account each paycheck and the rest to the second.

Leave it blank for paper checks. Direct deposits can go in an ACH file with vendor payments ([read more](help:pay-by-ach#how-it-works)).`,
    },
    {
      id: 'status',
      title: 'Active and inactive',
      text: `
Only active employees appear in pay runs. Untick **Active** for someone who no longer works for you; their paychecks and reports stay.`,
    },
  ],
};

const payrollTaxes: HelpGuide = {
  id: 'payroll-taxes',
  title: 'Paying payroll taxes',
  summary: 'What you owe in payroll taxes, when, and how to record paying it.',
  tldr: `
1. **Payroll taxes** shows what is owed for each tax and when ([read more](help:payroll-taxes#owed)).
2. Pay on the agency's site, then record the payment here ([read more](help:payroll-taxes#paying)).`,
  sections: [
    {
      id: 'owed',
      title: 'What you owe',
      text: `
Each paycheck adds to what you owe: the income tax and the employee's share of Social Security and Medicare you withheld, plus the employer's share and unemployment taxes. The **Payroll taxes** page totals them by tax and by period, with the due date of each.`,
    },
    {
      id: 'paying',
      title: 'Recording a payment',
      text: `
Pay through the agency (for federal taxes, usually EFTPS). Then choose **Record payment** for those taxes: the amount, the date and the bank account. It clears the liability, and the bank line matches the payment in Banking.`,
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
Home lists payroll taxes that are due soon or late under what needs attention, so a deposit isn't missed.`,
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
  summary: 'Bringing your contact lists in from a spreadsheet.',
  tldr: `
1. Export the list from your old app as a CSV or Excel file.
2. On **Customers** or **Vendors**, choose **Import** ([read more](help:importing-contacts#how)).`,
  sections: [
    {
      id: 'how',
      title: 'How to import',
      text: `
**Import** on the Customers, Vendors or Employees page reads a CSV or Excel file. Wendrosil finds the header row and recognises columns like Name, Company, Email, Phone, Address, Terms and Tax ID. A preview shows each contact before anything is added.`,
    },
    {
      id: 'again',
      title: 'Importing again',
      text: `
Importing the same list again adds nobody twice: a contact with the same name is updated, and blank cells don't erase what you entered.`,
    },
    {
      id: 'merge',
      title: 'Duplicates',
      text: `
If one person or company ends up twice, open one of them and choose **Delete or merge…** to merge it into the other: every transaction moves over and the duplicate goes.`,
    },
  ],
};

const filesOnContacts: HelpGuide = {
  id: 'files-on-contacts',
  title: 'Keeping files on customers, vendors, and employees',
  summary: 'Keeping contracts, W-9s and other papers with the person they belong to.',
  tldr: `
1. Open the customer, vendor or employee.
2. Under **Files**, **+ Add file** or drop the file there.`,
  sections: [
    {
      id: 'adding',
      title: 'Adding files',
      text: `
The **Files** panel of a contact lists their files. **+ Add file** picks one or more files; dropping files on the panel works too. The files are copied into the company's attachments folder, so they stay with the books even if the original is moved. Open a file with a click; remove one from its menu.`,
    },
  ],
};

export const PAYROLL_GUIDES: HelpGuide[] = [employees, payrollTaxes, payrollReports];
export const CONTACT_GUIDES: HelpGuide[] = [importingContacts, filesOnContacts];
