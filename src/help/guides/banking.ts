// The "Banking" guides.
import { COMPUTER } from './words';
import type { HelpGuide } from '../types';

const reviewingBankLines: HelpGuide = {
  id: 'reviewing-bank-lines',
  title: 'Reviewing bank lines in Banking',
  summary: 'Bringing in your bank and card lines and turning each into a transaction in your books.',
  tldr: `
1. Import a file from your bank, or download lines from it ([read more](help:reviewing-bank-lines#getting-lines)).
2. On **For review**, give each line a payee and a category and click **Add**, or **Match** it ([read more](help:reviewing-bank-lines#reviewing)).
3. Lines that aren't business go to **Exclude** ([read more](help:reviewing-bank-lines#excluding)).`,
  sections: [
    {
      id: 'getting-lines',
      title: 'Getting your lines in',
      text: `
On the **Banking** page, each bank and card account has a tab along the top with its balance and the number of lines waiting.

- **Import file** (in the page's menu) reads a CSV, Excel, OFX, QFX or QBO file from your bank, or a PDF statement. You can also drop the file anywhere on the page.
- Accounts connected to your bank download new lines when you click **Sync** ([read more](help:bank-downloads)).

A file imported twice doesn't bring its lines in twice. **Undo import** removes the last import's lines that are still waiting.`,
    },
    {
      id: 'reviewing',
      title: 'Reviewing a line',
      text: `
**For review** lists the lines not yet in your books. For each line:

- **Already in your books.** When it matches a transaction you entered (a check you wrote, a payment you recorded), click **Match** so it isn't counted twice.
- **New.** Choose the **Payee** (optional) and the **Category**, then **Add**. Wendrosil suggests both from the payee's earlier lines and from your rules.
- **A transfer.** Choose the other account as the category: the button becomes **Transfer** ([read more](help:transfers-and-journal-entries#transfers)).
- **An invoice or bill payment.** Banking offers the open invoice or bill of the same amount; adding the line records the payment against it.

Click a line to add a memo or attach a receipt before you add it.`,
    },
    {
      id: 'several',
      title: 'Several lines at once',
      text: `
Tick lines (Shift+click ticks a range) and use the bar above the list: **Set payee…**, **Set category…**, **Add selected**, **Exclude** or **Delete**.

**Match together…** matches several lines to one transaction, like a paycheck deposited to two accounts. A line that holds several things (a deposit of several payments) can be split from its menu with **Split…**.`,
    },
    {
      id: 'excluding',
      title: 'Excluding lines',
      text: `
**Exclude** in a line's menu keeps it out of your books: personal spending on a business card, a duplicate line from the bank. Excluded lines stay on the **Excluded** tab, and **Restore** sends one back to review.

**Delete** (with lines ticked) removes lines from review altogether; nothing in your books changes.`,
    },
    {
      id: 'undoing',
      title: 'Undoing a line',
      text: `
On the **Added** tab, **Undo** sends a line back to **For review**. A line that was added takes its transaction out of your books until you add it again; a matched line is just unmatched, and the transaction you entered stays.

**Change date…** moves the transactions of ticked lines to another date (for example into the right month); the lines keep the date the bank gave them.`,
    },
  ],
};

const bankDownloads: HelpGuide = {
  id: 'bank-downloads',
  title: 'Downloading transactions from your bank',
  summary: 'Connecting a bank or card account so new lines come in without files.',
  tldr: `
1. Sign in to your Wendrosil account ([read more](help:bank-downloads#account)).
2. In Banking, **Manage connections…** and connect your bank ([read more](help:bank-downloads#how-it-works)).
3. Click **Sync** to bring new lines in; review them as usual.`,
  sections: [
    {
      id: 'how-it-works',
      title: 'How it works',
      text: `
Bank downloads use a connection service that signs in to your bank with your permission and reads your account activity. Wendrosil asks it for new lines when you click **Sync** in Banking, and puts them on **For review**, just like an imported file. Nothing is added to your books until you add it.

Your bank sign-in is given to the connection service, never to Wendrosil.`,
    },
    {
      id: 'account',
      title: 'Your Wendrosil account',
      text: `
Downloads go through your Wendrosil account, so sign in first: **Settings → You → Wendrosil account**, or the account button at the top right. The same account works on every ${COMPUTER} you use.`,
    },
    {
      id: 'matching',
      title: 'Choosing which account gets the lines',
      text: `
When you connect a bank, each of its accounts is matched to an account in your books, or to a new one. Lines from before the date you choose are not downloaded, so they don't double what you already imported from files.`,
    },
    {
      id: 'reconnect',
      title: 'When a connection needs you',
      text: `
Banks ask you to sign in again from time to time, or after you change your password. The account's tab then shows **Reconnect**: click it and sign in to your bank again. No lines are lost; the next sync brings in what came meanwhile.`,
    },
    {
      id: 'disconnecting',
      title: 'Disconnecting',
      text: `
**Manage connections…** lists your connected banks. Disconnecting stops downloads; the lines and transactions already in your books stay.`,
    },
  ],
};

const bankRules: HelpGuide = {
  id: 'bank-rules',
  title: 'Bank rules',
  summary: 'Telling Wendrosil how to handle lines that come every month, so you review less.',
  tldr: `
1. From a line's menu, **Create rule…**; or **New rule** on the Rules page ([read more](help:bank-rules#making)).
2. Say which lines it applies to and what they become.
3. Rules fill in new lines for you, or add them by themselves ([read more](help:bank-rules#how-they-run)).`,
  sections: [
    {
      id: 'making',
      title: 'Making a rule',
      text: `
A rule has conditions and a result:

- **Conditions**: the description contains or is some text, the amount is in a range, the line is money in or money out, and which accounts it applies to.
- **Result**: the payee, the category (or a transfer account) and a memo.

Give it a **Rule name** you'll recognise. Creating a rule from a line starts it with that line's description, payee and category; lines waiting below that fit it use it at once.`,
    },
    {
      id: 'how-they-run',
      title: 'How rules run',
      text: `
Rules run on every new line, in the order of the Rules page; the first that fits wins. Normally a rule only fills in the payee and category and you still click **Add**. A rule set to add lines automatically adds them as soon as they're imported: the import's message says how many.

A line that matches something already in your books is offered for **Match** first, whatever the rules say.`,
    },
  ],
};

const reconciling: HelpGuide = {
  id: 'reconciling',
  title: 'Reconciling a bank or card account',
  summary: 'Checking your books against the bank\'s statement, line by line, so you know both agree.',
  tldr: `
1. In Banking, choose **Reconcile** for the account, and enter the statement's ending date and balance ([read more](help:reconciling#how)).
2. Tick every transaction that is on the statement.
3. When the difference is 0.00, click **Finish** ([read more](help:reconciling#after)).`,
  sections: [
    {
      id: 'how',
      title: 'How to reconcile',
      text: `
1. Have the statement in front of you, paper or PDF.
2. Open **Reconcile** from Banking's menu or from the account's register.
3. Enter the **Statement ending date** and the **Statement ending balance**. The **Beginning balance** comes from the last reconciliation and should equal the statement's opening balance.
4. Tick each transaction that appears on the statement. The **Cleared balance** moves with each tick.
5. When the **Difference** is 0.00, click **Finish**. You can attach the statement's PDF to the reconciliation.

Not done yet? Leave the page: your ticks are kept until you come back.`,
    },
    {
      id: 'difference',
      title: 'When there is a difference',
      text: `
- **A line on the statement isn't in your list.** Import or add it in Banking first (bank fees and interest are easy to miss).
- **Amounts differ by a few digits.** Look for a typo, or two digits swapped (the difference then divides by 9).
- **The beginning balance is off.** A transaction of an earlier, reconciled period was changed or deleted. **Past reconciliations** shows each one; the register shows which lines were reconciled.
- **Checks that haven't cleared** stay unticked; they are on a later statement ([read more](help:uncashed-checks#money-left)).`,
    },
    {
      id: 'after',
      title: 'After finishing',
      text: `
Reconciled transactions are marked in the register. Changing one asks first, since it would undo the agreement with the statement. **Past reconciliations** lists each one with its statement; the last can be opened again to fix a mistake.

Once a month is reconciled and reviewed, close it ([read more](help:closing-the-books#closing-date)).`,
    },
  ],
};

export const BANKING_GUIDES: HelpGuide[] = [reviewingBankLines, bankDownloads, bankRules, reconciling];
