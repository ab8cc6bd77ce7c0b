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
2. In Banking, **Connect a bank…** (later: **Manage connections…** in the page's menu) ([read more](help:bank-downloads#how-it-works)).
3. Click **Sync** to bring new lines in, then review them as usual.`,
  sections: [
    {
      id: 'how-it-works',
      title: 'How it works',
      text: `
Bank downloads go through Plaid, a connection service that signs in to your bank with your permission and reads your account activity. Plaid's sign-in page opens in your browser; Wendrosil never sees your bank password.

When you click **Sync** in Banking (or **Download now** in **Bank downloads**), Wendrosil asks for the new lines and puts them on **For review**, just like an imported file. Nothing is added to your books until you add it, and lines already there are never doubled.`,
    },
    {
      id: 'account',
      title: 'Your Wendrosil account',
      text: `
Connections belong to your Wendrosil account, so sign in first: **Settings → You**, or the account button at the top right. Until you do, **Bank downloads** says "Sign in to your Wendrosil account to connect a bank." with **Sign in…**. The same account works on every ${COMPUTER} you use.`,
    },
    {
      id: 'matching',
      title: 'Choosing which account gets the lines',
      text: `
Once a bank is connected, each of its accounts is listed in **Bank downloads**: choose the account in your books its lines go to with **Link to an account…**, or **Stop syncing this account**.

**Starting** is the first day synced. It is set for you so nothing doubles up with lines you imported from a file; **Set a date** changes it, and **Download everything instead** takes all the history the bank offers.`,
    },
    {
      id: 'reconnect',
      title: 'When a connection needs you',
      text: `
Banks ask you to sign in again from time to time, or after you change your password. The connection then says "The bank wants you to sign in again before downloads continue." with **Reconnect**: click it and sign in to your bank again. No lines are lost; the next sync brings in what came meanwhile.

**Download all again** reads everything again; lines already here aren't doubled.`,
    },
    {
      id: 'disconnecting',
      title: 'Disconnecting',
      text: `
**Disconnect…** on a connection in **Bank downloads** stops downloads for every company file that uses it. Lines already downloaded stay in your books.`,
    },
  ],
};

const bankRules: HelpGuide = {
  id: 'bank-rules',
  title: 'Bank rules',
  summary: 'Telling Wendrosil how to handle lines that come every month, so you review less.',
  tldr: `
1. From a line's menu, **Create rule…**; or **New rule** on the **Bank rules** page ([read more](help:bank-rules#making)).
2. Say which lines it applies to and what they become.
3. Rules fill in new lines for you, or add them by themselves ([read more](help:bank-rules#how-they-run)).`,
  sections: [
    {
      id: 'making',
      title: 'Making a rule',
      text: `
A rule has two parts:

- **When an imported line…** **Is in** an account (or any bank or card account), **And is** money in, money out or either, its **Description** contains, starts with or is exactly some **Text**, and optionally its amount is between **Amount at least** and **Amount at most**.
- **Then…** the **Payee**, the **Category** it goes to, and a **Memo** added to the transaction.

Give it a **Rule name** you'll recognise, then **Add rule**. Creating a rule from a line starts it with that line's description, payee and category; lines waiting below that fit it use it at once.`,
    },
    {
      id: 'how-they-run',
      title: 'How rules run',
      text: `
Rules run on every new line, in the order of the **Bank rules** page (**Move up** and **Move down** change it); the first that fits wins. Normally a rule only fills in the payee and category, and you still click **Add**.

With **Add matching lines automatically after import (no review needed)** ticked (**Auto-add** in the list), fitting lines are added as soon as they are imported; the import's message says how many. A line that matches something already in your books is offered for **Match** instead, whatever the rules say.

Untick **Active** to stop a rule for a while without deleting it.`,
    },
  ],
};

const reconciling: HelpGuide = {
  id: 'reconciling',
  title: 'Reconciling a bank or card account',
  summary: 'Checking your books against the bank\'s statement, line by line, so you know both agree.',
  tldr: `
1. In Banking, choose **Reconcile**, then the **Statement ending date** and **Statement ending balance** ([read more](help:reconciling#how)).
2. Tick every transaction that is on the statement.
3. When the **Difference** is 0.00, click **Finish reconciliation** ([read more](help:reconciling#after)).`,
  sections: [
    {
      id: 'how',
      title: 'How to reconcile',
      text: `
1. Have the statement in front of you, paper or PDF.
2. Open **Reconcile** from Banking's **More banking actions** menu, or from the account's register, and choose the **Account**.
3. Enter the **Statement ending date** and the **Statement ending balance** (for a card, the amount owed). The **Beginning balance** is the ending balance of your last reconciliation, and should equal the statement's opening balance.
4. Tick each transaction that appears on the statement. The **Cleared balance** moves with each tick. Lines the bank already showed (marked **C**) are ticked for you once you enter the balance; untick any that aren't on this statement.
5. When the **Difference** is 0.00, click **Finish reconciliation**.

**📎 Attach statement…**, or dropping the statement's PDF or photo on the page, keeps the statement with the reconciliation. Wendrosil reads the ending date, the balance and the account's last digits from it, and warns when they don't agree with what you entered; **Autofill** fills them in.

Not finished? Leave the page: your ticks, the date and the balance are kept for that account until you come back.`,
    },
    {
      id: 'difference',
      title: 'When there is a difference',
      text: `
- **A line on the statement isn't in the list.** Import or add it in Banking first; bank fees and interest are easy to miss.
- **Amounts differ by a few digits.** Look for a typo, or two digits swapped (the difference then divides by 9).
- **The beginning balance is off.** A statement may have been skipped, or a transaction of an earlier, reconciled period was changed or deleted. **Past reconciliations** lists each one with its statement.
- **Checks that haven't cleared** stay unticked; they'll be on a later statement. Payments outstanding for more than 90 days are pointed out ([read more](help:uncashed-checks#old-checks)).
- Transactions dated after the statement aren't listed; a note below the list counts them.`,
    },
    {
      id: 'after',
      title: 'After finishing',
      text: `
Reconciled transactions are marked in the register and no longer listed here. Changing or deleting one is refused until its reconciliation is undone, since it would undo the agreement with the statement.

**Past reconciliations** lists each one with its statement date, ending balance, number of lines and the day it was finished. **📎 View** opens its statement, and **Attach…** adds one later. **Undo last** on the newest one makes its transactions uncleared again, to fix a mistake and reconcile again.

Once a month is reconciled and reviewed, close it ([read more](help:closing-the-books#closing-date)).`,
    },
  ],
};

export const BANKING_GUIDES: HelpGuide[] = [reviewingBankLines, bankDownloads, bankRules, reconciling];
