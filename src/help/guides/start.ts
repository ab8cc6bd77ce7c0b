// The "Start here" guides.
import { isMacPlatform, KEYBOARD_SHORTCUTS, shortcutText, type KeyboardShortcut } from '../../ui';
import type { HelpGuide } from '../types';
import { COMPUTER } from './words';

const startHere: HelpGuide = {
  id: 'start-here',
  title: 'Start here',
  summary: 'What to do on your first day with Wendrosil, and the small routines that keep your books right after that.',
  tldr: `
1. Fill in your company details in **Settings → Company**, then follow **Where to start** on Home.
2. Bring in your bank lines each week and add them in **Banking** ([how](help:reviewing-bank-lines#reviewing)).
3. Once a month, reconcile your accounts and close the month ([how](help:closing-the-books#month-end)).
4. Stuck anywhere? Click **Need help?** at the top right of any page.`,
  sections: [
    {
      id: 'first-day',
      title: 'Your first day',
      text: `
Home shows a short checklist, **Where to start**, with the steps that get a new company going. Each step is ticked off by itself once it's done, so you can do them in any order and come back later.

1. **Company details.** Your business name, address, email and phone go on invoices and statements. Open **Settings → Company**.
2. **Your own settings.** Your name, how the screens look and whether account numbers show are set in **Settings → You**. They are just for you on this ${COMPUTER}.
3. **Bringing your books over.** If you kept books somewhere else, **Settings → Company file → Bring data from QuickBooks or another app…** walks you through it ([read more](help:moving-in)).
4. **Bank and card accounts.** Add each one in **Banking** with **Add account**, then import a file from your bank ([read more](help:reviewing-bank-lines#getting-lines)).
5. **Customers and vendors.** Add them as you go, or import a list ([read more](help:importing-contacts)).

> You don't need to set everything up before you start: Wendrosil fills in a sensible chart of accounts, and you can change it at any time.`,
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
  summary: 'How to bring your accounts, customers, vendors, products and open balances over from the app you used before.',
  tldr: `
1. Pick a start date: usually the first day of this year or of this quarter.
2. Open **Settings → Company file → Bring data from QuickBooks or another app…** and follow the steps.
3. Export each list from your old app as a spreadsheet or CSV file and import it in the step that asks for it.
4. Check that the balances match your old app on the start date ([read more](help:moving-in#opening-balance-equity)).`,
  sections: [
    {
      id: 'start-date',
      title: 'Choosing a start date',
      text: `
Your books in Wendrosil begin on a **start date**. Everything before it stays in your old app; Wendrosil holds the balances as they were on that day, and every transaction after it.

- The start of your fiscal year is the easiest choice: reports for the year are then complete in one place.
- The start of a quarter or a month works too, if the year is already well under way.
- Choose a date you have a bank statement for, so you can check the balances against it.`,
    },
    {
      id: 'steps',
      title: 'The steps',
      text: `
The moving-in steps take one list at a time, in an order where each builds on the last:

1. **Accounts.** Your chart of accounts. Wendrosil matches each account to one of its own kinds, and you can change the match before anything is added.
2. **Customers, vendors and employees.** Names, addresses, emails and phone numbers ([read more](help:importing-contacts)).
3. **Products and services.** Names, prices and costs ([read more](help:importing-products)).
4. **Opening balances.** What each account held on the start date, and the invoices and bills still open on that date.
5. **History** (optional). Sales or profit-and-loss totals of earlier months, so this year's reports can compare.

Each import shows a preview first, and importing the same file twice adds nothing twice. Your old app's help explains how to export each list; the step shows the usual way for the common apps.`,
    },
    {
      id: 'no-rework',
      title: 'What you don\'t need to redo',
      text: `
You don't need to re-enter old transactions. Open invoices and bills come over one by one, so customers' payments can be applied to them as usual; everything else before the start date is summed up in the opening balances.

If you keep using your old app for a few weeks after the start date, you can catch up later with a journal import of those weeks, and link the payments you already entered to the invoices and bills they paid.`,
    },
    {
      id: 'opening-balance-equity',
      title: 'Opening Balance Equity',
      text: `
Each opening balance needs a second side. Wendrosil puts it in an equity account named **Opening Balance Equity**. Once every balance is in, that account holds the difference between what the business owns and what it owes on the start date.

When your old app's balance sheet had retained earnings and owner's equity accounts, enter those balances too; Opening Balance Equity then comes to zero. If it doesn't, something is missing or entered twice: compare the Balance Sheet on the start date with your old app's, account by account.`,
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
