// The "Sales" guides.
import type { HelpGuide } from '../types';

const invoices: HelpGuide = {
  id: 'invoices',
  title: 'Invoices',
  summary: 'Making an invoice, sending it, following up until it is paid, and changing one later.',
  tldr: `
1. **+ New → Invoice**: choose the customer, add a line per product or service, and save.
2. Email it or print it from the invoice's menu in **Invoices** ([read more](help:invoices#sending)).
3. When the customer pays, record it with **Receive payment** ([read more](help:receiving-payments#recording)).
4. Overdue invoices show on Home; send a reminder from their menu ([read more](help:invoices#following-up)).`,
  sections: [
    {
      id: 'making',
      title: 'Making an invoice',
      text: `
Start one with **New invoice** on the Invoices page, **+ New → Invoice**, or the keyboard shortcut.

1. Choose the **Customer** (a new name can be added right from the picker). **Bill to** and **Ship to** fill in from the customer.
2. Check the **Invoice date** and the **Terms**; the **Due date** follows from them.
3. Add a line for each product or service: pick it under **Product / service**, and its description and **Rate** fill in. Change the **Qty** or the rate as needed. A note line shows under the item above it.
4. Lines marked **Taxable** add sales tax at the customer's rate ([read more](help:sales-tax#invoices)).
5. Save. The invoice gets the next **Invoice #**, and its total is owed to you (in Accounts Receivable) until it is paid.

Billable time and costs not yet billed for this customer are offered on a new invoice: **Bill this** adds them ([read more](help:time-tracking#billing)). An invoice from another app can be read in with **Import invoice from PDF…**. **What this invoice does** under the form says in plain words how it will be recorded.

`,
    },
    {
      id: 'sending',
      title: 'Sending it',
      text: `
In **Invoices**, each row's menu has **Print or save PDF** and **Email invoice**. Emailing opens a message in your email app with the invoice attached as a PDF, addressed to the customer's email.

Your company's name, address, email and phone come from **Settings → Company**; your logo and the footer text from **Settings → Invoices & statements**. When online payments are set up, the invoice carries a link the customer can pay with ([read more](help:online-payments#the-link)).

Each email is recorded in the invoice's history: click the row in the list to see it.`,
    },
    {
      id: 'following-up',
      title: 'Following up',
      text: `
The **Unpaid** tab of Invoices lists everything not yet paid, and **Overdue** those past their due date. The figures at the top add them up.

- **Send reminder** in an unpaid invoice's menu emails the invoice again with a reminder.
- Home's **Needs attention** card lists overdue invoices, each with **Remind** and **Open**.
- The **A/R Aging** report shows who owes what, by how late it is.
- A customer statement lists everything a customer owes on one page ([read more](help:customer-statements)).`,
    },
    {
      id: 'changing',
      title: 'Changing or cancelling an invoice',
      text: `
Open the invoice from the list (**Edit invoice** in its menu) and change what you need, then save. A change to an emailed invoice doesn't send it again; email it once more if the customer needs the new copy.

- An invoice with payments applied can still be changed; if its total drops below what was paid, the payment has money left over ([read more](help:credit-memos#applying)).
- To cancel an invoice that was sent, **void** it: it stays in your books with its number but moves no money. Deleting it removes it altogether.
- Nothing dated in a closed period can change ([read more](help:closing-the-books#closing-date)).`,
    },
    {
      id: 'recurring',
      title: 'Invoices that repeat',
      text: `
For an invoice you send every month or every week, make the invoice once and save it as a recurring transaction. Wendrosil then creates each new one on its date, or reminds you to ([read more](help:recurring#setting-up)).`,
    },
  ],
};

const timeTracking: HelpGuide = {
  id: 'time-tracking',
  title: 'Tracking time',
  summary: 'Entering the hours you or your people work, billing them to customers, and paying hourly employees from them.',
  tldr: `
1. Enter hours on the **Time** page: **Add time**, or a week at a time on **Timesheet** ([read more](help:time-tracking#entering)).
2. Hours for a customer marked **Billable** are offered on their next invoice ([read more](help:time-tracking#billing)).
3. The **Time** report adds hours up by person, customer or service ([read more](help:time-tracking#report)).`,
  sections: [
    {
      id: 'entering',
      title: 'Entering time',
      text: `
The **Time** page has two views:

- **Entries** lists each time entry of the period with its date, person, customer and project, service, hours and whether it is billable. **Add time** enters one; click an entry to change it.
- **Timesheet** shows one week for one person: a row per customer (or project) and service, a column per day. Type the hours and **Save week**. **Week before** and **Week after** move through the weeks.

Hours can be typed as **1.5**, **1:30** or **90m**. **Person** is an employee or a vendor (a contractor). **Notes** on an entry show on the invoice line when it is billed.`,
    },
    {
      id: 'timesheet-locked',
      title: 'Cells you can\'t change on the timesheet',
      text: `
A timesheet cell holding several entries, or time already billed, can't be typed over: its hover text says "Several entries or billed time: change these on Entries". Change those entries one by one on the **Entries** view.

Time that has been billed on an invoice keeps agreeing with it: to change it, take the line off the invoice (or delete the invoice) first, and the time is unbilled again. Time in a closed period can't change at all ([read more](help:closing-the-books#closing-date)).`,
    },
    {
      id: 'billing',
      title: 'Billing time',
      text: `
Billable time for a customer that isn't billed yet is offered at the top of their next invoice. Add it all, or pick some. Each entry becomes an invoice line with the service and its price, and is marked **Billed**, so it is never offered again.

Taking the line off the invoice, or deleting the invoice, makes the time unbilled again. Home's **Needs attention** card lists billable time not invoiced yet, with a link to the Time report.`,
    },
    {
      id: 'report',
      title: 'The Time report',
      text: `
The **Time** report lists the hours of a **Period** (this week, last week, this month, last month or your own dates), for **Everyone** or one person, grouped by what you choose in **Group by**. Its columns show the hours, what is billable, what is billed and the **Unbilled value**; the unbilled view lists just what's still to bill.`,
    },
    {
      id: 'payroll',
      title: 'Time and payroll',
      text: `
For hourly employees, the hours entered for them on the Time page fill in the hours of their paycheck when you prepare a pay run for that period ([read more](help:employees#pay-types)).`,
    },
  ],
};

const receivingPayments: HelpGuide = {
  id: 'receiving-payments',
  title: 'Receiving payments from customers',
  summary: 'Recording a payment against the invoices it pays, part payments, and payments that show up in the bank first.',
  tldr: `
1. **Receive payment** (in **+ New**, or an invoice's menu): the customer, the amount and where it was deposited.
2. Apply it to the invoices it pays ([read more](help:receiving-payments#recording)).
3. A payment that is already in your bank lines can be added there instead ([read more](help:receiving-payments#from-banking)).`,
  sections: [
    {
      id: 'recording',
      title: 'Recording a payment',
      text: `
1. Open **Receive payment** and choose the **Customer**. Their open invoices are listed with their due dates and open balances.
2. Enter the **Amount received**, the **Payment date** and the **Check # / reference**.
3. Choose **Deposit to**: the bank account the money went into (or an account for undeposited money when you take several checks to the bank together).
4. Enter what goes to each invoice under **Apply**, or tick **Pay all invoices in full**. **Total applied** adds it up.
5. Save. Each invoice's balance drops, and an invoice paid in full shows as **Paid** in the Invoices list.

**What this payment does** under the form says in plain words how it will be recorded.`,
    },
    {
      id: 'partial',
      title: 'Part payments and overpayments',
      text: `
A payment smaller than the invoice leaves the rest open: the invoice stays **Unpaid** with its new balance, and the next payment picks it up.

Receiving more than you apply keeps the rest as the customer's credit (**Kept as credit**). Leaving **Amount received** blank receives just what's applied. A credit is offered on their next payment or invoice, or you can refund it ([read more](help:credit-memos#refunding)).`,
    },
    {
      id: 'from-banking',
      title: 'Payments that show up in Banking',
      text: `
When a customer's payment arrives in your bank lines before you record it, Banking offers the customer's open invoice of the same amount: adding the line records the payment and applies it to that invoice in one step.

If you already recorded the payment, Banking offers **Match** instead, so the money isn't counted twice ([read more](help:reviewing-bank-lines#reviewing)). Several payments deposited together can be matched to the one deposit line with **Match together…** or **Find match…**.`,
    },
  ],
};

const onlinePayments: HelpGuide = {
  id: 'online-payments',
  title: 'Online invoice payments',
  summary: 'Letting customers pay an invoice by card or bank account from a link, and how those payments reach your books.',
  tldr: `
1. **Settings → Online payments → Connect Stripe…** ([read more](help:online-payments#connecting)).
2. Invoices then carry a Pay now link ([read more](help:online-payments#the-link)).
3. **Sync** brings payments, fees and payouts into your books ([read more](help:online-payments#in-your-books)).`,
  sections: [
    {
      id: 'connecting',
      title: 'Connecting Stripe',
      text: `
Online payments go through Stripe and your Wendrosil account: sign in first (**Settings → You**). Your account needs two-step sign-in; Wendrosil offers to turn it on when you connect.

In **Settings → Online payments**, **Connect Stripe…** opens Stripe's page in your browser: sign in there or create a Stripe account, then come back. The panel then says "Connected to" and your Stripe account. Wendrosil adds a **Stripe** account for money waiting at Stripe and a **Stripe fees** expense account.

In a shared company only an owner or an admin can connect Stripe. **Disconnect** stops invoices offering Pay now; your Stripe account and what's already recorded stay.`,
    },
    {
      id: 'the-link',
      title: 'The Pay now link',
      text: `
Choose how customers can pay under **Customers can pay by**: **Card** and **Bank account (ACH)**; each shows Stripe's fee. Under **Pay now link**, choose where the link appears: **Button in invoice emails**, **Link on PDFs and printed invoices**, and **QR code on PDFs and printed invoices**.

The link opens Stripe's page for that invoice, asking for what is still owed. A bank payment takes a few days to clear; meanwhile the invoice shows **Payment pending** in the Invoices list.`,
    },
    {
      id: 'in-your-books',
      title: 'How payments reach your books',
      text: `
**Sync** on the Stripe account in Banking downloads Stripe's activity as bank lines of the **Stripe** account, and records them:

- each payment as a payment of its invoice, into the Stripe account;
- Stripe's fee as an expense in **Stripe fees**;
- each payout as a transfer from the Stripe account to your bank account (choose it under **In your books → Payouts go to**), where it matches the deposit line from your bank.

Lines that can't be recorded by themselves wait on **For review** like any bank line.`,
    },
    {
      id: 'balance',
      title: 'When the balance doesn\'t match',
      text: `
**Balance at Stripe** in Settings shows Stripe's balance beside the balance of the Stripe account in your books. When they differ ("Doesn't match your books."):

- Money was already at Stripe when you connected: **Add … as starting balance** records it once.
- Activity hasn't been downloaded yet: click **Sync** in Banking.
- Something was entered by hand in the Stripe account, or a line is still waiting on **For review**: look at its register and at Banking.`,
    },
    {
      id: 'refunds',
      title: 'Refunds',
      text: `
Refund an online payment at Stripe. The next sync brings the refund in as a line of the Stripe account; add it in Banking as a refund to the customer ([read more](help:credit-memos#refunding)), so the invoice is open again by that amount or the customer's credit is used up.`,
    },
  ],
};

const creditMemos: HelpGuide = {
  id: 'credit-memos',
  title: 'Credit memos and refunds to customers',
  summary: 'Giving a customer credit for a return or a mistake, using it on invoices, or paying it back.',
  tldr: `
1. **+ New → Credit memo** for what you owe the customer back ([read more](help:credit-memos#entering)).
2. Use it on an open invoice ([read more](help:credit-memos#applying)), or refund it ([read more](help:credit-memos#refunding)).`,
  sections: [
    {
      id: 'entering',
      title: 'Entering a credit memo',
      text: `
A credit memo (**+ New → Credit memo**) looks like an invoice, but lowers what the customer owes. Choose the customer and add lines for what is credited: returned products, a discount, a correction. Sales tax is credited the same way it was charged.

The credit is offered on their next invoice, or you can refund it. Returned products that you track in stock go back into stock.`,
    },
    {
      id: 'applying',
      title: 'Using the credit on invoices',
      text: `
On the credit memo itself, the customer's open invoices are listed: enter under **Apply** how much of the credit goes to each. An invoice covered by credit alone shows as **Paid**. With no open invoices, the credit stays available to apply later or to refund.

A new invoice for a customer with credit offers it: tick "Apply … credit to this invoice" (if the credit is larger than the invoice, the rest stays). Money left over from a payment is a credit the same way, until it is used or refunded.`,
    },
    {
      id: 'refunding',
      title: 'Refunding the money',
      text: `
When the customer wants the money back, use **+ New → Refund to customer**: choose the customer, the credit it refunds (a credit memo, or a payment with money left over) and the account the money left from. The credit is used up, and the refund shows in that account's register (and, once it clears, in Banking as a match).`,
    },
  ],
};

const estimates: HelpGuide = {
  id: 'estimates',
  title: 'Estimates and quotes',
  summary: 'Pricing work before it starts, following up on it, and turning an accepted estimate into an invoice.',
  tldr: `
1. **+ New → Estimate** (or your own name for estimates) and fill it in like an invoice ([read more](help:estimates#making)).
2. Email or print it, and mark it accepted or declined ([read more](help:estimates#tracking)).
3. Turn it into an invoice when the work is done ([read more](help:estimates#converting)).`,
  sections: [
    {
      id: 'making',
      title: 'Making an estimate',
      text: `
An estimate is priced like an invoice but changes nothing in your books until it becomes one. Choose the customer, add lines, and save.

You can call them quotes, bids or proposals instead: **Settings → Estimates** changes the name everywhere, the sidebar included, along with the default expiry and the footer text.`,
    },
    {
      id: 'tracking',
      title: 'Following up',
      text: `
The Estimates page lists every estimate with its expiry date and status: **Open**, **Accepted**, **Declined**, **Expired** or **Invoiced**. Once the customer answers, choose **Accepted** or **Declined** in its menu; **Reopen** puts it back to open. **Print** in the same menu prints it or saves a PDF to send.

The figures at the top add up what is open, what was accepted but not invoiced yet, and what was invoiced this year.`,
    },
    {
      id: 'converting',
      title: 'Turning it into an invoice',
      text: `
**Convert** in the estimate's menu starts an invoice with the estimate's customer and lines. Change anything that turned out differently and save. The estimate is then **Invoiced** and links to its invoice, so it can't be invoiced twice by mistake.`,
    },
  ],
};

const customerStatements: HelpGuide = {
  id: 'customer-statements',
  title: 'Customer statements',
  summary: 'One page that shows a customer what they owe and what they paid over a period.',
  tldr: `
1. Open the customer (or their row's menu on **Customers**) and choose **Statement**.
2. Pick the period, then **Email** it or **Print or save as PDF**.`,
  sections: [
    {
      id: 'what',
      title: 'What a statement shows',
      text: `
A statement lists a customer's invoices, payments, credit memos and refunds over a period (**Last 30 days**, **Last 90 days**, **Last 12 months** or **All activity**), each with the running balance. It starts with the **Balance forward** they owed when the period began, and ends with the **Amount due**. Below the activity, what is owed is split by age: **Current**, **1–30**, **31–60**, **61–90** and **Over 90** days late.

Send one when a customer has several open invoices, or asks what they owe. **Email** attaches it as a PDF to a message to the customer's invoice e-mail. Your company details come from **Settings → Company**, and the footer text from **Settings → Invoices & statements**.`,
    },
  ],
};

const salesTax: HelpGuide = {
  id: 'sales-tax',
  title: 'Sales tax',
  summary: 'Setting up your sales tax rates, charging tax on invoices, and filing and paying what you collected.',
  tldr: `
1. Add your rates under **Tax rates** on the **Sales tax** page ([read more](help:sales-tax#rates)), or turn on **Automatic sales tax** ([read more](help:sales-tax#automatic)).
2. Products and customers say what is taxed; invoices add the tax ([read more](help:sales-tax#invoices)).
3. Set how often you file, then **Record payment** for each return ([read more](help:sales-tax#filing)).`,
  sections: [
    {
      id: 'rates',
      title: 'Tax rates',
      text: `
On the **Sales tax** page, **New tax rate** adds a rate with its **Name**, **Rate (%)** and who you **Pay to**. One rate is the **Default**: it applies to customers whose **Sales tax** is **Company default**. A customer can have another rate, or be **Tax exempt**. A rate you no longer charge can be made inactive.

**Collected tax goes to** the sales tax account, usually **Sales Tax Payable**; it shows what you owe the state.`,
    },
    {
      id: 'automatic',
      title: 'Automatic sales tax',
      text: `
**Automatic sales tax** calculates each invoice's tax rate from its address. Rates are looked up through your Wendrosil account, so sign in to use it. **Turn on** asks for:

- **States you're registered to collect sales tax in**: usually just your home state. Invoices going to a state not listed get no tax.
- **Company address**: goods picked up there are taxed at this address.

The rate found is shown on the invoice, so you can check it before saving.`,
    },
    {
      id: 'invoices',
      title: 'Tax on invoices',
      text: `
Each invoice line is taxable or not, following its product or service (set in the product dialog). The tax at the invoice's rate is added at the bottom and goes into the sales tax account until you pay it. A tax-exempt customer pays no tax at all. Credit memos take the tax back the same way.`,
    },
    {
      id: 'filing',
      title: 'Filing and paying',
      text: `
Under **Sales tax filing**, say how often **You file** (**Monthly**, **Quarterly** or **Yearly**), the **Due on day** of the month after each period, the **First period starting**, and whether to **Report tax on** the invoice date (accrual) or when paid (cash).

**Returns** then lists each period with its taxable sales, the tax collected, what was paid and what is due, and **Owed now** adds it up. File the return on the state's site with those figures, then **Record payment** (**Record sales tax payment**): the amount, the date paid, the account it was **Paid from**, and the confirmation or check number. It lowers what is owed, and the bank line matches it in Banking.`,
    },
  ],
};

const customFields: HelpGuide = {
  id: 'custom-fields',
  title: 'Custom fields on invoices',
  summary: 'Extra details a customer wants on their invoices, like their vendor number or a PO number.',
  tldr: `
1. Open the customer and find **Custom fields**.
2. Add the field and fill it in; it prints on that customer's invoices.`,
  sections: [
    {
      id: 'adding',
      title: 'Adding a custom field',
      text: `
In a customer's form, **Custom fields** lists the fields offered on customers. **+ Add custom field** adds a new one by name (like **PO #**); it is then offered on every customer. Fill in the value for this customer.

Filled-in fields print on that customer's invoices. The **×** beside a field stops offering it on customers; values already entered are kept.`,
    },
  ],
};

const importingProducts: HelpGuide = {
  id: 'importing-products',
  title: 'Importing products and services',
  summary: 'Bringing your product and service list in from a spreadsheet, and what each item does in your books.',
  tldr: `
1. Export your product and service list from your old app as a CSV or Excel file.
2. On **Products & services**, choose **Import products and services…** in the menu ([read more](help:importing-products#how)).
3. Check the preview and import.`,
  sections: [
    {
      id: 'how',
      title: 'How to import',
      text: `
**Import products and services…** (in the menu beside **New product or service** on the Products & services page) reads a CSV or Excel file. It needs a Name (or Product/Service) column; it also recognises columns such as Description, Sales Price or Rate, Cost, Income Account, Taxable and Type. A name written as "Hardware:Hinge" becomes the product Hinge in the category Hardware. The header row is found by itself, and total rows are skipped.

The preview says which products are new and which are already in your books, and where products go whose income account isn't in your chart of accounts. Products already in your books get missing details filled in; tick **Use the file's details where they differ from yours** to take the file's where they differ. Importing the same list again adds nothing twice, and blank cells never erase anything.

Rows whose type is inventory or stock count as stocked items: the page then suggests turning inventory on ([read more](help:inventory#turning-on)).`,
    },
    {
      id: 'free-items',
      title: 'Items with no price',
      text: `
An item with no price in the file comes in without one: type the price on each invoice line. That suits services priced job by job. An item you give away, like a sample, can stay at no price; it still shows on the invoice, so the customer sees it.`,
    },
  ],
};

export const SALES_GUIDES: HelpGuide[] = [
  invoices,
  timeTracking,
  receivingPayments,
  onlinePayments,
  creditMemos,
  estimates,
  customerStatements,
  salesTax,
  customFields,
  importingProducts,
];
