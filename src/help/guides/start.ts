// The "Start here" guides.
import { isMacPlatform, KEYBOARD_SHORTCUTS, shortcutText, type KeyboardShortcut } from '../../ui';
import type { HelpGuide } from '../types';
import { COMPUTER } from './words';

const startHere: HelpGuide = {
  id: 'start-here',
  title: 'Start here',
  summary: 'What to do on your first day with Wendrosil, and the small routines that keep your books right after that.',
  tldr: `
1. Follow **Where to start** on Home, beginning with your company details ([read more](help:start-here#first-day)).
2. Bring in your bank lines each week and add them in **Banking** ([how](help:reviewing-bank-lines#reviewing)).
3. Once a month, reconcile your accounts and close the month ([how](help:closing-the-books#month-end)).
4. Stuck anywhere? Click **Need help?** at the top right of any page.`,
  sections: [
    {
      id: 'first-day',
      title: 'Your first day',
      text: `
Home starts with a short checklist, **Where to start**, with the steps that get a new company going. Each step ticks itself off once it's done, so you can do them in any order; click a step's title to do it.

1. **Add your company details**: your business name, address, email and phone go on invoices and statements (**Settings → Company**).
2. **Add your bank and credit card accounts** in Banking.
3. **Add customers and vendors** (if it applies): import a list, or add them one at a time ([read more](help:importing-contacts)).
4. **Track inventory, if you keep stock**: **Yes, track inventory** or **Not now** ([read more](help:inventory#turning-on)).
5. **Import your bank transactions**: a file from your bank, or a connection to it ([read more](help:reviewing-bank-lines#getting-lines)).
6. **Review and categorize them** in Banking ([read more](help:reviewing-bank-lines#reviewing)).
7. **Confirm your settings**: your name, how the screens look, and whether reports open on the cash or accrual basis (**Settings → You**).

**Skip** passes over a step that doesn't apply, and **Hide** puts the checklist away. Kept your books in another app until now? **Here's how to bring everything over** ([read more](help:moving-in)).

> You don't need to set everything up before you start: Wendrosil comes with a ready chart of accounts, and you can change it at any time.`,
    },
    {
      id: 'each-week',
      title: 'Each week',
      text: `
A few minutes a week keeps the books from piling up:

- Import your bank and card lines and work through **For review** in Banking. Most lines need only a category; lines that match something you already entered just need **Match**.
- Send the invoices you owe customers and record the payments that came in ([read more](help:receiving-payments)).
- Enter the bills that arrived and pay the ones that are due ([read more](help:bills-and-expenses)).
- Glance at Home: it lists what needs attention, such as overdue invoices and bills due this week.`,
    },
    {
      id: 'each-month',
      title: 'Each month',
      text: `
When a bank or card statement arrives:

1. Reconcile the account against the statement ([read more](help:reconciling)).
2. Run **Check my books** in **Settings → Books** and fix anything it finds ([read more](help:check-my-books)).
3. Look over the Profit & Loss and the Balance Sheet ([what's in each](help:reading-reports)).
4. Set the closing date so the finished month can't change by accident ([read more](help:closing-the-books#closing-date)).`,
    },
    {
      id: 'finding-help',
      title: 'Finding help',
      text: `
- **Need help?** at the top right of every page opens the guide for that page over it, so you keep your place.
- Links named **How this works** or a small **?** beside a heading open the guide at the part that explains it.
- **Help & guides** at the bottom of the sidebar opens this page, with every guide and a search.
- The search box at the top of the window also finds guide sections: type three letters or more.
- **Send feedback…** under the list of guides sends a message to the people who make Wendrosil.`,
    },
  ],
};

const movingIn: HelpGuide = {
  id: 'moving-in',
  title: 'Moving from QuickBooks, Xero, or another app',
  summary: 'How to bring your books over as they stood on your start date, and carry on from there.',
  tldr: `
1. Open **Settings → Company file → Bring data from QuickBooks or another app…** and choose where you're **Coming from**.
2. Pick your start date: usually today ([read more](help:moving-in#start-date)).
3. Work down the seven steps, importing a report from your old app in each ([read more](help:moving-in#steps)).
4. Check that the balances agree with your old app ([read more](help:moving-in#opening-balance-equity)).`,
  sections: [
    {
      id: 'start-date',
      title: 'Choosing a start date',
      text: `
Your start date is the first day kept in Wendrosil: the day you stop using your old app, usually today (**Start today**). Every report you bring over from the old app is run as of the day before.

If your start date is some days back, the invoices, bills and journal entries you recorded in your old app since then need to come over too: **Catch up from the Journal…** brings them in (bank lines come in with your bank files). Or start today and run your reports as of yesterday.

Want the whole year in Wendrosil? **Starting earlier, like January 1?** on the page explains how: start on the first day of the year and bring over the year's invoices, bills and bank lines too.`,
    },
    {
      id: 'steps',
      title: 'The steps',
      text: `
Each step opens an importer for a report you export from your old app; the page shows how to export each one for the app you chose. A finished step shows ✓. Skip any step that doesn't apply (**Skip**, and **Skipped · Undo** to take it back).

1. **Pick your start date.**
2. **Your chart of accounts** (optional): **Import account list…** brings your accounts over with their exact types.
3. **Opening balances**: **Import Trial Balance…** as of the day before your start date sets every account's balance at once: bank accounts, what customers owe you, what you owe, loans, and the year so far. Accounts you don't have are added. No trial balance? Add each bank account with its balance instead.
4. **The year so far, month by month** (optional): **Import Profit and Loss by Month…** splits the year's totals into months, without changing them, so this year's reports compare month by month.
5. **Customers, vendors, and what's still open**: import your **Customers** and **Vendors** lists ([read more](help:importing-contacts)), then the **Open invoices (A/R)** and **Open bills (A/P)** on your start date, so payments can be applied to them as usual.
6. **Invoices and bills since your start date** (optional): **Import invoices or bills…**, when your start date is in the past.
7. **Bank transactions since your start date**: **Import transactions…** in Banking. Earlier lines are left out; a line put to Accounts Receivable or Accounts Payable pays that customer's or vendor's open invoices or bills.

Every import shows a preview first, and importing the same file twice adds nothing twice.`,
    },
    {
      id: 'no-rework',
      title: 'What you don\'t need to redo',
      text: `
You don't re-enter old transactions. The trial balance brings each account's balance on the start date, the open invoices and bills come over one by one so they can be paid as usual, and the profit and loss by month fills in the months of the year. Everything else before the start date stays in your old app, where you can still look it up.

Payments you recorded in your old app for invoices and bills that came over can be linked to them, so nothing shows as open twice.`,
    },
    {
      id: 'opening-balance-equity',
      title: 'Opening Balance Equity',
      text: `
Each opening balance needs a second side. Wendrosil puts it in an equity account named **Opening Balance Equity**. The trial balance import refuses a trial balance whose debits and credits differ, so a complete one leaves the books in balance.

Once everything is in, compare the Balance Sheet on the day before your start date with your old app's, account by account. If Opening Balance Equity holds an amount your old app's balance sheet didn't have, something is missing or came over twice; ask your accountant where it belongs.`,
    },
  ],
};

const closingTheBooks: HelpGuide = {
  id: 'closing-the-books',
  title: 'Closing a month or a year',
  summary: 'How to finish a month or a year so its figures are right and stay that way.',
  tldr: `
1. Bring in every bank line of the month and reconcile each account ([read more](help:reconciling)).
2. Run **Check my books** and fix what it finds ([read more](help:check-my-books)).
3. Look over the reports for the month ([read more](help:closing-the-books#review)).
4. Set the closing date in **Settings → Books** ([read more](help:closing-the-books#closing-date)).`,
  sections: [
    {
      id: 'month-end',
      title: 'At the end of a month',
      text: `
1. Import the last bank and card lines of the month and clear **For review** in Banking.
2. Enter the month's bills and invoices that haven't been entered yet, dated in the month they belong to.
3. Record any payroll and payroll tax payments of the month.
4. If you count stock at month end, enter the count ([read more](help:inventory-monthly#month-end)).
5. Reconcile each bank and card account against its statement.`,
    },
    {
      id: 'review',
      title: 'Reviewing the month',
      text: `
- **Profit & Loss** for the month: does each income and expense line look like a normal month? A line far off usually means something was put in the wrong category.
- **Balance Sheet** at the month's end: bank balances should equal the reconciled statement balances, and **Accounts Receivable** and **Accounts Payable** should equal the A/R and A/P Aging totals.
- **Check my books** in **Settings → Books** finds transactions that don't balance, payments applied for more than the document, and more ([read more](help:check-my-books)).`,
    },
    {
      id: 'closing-date',
      title: 'Setting the closing date',
      text: `
In **Settings → Books**, **Close the books through** takes a date. Once it is set, nothing dated on or before it can be added, changed, voided, re-dated or deleted. Anyone who tries sees that the books are closed through that date.

To change something in a closed period, move the closing date back first, make the change, and set it again. **Remove closing date** takes it away altogether.

In a shared company only the owner, an admin or the accountant can change the closing date; everyone else sees the field but can't change it.

> Close a month once it's reconciled and reviewed, and a year once your tax return is done.`,
    },
    {
      id: 'year-end',
      title: 'At the end of the year',
      text: `
There is no year-end entry to make: the Balance Sheet moves the year's profit into **Retained Earnings** by itself, and the new year's Profit & Loss starts from zero.

1. Close December as for any month.
2. Give your accountant the reports they ask for, usually the Profit & Loss and the Balance Sheet for the year, and the General Ledger.
3. Send 1099s to contractors ([read more](help:form-1099)) and W-2s to employees ([read more](help:payroll-reports#wages)).
4. Move any owner's draws and contributions as your accountant advises ([read more](help:owner-money#year-end)).
5. Once the tax return is filed, set the closing date to the last day of the year.

The first month of the fiscal year is set in **Settings → Books** under **Fiscal year starts in**.`,
    },
  ],
};

const modifierWord = () => (isMacPlatform() ? 'Cmd' : 'Ctrl');

// One bulleted line per shortcut: the keys in bold, a colon, what they do.
function shortcutLines(shortcuts: readonly KeyboardShortcut[]): string {
  const isMac = isMacPlatform();
  return shortcuts.map((s) => `- **${shortcutText(s.key, s.shift, isMac)}**: ${s.label}`).join('\n');
}

const NOT_CREATING = new Set(['save', 'backup', 'settings', 'help']);
const creating = KEYBOARD_SHORTCUTS.filter((s) => !NOT_CREATING.has(s.action));
const saving = KEYBOARD_SHORTCUTS.filter((s) => s.action === 'save' || s.action === 'backup');
const elsewhere = KEYBOARD_SHORTCUTS.filter((s) => s.action === 'settings' || s.action === 'help');

const keyboardShortcuts: HelpGuide = {
  id: 'keyboard-shortcuts',
  title: 'Keyboard shortcuts',
  summary: `Keys that start a new transaction, save, search and move around without the mouse (with ${modifierWord()}).`,
  tldr: `
- **${shortcutText('k', false, isMacPlatform())}** jumps to the search at the top: type a page, a person or a question.
- **${shortcutText('n', false, isMacPlatform())}** opens the **+ New** menu.
- In a date field, type **t** for today, or just the day, like **15**.`,
  sections: [
    {
      id: 'creating',
      title: 'Starting a transaction',
      text: `
${shortcutLines(creating)}

**${shortcutText('n', false, isMacPlatform())}** opens the **+ New** menu with every kind of transaction. In the search at the top you can also type a kind and a name, like **invoice Acme**, to start an invoice for Acme.`,
    },
    {
      id: 'everything-else',
      title: 'Moving around',
      text: `
${shortcutLines(elsewhere)}
- **${shortcutText('k', false, isMacPlatform())}**: Search for a page, a person, a transaction or a help section
- **${shortcutText('p', false, isMacPlatform())}**: Print the page, where it has a print button

In lists and menus, the arrow keys move, Enter opens and Escape closes.`,
    },
    {
      id: 'saving',
      title: 'Saving',
      text: `
${shortcutLines(saving)}

Leaving a form you've changed, by the sidebar, the search or a shortcut, asks first whether to save it. In a dialog, Escape asks before throwing away what you typed.`,
    },
    {
      id: 'dates',
      title: 'Typing dates',
      text: `
Date fields show MM/DD/YYYY but take shorter forms:

| You type | You get |
|---|---|
| t | today |
| 15 | the 15th of this month |
| 3/15 | March 15 of this year |
| 0315 | March 15 of this year |
| 031526 | March 15, 2026 |
| 3/15/26 | March 15, 2026 |

- **Up** and **Down** arrows move the date a day later or earlier.
- **Alt+Down** opens the calendar; Escape closes it.
- Enter or leaving the field keeps the date; a date that can't be read puts back the one before.`,
    },
    {
      id: 'notes-editor',
      title: 'The notes editor',
      text: `
The notes pages of a management report have a small editor. Its toolbar buttons: **Heading** and **Text** change the kind of paragraph, **B**, **I** and **U** make text bold, italic or underlined, and **• List** and **1. List** start a bulleted or numbered list.

The usual keys work too: **${modifierWord()}+B** for bold, **${modifierWord()}+I** for italic and **${modifierWord()}+U** for underline.`,
    },
  ],
};

export const START_GUIDES: HelpGuide[] = [startHere, movingIn, closingTheBooks, keyboardShortcuts];
