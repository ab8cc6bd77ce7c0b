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
Income minus costs for a period: sales and other income at the top, then cost of goods sold, gross profit, expenses, and **Net income** at the bottom. Compare periods side by side with the columns option. Click an amount to see its transactions.`,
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
Reports can be on the **accrual** basis (income when you invoice, costs when you're billed) or the **cash** basis (income when you're paid, costs when you pay). Switch in the report's options. Your accountant will tell you which your tax return uses; accrual shows better how the business is doing.`,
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
1. **New budget** on the Budgets page: choose the year and fill in the months ([read more](help:budgets#making)).
2. **Budget vs. Actual** shows how the year is going against it ([read more](help:budgets#report)).`,
  sections: [
    {
      id: 'making',
      title: 'Making a budget',
      text: `
A budget has a name, a fiscal year and an amount per income and expense account per month. Start from last year's actual figures or from zero, then change what you expect to differ. Typing one amount and filling it across the year saves time.`,
    },
    {
      id: 'projects',
      title: 'Budgets for projects',
      text: `
A budget can cover the whole company or one project or tracking category ([read more](help:tracking#projects)). A project budget compares with that project's figures only.`,
    },
    {
      id: 'report',
      title: 'Budget vs. Actual',
      text: `
For each account, the budget, the actual amount, the difference and the percentage of budget, for a month, a quarter or the year to date. Large differences are where to look first.`,
    },
    {
      id: 'import',
      title: 'Importing a budget',
      text: `
**Import** on the Budgets page reads a spreadsheet with one row per account and one column per month. Account names are matched to your chart of accounts; the preview shows any that aren't found.`,
    },
  ],
};

const tracking: HelpGuide = {
  id: 'tracking',
  title: 'Projects and tracking',
  summary: 'Following income and costs by project, location or any other way you split the business.',
  tldr: `
1. Turn tracking on and name your categories in **Settings → Tracking** ([read more](help:tracking#categories)).
2. Tag form lines with a project or category.
3. Reports filter and split by them ([read more](help:tracking#reports)).`,
  sections: [
    {
      id: 'projects',
      title: 'Projects',
      text: `
A project belongs to a customer: a job, a contract, an event. The **Projects** page lists them with their income, costs and profit so far. Tag invoice, bill and expense lines with the project to count them there.`,
    },
    {
      id: 'categories',
      title: 'Tracking categories',
      text: `
Besides projects, up to two tracking categories can tag lines, such as **Location** or **Department**. Name them and their values in **Settings → Tracking**. Each form line then has a tag for them.`,
    },
    {
      id: 'billable',
      title: 'Billable costs',
      text: `
A bill or expense line for a customer or project can be marked billable. It is then offered on that customer's next invoice, like unbilled time ([read more](help:time-tracking#billing)).`,
    },
    {
      id: 'reports',
      title: 'Reports by project or category',
      text: `
The Profit & Loss can show one column per project or category value, or only one of them. Budgets can be made for one project too ([read more](help:budgets#projects)).`,
    },
  ],
};

const inventory: HelpGuide = {
  id: 'inventory',
  title: 'Inventory',
  summary: 'Tracking the quantity and cost of products you buy and sell, item by item.',
  tldr: `
1. Turn on **Track inventory** in **Settings → Books** ([read more](help:inventory#turning-on)).
2. Enter starting quantities, then buy and sell on item lines ([read more](help:inventory#buying)).
3. Count stock now and then and enter the count ([read more](help:inventory#counts)).`,
  sections: [
    {
      id: 'turning-on',
      title: 'Turning inventory on',
      text: `
In **Settings → Books**, under **Inventory & stock tracking**, turn on **Track inventory**. Wendrosil adds an **Inventory Asset** and a **Cost of Goods Sold** account if you don't have them, and offers to enter your starting quantities: how many of each item you have, and what each cost, on the day you start.

Not ready to track each item? Many small businesses count stock at month end instead ([read more](help:inventory-monthly)).`,
    },
    {
      id: 'items',
      title: 'Stock items',
      text: `
On **Products & services**, a product marked as tracked in stock has a quantity on hand and an average cost. Set a reorder point to be reminded when it runs low.`,
    },
    {
      id: 'buying',
      title: 'Buying and selling',
      text: `
Buy stock on the item lines of a bill or expense: the quantity goes up and the cost goes into Inventory Asset. Sell it on invoice lines: the quantity goes down, and its cost moves from Inventory Asset to Cost of Goods Sold at the average cost.`,
    },
    {
      id: 'builds',
      title: 'Builds',
      text: `
A product made from others (a kit, a gift box) lists its components. A **build** uses up the components and adds the finished products, at the components' cost. Record one from the Inventory page when you assemble them.`,
    },
    {
      id: 'costs',
      title: 'How costs are worked out',
      text: `
Each item's cost is the moving average of what you paid: every purchase blends into it. Selling more than you have on hand is allowed; the cost is corrected when the purchase comes in, even if it is dated earlier.`,
    },
    {
      id: 'counts',
      title: 'Counting stock',
      text: `
Count what is on the shelves and enter it as a **count** on the Inventory page. Wendrosil adjusts each item's quantity to the count, and the value of anything lost or found goes to an adjustment account.`,
    },
    {
      id: 'stock',
      title: 'Stock on hand',
      text: `
The **Stock on hand** report lists each item's quantity, average cost and value on a date. The total equals the Inventory Asset balance on the Balance Sheet.`,
    },
    {
      id: 'activity',
      title: 'Item activity',
      text: `
**Item activity** lists every move of one item (purchases, sales, builds, counts) with the running quantity and value, for finding out where a difference came from.`,
    },
  ],
};

const inventoryMonthly: HelpGuide = {
  id: 'inventory-monthly',
  title: 'Inventory by month-end count',
  summary: 'A simpler way to keep inventory: count what\'s left at each month end and let the books follow.',
  tldr: `
1. Record purchases of stock as costs, as usual ([read more](help:inventory-monthly#accounts)).
2. At each month end, count what's left and enter its value ([read more](help:inventory-monthly#month-end)).
3. The **Monthly snapshot** shows the month's true gross profit ([read more](help:inventory-monthly#snapshot)).`,
  sections: [
    {
      id: 'why',
      title: 'Why count at month end',
      text: `
Tracking every item on every line takes work. If you buy in bulk and sell many small items, counting the stock once a month is often enough: the month's cost of sales is what you bought plus what you had at the start, less what is left at the end.`,
    },
    {
      id: 'accounts',
      title: 'The accounts',
      text: `
Purchases of stock go to a **Cost of Goods Sold** account (a purchases account) when bought. An **Inventory Asset** account holds the value of what is on hand at the last count. The month-end entry moves the difference between the two.`,
    },
    {
      id: 'month-end',
      title: 'At month end',
      text: `
Count the stock and work out its value at cost. Enter the value on the **Monthly snapshot** for the month: Wendrosil records the change in Inventory Asset against Cost of Goods Sold, dated the last day of the month.`,
    },
    {
      id: 'costs',
      title: 'Product costs',
      text: `
To value a count, you need each product's cost. **Product cost history** lists the costs you entered and when; Home reminds you to check them every few months (set how often in **Settings → Books**).`,
    },
    {
      id: 'snapshot',
      title: 'The monthly snapshot',
      text: `
The **Monthly snapshot** shows, for one month, sales, cost of sales with the stock change, gross profit and margin, and the main expenses, next to the months before. It is the one page to look at each month.`,
    },
    {
      id: 'moving-in',
      title: 'Your first count',
      text: `
When you start, enter the value of the stock on hand on your start date as the opening balance of Inventory Asset ([read more](help:moving-in#steps)). The first month-end count then works from there.`,
    },
  ],
};

export const REPORT_GUIDES: HelpGuide[] = [readingReports, budgets, tracking, inventory, inventoryMonthly];
