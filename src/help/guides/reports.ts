// The "Reports and inventory" guides.
import type { HelpGuide } from '../types';

const readingReports: HelpGuide = {
  id: 'reading-reports',
  title: 'What\'s in each report',
  summary: 'What the main reports show, and how to read them.',
  tldr: `
- **Profit & Loss**: did the business make money ([read more](help:reading-reports#profit-loss))?
- **Balance Sheet**: what it owns and owes on a date ([read more](help:reading-reports#balance-sheet)).
- Click any amount to see the transactions behind it.`,
  sections: [
    {
      id: 'profit-loss',
      title: 'Profit & Loss',
      text: `
Income minus costs for a period: **Income** at the top, then **Cost of goods sold** and **Gross profit**, **Expenses** and **Net operating income**, other income and expenses, and **Net income** (or **Net loss**) at the bottom.

**Customize** sets the options: **Columns** shows one column per month, quarter or year (or per project or tracking category value) instead of **Total only**; **Compare to** adds the previous period or year beside it. Click an amount to see its transactions. Customized reports can be saved by name.`,
    },
    {
      id: 'balance-sheet',
      title: 'Balance Sheet',
      text: `
What the business has (assets), what it owes (liabilities) and what is left for the owners (equity) on one date. Assets always equal liabilities plus equity; the badge says **Balanced** when they do. This year's profit shows in equity as **Net income**; earlier years' as **Retained Earnings**.`,
    },
    {
      id: 'basis',
      title: 'Cash or accrual',
      text: `
Reports can be on the **Accrual** basis (invoices and bills count on their dates) or the **Cash** basis (invoices and bills count when they're paid). Switch with **Basis** in the report's options; **Open reports on** in **Settings → You** sets which one reports start on. Your accountant will tell you which your tax return uses; accrual shows better how the business is doing.`,
    },
    {
      id: 'home-cash-flow',
      title: 'The cash flow chart on Home',
      text: `
Home's cash chart shows the money in your bank accounts over the last months and, ahead, what is expected: open invoices coming in on their due dates and bills going out on theirs. It is a guide, not a promise: customers pay late, and bills not entered yet aren't in it.`,
    },
    {
      id: 'cash-flow',
      title: 'Statement of Cash Flows',
      text: `
Why your cash changed over a period, in three parts: **operating** (profit, adjusted for what customers still owe and what you still owe), **investing** (buying or selling equipment) and **financing** (loans, owner's money). The three add up to the change in your bank balances.`,
    },
    {
      id: 'sales',
      title: 'Sales by product or customer',
      text: `
Sales for a period by product or service, or by customer, with quantities and amounts. Use it to see what sells and who buys it.`,
    },
    {
      id: 'general-ledger',
      title: 'General Ledger',
      text: `
Every transaction of the period, account by account, with running balances. Accountants use it to check the books; it is also the quickest way to see everything that went through one account.`,
    },
  ],
};

const budgets: HelpGuide = {
  id: 'budgets',
  title: 'Budgets',
  summary: 'Planning the year\'s income and costs month by month, and comparing it with what happened.',
  tldr: `
1. **New budget** on the Budgets page: name it, pick the year, fill in the months ([read more](help:budgets#making)).
2. **Budget vs. Actual** shows how the year is going against it ([read more](help:budgets#report)).`,
  sections: [
    {
      id: 'making',
      title: 'Making a budget',
      text: `
A budget has a name (like "2027 Plan"), a fiscal year and an amount per income and expense account per month. Find the Budgets page under **Reports → All reports…**.

Typing every month isn't needed:

- **Fill from last year** starts every row from last year's actual figures.
- **Copy first month across** repeats a row's first month through the year; **Spread a yearly amount…** splits a yearly figure over the months.
- **Adjust all by %…** raises or lowers everything (5 = 5% more, -10 = 10% less); **Adjust by %…** does one row.
- **Copy a budget…** starts from another budget; **Clear row** and **Clear all amounts…** start over.

Nothing changes until you **Save budget**.`,
    },
    {
      id: 'projects',
      title: 'Budgets for projects',
      text: `
A budget can cover the whole company, or one project or one value of a tracking category ([read more](help:tracking#categories)). Such a budget compares with that project's or category's figures only.`,
    },
    {
      id: 'report',
      title: 'Budget vs. Actual',
      text: `
**Budget vs. Actual** shows, account by account, the budget, the actual amount and the difference, for the **Whole year**, the **Year to date** or the **Year to last month**, or your own dates. Large differences are where to look first; click an actual amount to see its transactions.`,
    },
    {
      id: 'import',
      title: 'Importing a budget',
      text: `
**Import** on the Budgets page (**Import budget**) reads a spreadsheet or CSV file with one row per account and one column per month, like a budget exported from your old app. Account names are matched to your chart of accounts, and the preview shows what will be read before anything is saved.`,
    },
  ],
};

const tracking: HelpGuide = {
  id: 'tracking',
  title: 'Projects and tracking',
  summary: 'Following income and costs by job, location, department or any other way you split the business.',
  tldr: `
1. Make projects under **Sales → Projects** ([read more](help:tracking#projects)), and tracking categories in **Settings → Tracking** ([read more](help:tracking#categories)).
2. Tag form lines with a project or a category value.
3. See the Profit & Loss by project or category ([read more](help:tracking#reports)).`,
  sections: [
    {
      id: 'projects',
      title: 'Projects',
      text: `
A project is a job for one customer: a contract, a building site, an event. **New project** on the **Projects** page asks for its name and the customer it is for. The page lists each project with its income, costs and profit so far; **Profit & Loss for this project** opens its report.

Tag invoice, bill and expense lines with the project to count them there. Time entered for the project counts too ([read more](help:time-tracking#entering)).`,
    },
    {
      id: 'categories',
      title: 'Tracking categories',
      text: `
Tracking categories tag transaction lines so you can see the Profit & Loss by location, department or anything else you track. **Settings → Tracking** has room for two, the **First category** and the **Second category**: **Add category** names one (like "Location") and its options (like "North" and "South"); **Rename** changes it later.

Each form line then has a tag for the categories you made.`,
    },
    {
      id: 'billable',
      title: 'Billable costs',
      text: `
Turn on **Billable costs** in **Settings → Tracking** to let expense and bill lines be billed to a customer: such a line is then offered on that customer's next invoice, like unbilled time ([read more](help:time-tracking#billing)). Lines tagged with a project can be billable either way.`,
    },
    {
      id: 'reports',
      title: 'Reports by project or category',
      text: `
The Profit & Loss can show one column per project or per category value, or only one of them, from its options. Budgets can be made for one project or category value too ([read more](help:budgets#projects)).`,
    },
  ],
};

const inventory: HelpGuide = {
  id: 'inventory',
  title: 'Inventory',
  summary: 'Tracking the quantity and cost of the products and materials you buy, make and sell, item by item.',
  tldr: `
1. Turn on **Track inventory** in **Settings → Books** ([read more](help:inventory#turning-on)).
2. Enter your starting quantities, then buy and sell on item lines ([read more](help:inventory#buying)).
3. Count now and then, and enter the count ([read more](help:inventory#counts)).`,
  sections: [
    {
      id: 'turning-on',
      title: 'Turning inventory on',
      text: `
In **Settings → Books**, under **Inventory & stock tracking**, turn on **Track inventory**. Wendrosil adds an **Inventory Asset** and a **Cost of Goods Sold** account if you don't have them, and opens **Starting quantities**: how many you have of each item, and what each cost, on the day you start. Enter them any time later with **Starting quantities…** on the Inventory page.

Not ready to track each item? Many small businesses count stock at month end instead ([read more](help:inventory-monthly)).`,
    },
    {
      id: 'items',
      title: 'Products and materials',
      text: `
On **Products & services**, each item has a kind: a **product** you sell, a **material** you use to make products, or a **service**. Products and materials are tracked in stock; services never are. **Its costs are recorded in** says which account an item's cost goes to when it is used or sold.

The **Stock** tab of the Inventory page lists every product and material with what is on hand and its value. **Needs attention** on the Overview points out items below zero (sold or used before they were bought).`,
    },
    {
      id: 'buying',
      title: 'Buying and selling',
      text: `
Buy stock on the item lines of a bill or an expense: the quantity goes up, and what you paid goes into Inventory Asset. Sell it on invoice lines: the quantity goes down, and its cost moves from Inventory Asset to Cost of Goods Sold at the average cost. A credit memo brings returned items back into stock.`,
    },
    {
      id: 'builds',
      title: 'Builds',
      text: `
A product made from materials lists what it's made from in its product dialog. A **build** turns materials into finished products: **New build** on the **Builds** tab, choose the **Product built** and the **Quantity built**, and the materials are used up at their cost, which becomes the cost of the products built. Scrap can be included.

A product sold before it was built is built on the invoice itself, from its materials. Deleting a build puts its materials back on hand.`,
    },
    {
      id: 'costs',
      title: 'How costs are worked out',
      text: `
Each item's cost is the moving average of what you paid: every purchase blends into it, and each sale or build takes the average at that moment. When a purchase is entered late, or dated before sales already made, the costs of the later sales are worked out again, so the books stay right.`,
    },
    {
      id: 'counts',
      title: 'Counting stock',
      text: `
Count what's on the shelves and enter it with **New inventory count** on the **Counts** tab, then **Save count**. For each item counted, Wendrosil compares the count with what the books expected and adjusts the quantity to it; the value of anything lost or found goes to **Inventory Shrinkage**. A count where everything matched changes nothing.

**Adjust stock** records a single change without a full count, like breakage, with its reason.`,
    },
    {
      id: 'stock',
      title: 'Stock on hand',
      text: `
The **Stock on hand** report lists each product and material with its quantity, average cost and value on a date, and their total. The total should equal the Inventory Asset balance on the Balance Sheet for the same date; the report shows both.`,
    },
    {
      id: 'activity',
      title: 'Item activity',
      text: `
**Item activity** lists every move of one item over a period (bought, sold, built, used in a build, starting quantity, adjusted) with the quantity and value on hand after each, starting from what was on hand before the period. Use it to find where a difference came from.`,
    },
  ],
};

const inventoryMonthly: HelpGuide = {
  id: 'inventory-monthly',
  title: 'Inventory by month-end count',
  summary: 'A simpler way to keep inventory: count what\'s left at each month end and let the books follow.',
  tldr: `
1. Keep an inventory account and a materials account ([read more](help:inventory-monthly#accounts)).
2. At each month end, count what's left and enter its value with a journal entry ([read more](help:inventory-monthly#month-end)).
3. The **Monthly snapshot** shows how the month went ([read more](help:inventory-monthly#snapshot)).`,
  sections: [
    {
      id: 'why',
      title: 'Why count at month end',
      text: `
Tracking every item on every line takes work. If you buy materials in bulk and make or sell many small items, counting once a month is often enough: the month's materials used are what you had at the start, plus what you bought, less what is left at the end.

Leave **Track inventory** off in **Settings → Books** for this way of working; turn it on only to track item by item ([read more](help:inventory#turning-on)).`,
    },
    {
      id: 'accounts',
      title: 'The accounts',
      text: `
You need two accounts ([read more](help:chart-of-accounts#adding)):

- an asset account of the **Inventory** kind, holding the value of what was on hand at the last count;
- an expense account for materials (cost of goods sold), where every purchase of materials and stock goes when you buy it.

Without them, the Monthly snapshot says "Inventory isn't set up, so this report can't show stock on hand." or "Inventory purchases aren't set up, so purchases here include every cost of goods sold account."`,
    },
    {
      id: 'month-end',
      title: 'At month end',
      text: `
1. Count what's on hand and work out its value at cost.
2. Enter a journal entry dated the last day of the month that brings the inventory account to that value: when stock went up, debit inventory and credit the materials account by the difference; when it went down, the other way round ([read more](help:transfers-and-journal-entries#journal-entries)).

The Profit & Loss then shows the materials actually used in the month, not just what was bought.`,
    },
    {
      id: 'costs',
      title: 'Product costs',
      text: `
Each product's **Estimated cost**, per unit, is what its materials cost; labor and other costs count as you pay them. The Monthly snapshot and the Sales report use it to show profit from each month's sales even before you count.

Prices of materials change, so check the costs now and then: **Product cost history** lists each product's costs and when they changed, and Home reminds you to confirm them (how often is **Remind me to check product costs** in **Settings → Books**).`,
    },
    {
      id: 'snapshot',
      title: 'The monthly snapshot',
      text: `
The **Monthly snapshot** shows one month two ways, side by side with the month before and the year to date:

- **From this month's sales**: sales less what they cost (from the products' estimated costs) and the month's other expenses, giving the **Operating profit**. Buying stock ahead or behind doesn't throw it off.
- **As booked**: what the Profit & Loss says, with inventory used shown as beginning + purchases − ending.

**Where you stand** lists cash, inventory, what customers owe, what you owe and loans at month end, and the chart shows sales and operating profit for the last 12 months. When the two ways keep drifting apart, the estimated costs need checking.`,
    },
    {
      id: 'moving-in',
      title: 'Months before you moved in',
      text: `
Enter the value of the stock on hand on your start date as the opening balance of the inventory account ([read more](help:moving-in#steps)); the first month-end count works from there.

Months imported from your old app's Profit and Loss by Month show as booked there. Their inventory is worked back from your month-end inventory entries; when the inventory you started the year with isn't in your books, the year-to-date inventory lines show "—".`,
    },
  ],
};

export const REPORT_GUIDES: HelpGuide[] = [readingReports, budgets, tracking, inventory, inventoryMonthly];
