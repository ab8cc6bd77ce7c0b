// The "Company and security" guides.
import type { HelpGuide } from '../types';
import { COMPUTER, KEY_STORE } from './words';

const chartOfAccounts: HelpGuide = {
  id: 'chart-of-accounts',
  title: 'Chart of accounts',
  summary: 'The list of accounts your books sort everything into, and how to keep it tidy.',
  tldr: `
- Every amount in your books lands in an account of one of five kinds ([read more](help:chart-of-accounts#kinds)).
- Add accounts as you need them ([read more](help:chart-of-accounts#adding)); merge or hide ones you don't ([read more](help:chart-of-accounts#keeping-it-clean)).`,
  sections: [
    {
      id: 'kinds',
      title: 'The kinds of accounts',
      text: `
| Kind | Holds | Examples |
|---|---|---|
| Assets | what the business has | bank accounts, money owed by customers, equipment |
| Liabilities | what it owes | credit cards, loans, sales tax to pay |
| Equity | what belongs to the owners | owner's contributions and draws, retained earnings |
| Income | money earned | sales, services, interest |
| Expenses | costs | rent, supplies, wages |

Assets, liabilities and equity make up the Balance Sheet; income and expenses the Profit & Loss.`,
    },
    {
      id: 'adding',
      title: 'Adding an account',
      text: `
On **Chart of Accounts**, **New account** asks **What kind of account?**, then its **Name** and, if you use them, a **Number**. Give it a name anyone would understand. Bank, card and loan accounts can take an **Opening balance** as of a date; it's recorded against Opening Balance Equity. Whether numbers show beside account names is your choice in **Settings → You**.

An account can also be added right from any account picker, with **Add account**. **Find an account…** at the top of the list finds one by name or number.`,
    },
    {
      id: 'keeping-it-clean',
      title: 'Keeping it clean',
      text: `
A short list is easier to use and to read.

- **Merging.** If two accounts hold the same kind of thing, open the one to drop and choose the account to keep under **Merge … into**. Its transactions, bank lines and rules move to the account you keep, then it is removed. This can't be undone.
- **Inactive accounts.** Untick **Active** on an account you no longer use: it is hidden when choosing an account, but its history stays. **Show inactive** lists them again.`,
    },
    {
      id: 'changing',
      title: 'Changing an account',
      text: `
Renaming an account changes its name everywhere, past reports included. Changing its kind moves its whole history to the other side of the reports, so ask your accountant first. Accounts Wendrosil relies on, like Accounts Receivable, can be renamed but not removed.`,
    },
  ],
};

const backups: HelpGuide = {
  id: 'backups',
  title: 'Backups and the company file',
  summary: 'Where your books are kept, the backups Wendrosil makes, and how to restore one.',
  tldr: `
1. Your books are one company file on this ${COMPUTER} ([read more](help:backups#company-file)).
2. Wendrosil backs it up by itself once a day ([read more](help:backups#automatic)).
3. Keep a copy somewhere else too ([read more](help:backups#off-site)).
4. **Restore…** beside a backup brings it back ([read more](help:backups#restoring)).`,
  sections: [
    {
      id: 'company-file',
      title: 'The company file',
      text: `
Everything of one company (transactions, contacts, settings) is in one company file, and its attached files are in the "attachments" folder beside it. **Settings → Company file → Company file & backups…** shows where the file is.

The menu beside **Open company…** has **New company…**, **Move company file…** (which takes the file and its attachments folder together) and **Save a copy…**.`,
    },
    {
      id: 'automatic',
      title: 'Automatic backups',
      text: `
Wendrosil backs up automatically once a day and before every upgrade, keeping the latest 30. Today's backup is made while you go on working. **Back up now** makes one whenever you like, for instance before a big import. The **Backups** list shows when each was made, why, and its size.`,
    },
    {
      id: 'off-site',
      title: 'A copy somewhere else',
      text: `
Backups sit beside the company file, so a lost or broken ${COMPUTER} takes both. Keep another copy elsewhere:

- **Move company file…** into a folder your cloud storage syncs, so every change is copied off this ${COMPUTER}. Quit Wendrosil on your other ${COMPUTER}s first ([read more](help:shared-folder#one-at-a-time)).
- **Save a copy…** onto another drive now and then.
- Or share the company through your Wendrosil account: the server keeps an encrypted copy ([read more](help:shared-folder#another-computer)).`,
    },
    {
      id: 'restoring',
      title: 'Restoring a backup',
      text: `
**Restore…** beside a backup (or **Open a backup file…** for one kept elsewhere) first tells you what the backup holds against your company file: how many changes would be undone, or that nothing changed since.

- **Open read-only** lets you look at it first. A banner says you're **Viewing a backup**; nothing can be changed there.
- **Restore** puts the backup in place of your company file. A backup of the file as it is now is saved first, so you can restore that if you change your mind.
- **Restore as a separate company…** keeps the backup as a company of its own, beside yours.`,
    },
  ],
};

const people: HelpGuide = {
  id: 'people',
  title: 'People and roles',
  summary: 'Letting your bookkeeper, accountant or partner into the books, each with their own access.',
  tldr: `
1. Share the company from **Settings → People** with **Share this company…** ([read more](help:people#inviting)).
2. **Invite someone** with their role, and give them the code ([read more](help:people#roles)).
3. When they've joined, check their key and give them access.`,
  sections: [
    {
      id: 'roles',
      title: 'Roles',
      text: `
| Role | May |
|---|---|
| Owner | everything; the owner can't be removed, and their role can't change |
| Admin | everything, including inviting and removing people and giving access |
| Accountant | what a bookkeeper may, and close periods |
| Bookkeeper | day-to-day work; not the closing date, protected numbers or people |
| View only | look at everything, change nothing |

An owner or admin changes someone's role with the select beside their name.`,
    },
    {
      id: 'inviting',
      title: 'Inviting someone',
      text: `
Each person uses their own Wendrosil account and keeps their own copy of the books on their own ${COMPUTER}; changes sync between the copies. Until the company is shared, the books stay on this ${COMPUTER}: **Share this company…** in **Settings → People** shares it first.

1. Under **Invite someone**, enter their **Name**, **Email** and **Role**.
2. Choose **How they get the invitation code**: **I'll give them the code myself** (more secure, and the default: the e-mail only says how to join, and the code is shown here once), or **Email them the code**.
3. **Send invitation**, and give them the code if you kept it.
4. They join with the code from Wendrosil on their ${COMPUTER} (**Join with an invitation code…** in the company menu). Their row then says they're waiting for access, and **Home** lists them too: **Check their key and give access…**, compare the key with the one Wendrosil shows them (in **Settings → You → Wendrosil account**, and where they joined) by phone or in person, and give it. They get an e-mail when it's done.

Invitations waiting to be used are listed under the people with the day their code expires; **Cancel** withdraws one.`,
    },
    {
      id: 'removing',
      title: 'Removing someone',
      text: `
An owner or admin removes a person with **Remove…** on their row; anyone can leave a company with **Leave…** on their own row. Their ${COMPUTER}s stop syncing the company; the copy already on them stays, as it was.`,
    },
    {
      id: 'not-saved',
      title: 'Changes that weren\'t saved',
      text: `
When two people change the same thing at once, or someone makes a change their role doesn't allow, the change from the other ${COMPUTER} is skipped, and a banner says so. **Changes to review** in **Settings → People** lists each one with its date; read it, make the change again if it was wanted, and **Dismiss** it.`,
    },
  ],
};

const sharedFolder: HelpGuide = {
  id: 'shared-folder',
  title: 'Using the company file on more than one computer',
  summary: `Working on the same books from two ${COMPUTER}s, safely.`,
  tldr: `
- The best way: share the company through your Wendrosil account ([read more](help:shared-folder#another-computer)).
- A company file in a shared folder opens on one ${COMPUTER} at a time ([read more](help:shared-folder#one-at-a-time)).`,
  sections: [
    {
      id: 'one-at-a-time',
      title: 'One computer at a time',
      text: `
A company file kept in a shared or cloud folder can be opened from several ${COMPUTER}s, but only one at a time may change it: two changing it at once would lose one set of changes when the folder syncs. Wendrosil marks the file as in use while it's open, and releases it when you close the company or quit.`,
    },
    {
      id: 'another-computer',
      title: 'Working from another computer',
      text: `
Share the company from **Settings → People** with your Wendrosil account. On the other ${COMPUTER}, sign in with the same account and open the shared company: each ${COMPUTER} keeps its own copy, and changes sync between them within seconds, even when both are used at once ([read more](help:people#inviting)).`,
    },
    {
      id: 'read-only',
      title: 'When it opens read-only',
      text: `
If the file is open on another ${COMPUTER}, it opens read-only here, with a banner naming who has it open and since when. You see the books as they were when you opened them, so neither of you loses changes. **Check again** reopens it once the other ${COMPUTER} has closed it.`,
    },
    {
      id: 'taken',
      title: 'When it says it\'s in use but isn\'t',
      text: `
If the other ${COMPUTER} was switched off or Wendrosil crashed there, the file can still be marked as in use. When you're sure it is closed there, **Open anyway…** takes it over. If both of you make changes, one set will be lost when the file syncs, so be sure first.`,
    },
  ],
};

const protection: HelpGuide = {
  id: 'protection',
  title: 'Protecting your company file',
  summary: 'Encrypting your books so that only you, and the people you choose, can open them.',
  tldr: `
1. **Settings → Books → Protection → Protect…** ([read more](help:protection#passwords)).
2. Choose your Wendrosil login or a password for the file.
3. Save the recovery key somewhere safe, away from this ${COMPUTER}.`,
  sections: [
    {
      id: 'what',
      title: 'What protection does',
      text: `
A protected company file is encrypted, and so are its backups: without the password or the recovery key, nobody can read it, even with a copy of the file. SSNs, tax IDs and bank account numbers are saved only encrypted, so Wendrosil asks to protect the file the first time you enter one.

This ${COMPUTER} keeps the key in the ${KEY_STORE}, so the file opens without asking; another ${COMPUTER} asks for the password once. The **Protection** card in **Settings → Books** shows the state: **Encrypted.**, what unlocks it, and whether it is unlocked on this ${COMPUTER}. **Lock on this ${COMPUTER}** locks it again, and **Ask for the password each time it opens on this ${COMPUTER}** stops it opening by itself.`,
    },
    {
      id: 'passwords',
      title: 'Your login or a password',
      text: `
**Protect…** opens **Protect this company file**. Choose how the file unlocks:

- **Unlock with my Wendrosil login**: you type your Wendrosil password (you need to be signed in).
- **Unlock with a password for this company file**: at least 10 characters, typed twice.

Next comes **Save your recovery key**: the only way back in if the password is forgotten. Wendrosil can't recover it for you. **Copy** it or **Save as a text file…**, print it or put it in a password manager, and don't keep it only on this ${COMPUTER} or in the same cloud folder as the company file. Tick **I've saved the recovery key somewhere safe**, then **Done** encrypts the file.

**Change password…** changes the password later; the recovery key stays the same.`,
    },
    {
      id: 'other-macs',
      title: `Your other ${COMPUTER}s`,
      text: `
Older versions of Wendrosil can't open an encrypted file. Update Wendrosil on your other ${COMPUTER}s first, then protect the file. Each of them asks for the password (or your Wendrosil login) once, and remembers it.`,
    },
    {
      id: 'encrypting',
      title: 'Encrypting the whole file',
      text: `
A file can be protected with only its SSNs, tax IDs and bank account numbers encrypted, for instance when encrypting the rest failed or was put off. Settings and a banner then say "Only SSNs, tax IDs and bank account numbers are encrypted." **Encrypt…** finishes the job: everything in the file and its backups gets encrypted, with the same password and recovery key. A backup is made first, and the window reloads afterwards.`,
    },
    {
      id: 'older-backups',
      title: 'Backups from before',
      text: `
Backups made before the file was encrypted are not encrypted, and backups made before a password change keep the old password. If old backups must not be readable, delete them from the backups folder once you're sure you won't need them ([read more](help:backups#automatic)).`,
    },
  ],
};

const checkMyBooks: HelpGuide = {
  id: 'check-my-books',
  title: 'Check my books',
  summary: 'A quick check that finds the kinds of mistakes that throw reports off.',
  tldr: `
1. **Settings → Books**, **Check my books**, **Check now**.
2. Open each thing it lists and correct it ([read more](help:check-my-books#what)).
3. **Check again** until it says "Your books check out."`,
  sections: [
    {
      id: 'what',
      title: 'What it checks',
      text: `
The check confirms every entry balances, opens as entered, and is applied correctly. Nothing is changed, so it's safe to run any time, even on books you can only view.

It lists "1 thing to fix" or how many things, each with the transaction (its kind, number, payee and date) as a link that opens it, and what is wrong beside it. Wendrosil also runs the check once each time it starts; when it finds something, a banner says "Check my books found … to fix." with **Review**, which opens this card.`,
    },
    {
      id: 'before',
      title: 'Before you close a period',
      text: `
Run the check before setting the closing date, so nothing is locked in with a mistake ([read more](help:closing-the-books#closing-date)). Mistakes dated in a closed period can only be corrected after moving the closing date back.`,
    },
    {
      id: 'unbalanced',
      title: 'Debits and credits apart',
      text: `
"Debits and credits are … apart." The transaction's lines don't add up to zero, which throws the Balance Sheet off. Open it and correct the line amounts so they balance, or delete it and enter it again. It usually comes from an import.`,
    },
    {
      id: 'overapplied',
      title: 'Applied more than its total',
      text: `
"Paid or credited … more than its total." (on an invoice or bill) or "Applied … more than its total." (on a payment or credit). Open the payments and credits and lower what they apply, or correct the document's total if it was entered too low.`,
    },
    {
      id: 'mismatched',
      title: 'Applied to something it can\'t pay',
      text: `
"Applied to …, which it can't pay." A payment or credit is applied to a document it can't settle: a customer payment to a bill, a refund to an invoice, or a document of another customer or vendor. Open the payment and apply it to the right document instead.

The check also points out documents with no line on the account they're for ("Has no … line, so it can't open as entered."): an expense without a bank or card account, or an invoice without Accounts Receivable. Open it and choose the account.`,
    },
    {
      id: 'late_reconciled',
      title: 'Reconciled, but dated after the statement',
      text: `
"Reconciled in … on the … statement, but dated after it." The transaction was ticked on a statement that ends before its date, usually because its date was changed afterwards. Put the right date back, or undo that reconciliation and reconcile again ([read more](help:reconciling#after)).`,
    },
  ],
};

export const COMPANY_GUIDES: HelpGuide[] = [chartOfAccounts, backups, people, sharedFolder, protection, checkMyBooks];
