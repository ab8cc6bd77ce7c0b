// The "Transactions" guides.
import type { HelpGuide } from '../types';

const findingTransactions: HelpGuide = {
  id: 'finding-transactions',
  title: 'Finding a transaction in a register or in Banking',
  summary: 'Narrowing a register, a bank list or the invoice and bill lists down to the transaction you\'re after.',
  tldr: `
- The search at the top of the window finds transactions by number, payee or amount, from any page.
- In a register, Banking or the invoice and bill lists, type in the search box: words, an amount, or **>$100** ([read more](help:finding-transactions#filter)).`,
  sections: [
    {
      id: 'filter',
      title: 'Searching and filtering a list',
      text: `
Registers, the **Added** and **Excluded** tabs of Banking, and the Invoices and Bills lists each have a search box. In a register, press Enter to search.

| Type | Finds |
|---|---|
| acme rent | lines holding both words, in the payee, memo, reference, account or date |
| 45.10 | amounts of exactly 45.10, and lines whose text holds 45.10 |
| >100 or >$100 | amounts above 100.00 |
| <=50 | amounts of 50.00 or less |
| $250 | amounts of exactly 250.00 |
| 03/ | dates in March (in Banking and the lists) |

Amounts are compared without their sign, so **>100** finds both money in and money out.

A register's **Filter** narrows it further: **Status** (all, reconciled, cleared, or neither), **Type** of transaction, **Payee** and **Date**. The button shows how many filters are set. To look across every account, use the **Transactions** report.`,
    },
  ],
};

const editingInRegister: HelpGuide = {
  id: 'editing-in-register',
  title: 'Changing a transaction right in the register',
  summary: 'Changing the date, payee, category or memo of a transaction without opening its form.',
  tldr: `
1. Open an account's register from the Chart of Accounts or Banking (**View register**).
2. Click a line: a strip opens under it to change it; **Save** keeps the change ([read more](help:editing-in-register#what-changes)).
3. What the strip can't change, the full transaction can ([read more](help:editing-in-register#protected)).`,
  sections: [
    {
      id: 'what-changes',
      title: 'What you can change in the strip',
      text: `
A register lists every transaction of one account with a running balance. Clicking a line opens a strip under it with what can be changed there, depending on the kind of transaction:

| Kind | Date | Payee | Category | Memo |
|---|---|---|---|---|
| expense, deposit, card credit | yes | yes | yes | yes |
| transfer | yes | no | the other account | yes |
| journal entry, payments and refunds | yes | no | no | yes |
| invoice, bill, credit memo, vendor credit | no | no | no | yes |

A new payee name typed in the strip is added to your payees. A transaction with more than two lines (a split) can't change its category here. From the strip you can also undo the line's bank match, or open the whole transaction.`,
    },
    {
      id: 'protected',
      title: 'What needs the full transaction',
      text: `
- Amounts and lines: open the transaction.
- Paychecks, builds and stock adjustments can't be changed in the strip at all.
- A reconciled line keeps its date, so it still agrees with the statement ([read more](help:reconciling#after)).
- Nothing dated in a closed period can change ([read more](help:closing-the-books#closing-date)).
- In a shared company, someone with **View only** sees the register but can't change it ([read more](help:people#roles)).`,
    },
  ],
};

const transfersAndJournalEntries: HelpGuide = {
  id: 'transfers-and-journal-entries',
  title: 'Transfers, card payments, and journal entries',
  summary: 'Moving money between your own accounts, paying off cards and loans, and entries that need both sides spelled out.',
  tldr: `
- Money between two of your accounts: a **transfer** ([read more](help:transfers-and-journal-entries#transfers)).
- Paying a credit card bill: a transfer to the card ([read more](help:transfers-and-journal-entries#credit-cards)).
- Anything else with no form of its own: a **journal entry** ([read more](help:transfers-and-journal-entries#journal-entries)).`,
  sections: [
    {
      id: 'transfers',
      title: 'Transfers',
      text: `
**+ New → Transfer**: choose the **From account** (where the money left), the **To account** (where it went), the **Amount** and the **Date**. A transfer is neither income nor an expense; it only moves money between your own accounts.

In Banking, choose the other account as the line's category; when the other account's line comes in too, it matches the same transfer, so it isn't counted twice.`,
    },
    {
      id: 'credit-cards',
      title: 'Paying off a credit card',
      text: `
A card payment from your bank is a transfer from the bank account to the card account: it lowers both what you have and what you owe. The purchases on the card were already counted as expenses when you added the card's lines.`,
    },
    {
      id: 'card-credits',
      title: 'Refunds on a card',
      text: `
A refund that comes back onto a card is a **card credit**: **+ New → Credit card credit**, or **Record credit** in Banking's **More banking actions** menu on a card account. Choose the vendor and the category the purchase went to, so the cost comes down again. In Banking, a card line of money in can also be added with that category.`,
    },
    {
      id: 'loans',
      title: 'Loans',
      text: `
Keep a liability account for each loan. The money you received is a transfer into the bank from the loan account. Each repayment is split: the principal part goes to the loan account, the interest part to an expense account for interest (add one named "Interest Expense" if you have none). Your lender's statement shows the split.`,
    },
    {
      id: 'journal-entries',
      title: 'Journal entries',
      text: `
A journal entry lists each account with a debit or a credit; the two columns must add up to the same total before it can be saved. Use one for things no other form covers: depreciation, an accountant's adjustment, moving an amount between two categories.

The badge beside the totals says **Balanced** once both columns agree. The **Journal** page lists every transaction in debit and credit form.

**Reversing entries.** For an accrual (a cost of this month you'll pay next month), turn on **Reverse it on** under the lines of a new entry and pick the date, usually the first day of the next month. Saving then makes the opposite entry on that date too, so the amount counts in this month only.

> Unsure which side is which? Under the lines, **What this entry does** explains the entry in plain words.`,
    },
  ],
};

const ownerMoney: HelpGuide = {
  id: 'owner-money',
  title: 'Money the owner puts in or takes out',
  summary: 'Recording money you take from the business, money you put in, and business costs you paid personally.',
  tldr: `
- Money you take out: an **owner's draw**, not an expense ([read more](help:owner-money#draws)).
- Money you put in: a contribution to **Owner's Equity** ([read more](help:owner-money#contributions)).
- A business cost paid from your own pocket: an expense paid by the owner ([read more](help:owner-money#paid-personally)).`,
  sections: [
    {
      id: 'draws',
      title: 'Taking money out',
      text: `
In a sole proprietorship or partnership, money you pay yourself is a **draw**: choose the equity account **Owner's Draw** as the category of the line in Banking. It lowers the business's equity and doesn't reduce profit. With several owners, add a draw account for each.

In a corporation, owners on payroll are paid by paycheck instead; ask your accountant.`,
    },
    {
      id: 'contributions',
      title: 'Putting money in',
      text: `
Money you put into the business from your own account is a contribution: choose the equity account **Owner's Equity** as the category of the deposit (or add an equity account such as "Owner's Contributions" to keep them apart). A loan you make to the business, to be paid back, goes to a liability account instead.`,
    },
    {
      id: 'paid-personally',
      title: 'Business costs you paid personally',
      text: `
Enter an expense with the business category as usual, and choose **Owner's Equity** (or your contributions account) as the account it was paid from. If the business pays you back later, record that payment to the same account, and it comes back to zero.`,
    },
    {
      id: 'year-end',
      title: 'At year end',
      text: `
Draws and contributions pile up through the year. Many accountants close them into the owner's capital account after the year ends with a journal entry ([read more](help:transfers-and-journal-entries#journal-entries)). Ask yours before doing it.`,
    },
  ],
};

const recurring: HelpGuide = {
  id: 'recurring',
  title: 'Recurring transactions',
  summary: 'Rent, subscriptions and regular invoices that Wendrosil makes for you, or reminds you of, on their dates.',
  tldr: `
1. Fill in the transaction once and choose **Save and make recurring…** ([read more](help:recurring#setting-up)).
2. Say how often, and whether Wendrosil creates it or reminds you.
3. Change or pause it on the **Recurring** page ([read more](help:recurring#changing)).`,
  sections: [
    {
      id: 'setting-up',
      title: 'Setting one up',
      text: `
Fill in the transaction as usual (an invoice, a bill, an expense, a deposit, a transfer or a journal entry) and choose **Save and make recurring…** from the save button's menu. In **Make it recurring**:

- **Name**: how it shows in the list, like "Office rent".
- **Every** and **Frequency**: every 1 month, every 2 weeks, every quarter, every year.
- **Next date**: when the next one is due.
- **Ends**: **Never**, **After a number of times**, or **On a date**.
- **When it's due**: **Remind me on Home, and I'll create it** (good when the amount changes), or **Create it automatically when I open Wendrosil**.

**+ Add** on the Recurring page makes one from a transaction you already saved.

> In a company shared between several computers, only one of them creates the automatic ones, so they are never made twice; on the others they show on Home as to create until it has.`,
    },
    {
      id: 'changing',
      title: 'Changing or stopping one',
      text: `
The **Recurring** page lists every template with its type, amount, how often, its next date and whether it is **Automatic** or a **Reminder**. A due one has **Create** (make it now) and **Skip** (move on to the next date without making it) in its menu.

Click a row to change its name, schedule or way of working; transactions already made stay as they are. Untick **Active (unticked pauses it)** to pause it; it then shows **Paused**, and **Finished** once it has run its number of times. **Delete…** removes the template; transactions it already made are kept.`,
    },
  ],
};

export const TRANSACTION_GUIDES: HelpGuide[] = [findingTransactions, editingInRegister, transfersAndJournalEntries, ownerMoney, recurring];
