// The "Bills and vendors" guides.
import type { HelpGuide } from '../types';

const billsAndExpenses: HelpGuide = {
  id: 'bills-and-expenses',
  title: 'Bills, expenses, and paying them',
  summary: 'When to enter a bill and when an expense, how to pay bills, and choosing the right category.',
  tldr: `
1. Something to pay later: enter a **bill** ([read more](help:bills-and-expenses#bills)).
2. Already paid (card, cash, debit): enter an **expense** ([read more](help:bills-and-expenses#expenses)).
3. Pay bills with **Pay bills** ([read more](help:bills-and-expenses#paying)).`,
  sections: [
    {
      id: 'bill-or-expense',
      title: 'A bill or an expense?',
      text: `
| You got | Enter |
|---|---|
| an invoice from a vendor, to pay later | a bill |
| a receipt for something already paid | an expense |
| a card or bank charge in Banking | add it there: it becomes an expense |

A bill waits in **Accounts Payable** until you pay it, so you can see what you owe. An expense is paid the moment it is entered, from the account you choose.`,
    },
    {
      id: 'bills',
      title: 'Entering a bill',
      text: `
**+ New → Bill**: choose the **Vendor**, enter their **Bill no.**, the **Bill date** and the **Terms** (the **Due date** follows), then a line for each thing bought with its category and amount. Items you track in stock go on item lines ([read more](help:inventory#buying)).

Drop a bill's PDF, photo or CSV onto the window to fill the bill in: Wendrosil reads the vendor, the dates, the number and the lines for you to check, and keeps the file with the bill. If a bill of the same vendor and number or amount is already in your books, the form says so before you enter it twice.

**Save and schedule payment** saves it and plans when to pay it ([read more](help:bills-and-expenses#paying)).`,
    },
    {
      id: 'paying',
      title: 'Paying bills',
      text: `
**Pay bills** (**+ New → Pay bills**, or the Bills page) lists the open bills with their due dates and open balances; **Vendor (optional filter)** narrows them to one vendor. Enter what to pay on each (or tick **Pay all bills in full**), choose **Pay from** and the **Payment date**, and **Pay by**:

- **Check**: tick **Print later** to print it with others, numbered when printed ([read more](help:printing-checks)).
- **Your bank's bill pay**: set it up in your bank's bill pay, then record it here.
- **ACH file for your bank (NACHA)**: record it, then make the ACH file on the Bills page and upload it to your bank ([read more](help:pay-by-ach)).
- **Other (cash, card, wire)**: record it once it's paid.

A vendor credit applied to a bill lowers what is left to pay on it ([read more](help:vendor-credits#applying)). A payment dated later is scheduled instead (**Schedule payments**); the Bills list shows "Pay" and the date, and Home's **Needs attention** card lists the payments due within the week.`,
    },
    {
      id: 'expenses',
      title: 'Entering an expense',
      text: `
**+ New → Expense**: choose the account it was paid from (a bank or card account), the payee, the date and a line per category. Drop a receipt's PDF or photo onto the window to fill it in; the receipt is kept with the expense.

An expense entered for something not paid yet can become a bill with **Change to bill…**.

Most expenses don't need to be typed at all: import your bank and card lines and add them in Banking, where each line becomes an expense ([read more](help:reviewing-bank-lines#reviewing)). The **Expenses** page lists them all.`,
    },
    {
      id: 'category',
      title: 'Choosing a category',
      text: `
The category is the account the cost is counted in on the Profit & Loss, such as **Rent**, **Supplies** or **Advertising**. Pick the one your accountant would expect; when in doubt, a plain name that says what it was is better than **Miscellaneous**.

- Something that lasts for years, like a computer or a vehicle, may belong in a fixed asset account instead: ask your accountant.
- Money you paid yourself isn't an expense ([read more](help:owner-money#draws)).
- Paying off a card or a loan isn't an expense either: it is a transfer ([read more](help:transfers-and-journal-entries#credit-cards)).`,
    },
  ],
};

const purchaseOrders: HelpGuide = {
  id: 'purchase-orders',
  title: 'Purchase orders',
  summary: 'Ordering from a vendor in writing, and turning what arrives into a bill.',
  tldr: `
1. **New purchase order**: vendor, items, quantities, costs ([read more](help:purchase-orders#making)).
2. Print or email it to the vendor.
3. When their bill comes, make the bill from the order ([read more](help:purchase-orders#billing)).`,
  sections: [
    {
      id: 'making',
      title: 'Making a purchase order',
      text: `
**New purchase order** on the Purchase orders page (or **+ New → Purchase order**): choose the **Vendor**, **Ship to** (where it's delivered), the **Expected** date, and a line per item or category with its **Qty** and **Unit cost**. A **Message to vendor** is printed on it. **Save purchase order** gives it the next **PO #**.

A purchase order changes nothing in your books: it's a record of what you ordered. **Print / PDF** or **Email** sends it to the vendor. The list shows each order as **Open**, **Partly billed**, **Billed** or **Closed**; it shows the open ones until you choose **All**.`,
    },
    {
      id: 'billing',
      title: 'Making the bill',
      text: `
When the vendor's bill arrives, **Create bill** on the order (or start a bill for that vendor and choose **Bill from a purchase order**). Under **Billing now**, enter what this bill covers: only what arrived. The rest stays open on the order, which shows as **Partly billed** until it's all billed.

If the rest won't come, **Close it (the rest won't come)**. **Reopen** opens a closed order again.`,
    },
  ],
};

const vendorCredits: HelpGuide = {
  id: 'vendor-credits',
  title: 'Vendor credits',
  summary: 'Recording a credit a vendor gives you, using it on bills, and getting money back.',
  tldr: `
1. **+ New → Vendor credit** for what the vendor owes you back ([read more](help:vendor-credits#entering)).
2. Apply it to their open bills ([read more](help:vendor-credits#applying)).
3. Money back from the vendor is a **Refund from vendor** ([read more](help:vendor-credits#left-over)).`,
  sections: [
    {
      id: 'entering',
      title: 'Entering a vendor credit',
      text: `
A vendor credit (**+ New → Vendor credit**) is the opposite of a bill: choose the vendor, enter their **Credit no.**, and lines for what was credited, in the same categories the bill used. Returned stock leaves your inventory.`,
    },
    {
      id: 'applying',
      title: 'Using it on a bill',
      text: `
On the vendor credit itself, the vendor's open bills are listed: enter under **Apply** how much of the credit goes to each. The bill's balance drops by that much, so you pay only the rest in **Pay bills**. A bill covered by credit alone is paid without any money moving.`,
    },
    {
      id: 'later',
      title: 'Keeping a credit for later',
      text: `
When the vendor has no open bills yet, the credit stays available: open it again once their next bill is in and apply it there, or keep it for a refund from them ([read more](help:vendor-credits#left-over)).`,
    },
    {
      id: 'left-over',
      title: 'When the vendor pays you back',
      text: `
If the vendor sends a check or a transfer instead, record it with **+ New → Refund from vendor**: choose the vendor, the credit it settles and the account the money went into. In Banking, the deposit then matches the refund.`,
    },
    {
      id: 'category',
      title: 'Which category to use',
      text: `
Use the category of the bill that was credited, so the cost comes down where it went up. A general discount or rebate can go to the same expense account, or to an income account your accountant names.`,
    },
  ],
};

const printingChecks: HelpGuide = {
  id: 'printing-checks',
  title: 'Printing checks',
  summary: 'Printing checks on check paper, keeping a queue to print later, and lining the print up.',
  tldr: `
1. Use voucher checks, with the check on top ([read more](help:printing-checks#paper)).
2. Pay bills by **Check** with **Print later** ([read more](help:printing-checks#print-later)).
3. **Print checks…** prints the queue; then say whether they printed right ([read more](help:printing-checks#after-printing)).`,
  sections: [
    {
      id: 'paper',
      title: 'Check paper',
      text: `
Wendrosil prints on voucher checks: one check at the top of a letter-size sheet, with two stubs below for you and the payee. Order them from your bank or a check printer with your account and routing numbers already printed. Load the paper with the first check up.

Blank check stock works too: tick **Print my company name and address on the check**.`,
    },
    {
      id: 'print-later',
      title: 'Printing now or later',
      text: `
When you pay bills by check, or write a paycheck, tick **Print later** to put the check in the queue; it is numbered when printed, so the numbers follow the paper in the printer. The Bills page says how many checks are waiting to print and their total.`,
    },
    {
      id: 'printing',
      title: 'Printing',
      text: `
**Print checks…** (in the Bills page's menu) opens **Print checks** with the waiting checks. Choose the **Bank account**, untick any to leave for later, enter the **First check number** of the paper in the printer, and print. A single check can be printed (again) from its own form.`,
    },
    {
      id: 'after-printing',
      title: 'After printing',
      text: `
Wendrosil then asks "Did all … checks print correctly?". If one didn't (a jam, a smudge), choose it under **If not, the first check that didn't print right**: checks before it keep their numbers; it and the rest wait to print again. Destroy or void the spoiled paper checks.`,
    },
    {
      id: 'alignment',
      title: 'Lining the print up',
      text: `
If the printing lands too high, low or to the side, open **Printing too high, low or to the side?** in the Print checks dialog. Print a test on plain paper and hold it against a check, then move the printing **Right** or **Down**, in inches (a minus moves it left or up). The setting is kept for next time.`,
    },
  ],
};

const payByAch: HelpGuide = {
  id: 'pay-by-ach',
  title: 'Paying bills by ACH through your bank',
  summary: 'Paying vendors straight into their bank accounts by uploading an ACH file to your online banking.',
  tldr: `
1. Ask your bank to turn on ACH file uploads and note its settings ([read more](help:pay-by-ach#before-you-start)).
2. Enter each vendor's bank details ([read more](help:pay-by-ach#vendor-bank-info)).
3. Pay bills by **ACH**, then **Create ACH file…** and upload it to your bank ([read more](help:pay-by-ach#uploading)).`,
  sections: [
    {
      id: 'how-it-works',
      title: 'How it works',
      text: `
Your bank can pay many vendors at once from one file in the standard ACH format. Wendrosil makes that file from the bills you paid by ACH. You upload it in your online banking; the bank sends each payment to the vendor's account, usually in one or two business days. Nothing is sent from Wendrosil itself.`,
    },
    {
      id: 'before-you-start',
      title: 'Before you start',
      text: `
Ask your bank for **ACH origination** or **ACH file upload** on your business account. The bank gives you a few settings for the file: your company ID, its own routing number, and sometimes an immediate origin and the company name to use. Enter them once in the **Create ACH file** dialog ([read more](help:pay-by-ach#bank-settings)).`,
    },
    {
      id: 'vendor-bank-info',
      title: 'The vendor\'s bank details',
      text: `
Open the vendor and fill in **Bank info for ACH payments**: the routing number (9 digits), the account number (4 to 17 digits) and whether it is checking or savings. The numbers are hidden once saved; **Show numbers** shows them.

Check the numbers against a voided check or the vendor's letterhead. A payment sent to the wrong account may not be recoverable.`,
    },
    {
      id: 'paying',
      title: 'Paying by ACH',
      text: `
In **Pay bills**, choose **ACH** as the method. Only vendors with bank details can be paid this way. The payments are recorded at once and wait for a file.`,
    },
    {
      id: 'making-the-file',
      title: 'Making the file',
      text: `
**Create ACH file…** in the Bills page's menu lists the ACH payments waiting for a file. Choose the account under **Pay from**, the day under **Money arrives on**, and the **Description vendors see**; untick any payment to leave it for a later file; check the total and save the file. The payments are marked as sent in that file, so they are never put in a second one.`,
    },
    {
      id: 'bank-settings',
      title: 'Your bank\'s settings',
      text: `
The dialog keeps your bank's ACH settings for each account you pay from:

| Setting | What to enter |
|---|---|
| Bank name | your bank, as on its instructions |
| Bank routing number | your bank's, 9 digits |
| Company ID | from your bank; usually 1 followed by your EIN |
| Immediate origin | from your bank; blank means the same as the Company ID |
| Company name on payments | what vendors see, up to 16 characters |

Copy them exactly from your bank's instructions. The **Description vendors see** on each file (up to 10 characters, like **PAYMENT**) shows on the vendor's bank statement.`,
    },
    {
      id: 'uploading',
      title: 'Uploading to your bank',
      text: `
Sign in to your online banking, find the ACH or payments upload, and upload the saved file. The bank shows a summary: check the number of payments and the total against Wendrosil's, then approve it.`,
    },
    {
      id: 'balanced',
      title: 'Balanced files',
      text: `
Some banks want a **balanced** file: besides the payments to vendors, it holds one withdrawal from your own account for each batch's total. Most banks take that withdrawal themselves and want it left out.

Leave **My bank wants a balanced file** off unless your bank asks for it. When it is on, enter your account's full number and whether it is checking or savings, so the withdrawal can be written into the file.`,
    },
    {
      id: 'mistakes',
      title: 'When something goes wrong',
      text: `
- The bank rejects the file: the message usually names the setting; fix it in the dialog and make the file again from the same payments.
- A vendor's payment comes back: void the payment in Wendrosil, fix the vendor's bank details, and pay the bill again.
- A file was uploaded twice: ask your bank to cancel the second right away.`,
    },
    {
      id: 'the-file',
      title: 'What\'s in the file',
      text: `
The file is plain text in the ACH format: a header with your bank and company, one entry per vendor with their routing and account numbers and the amount, and totals that the bank checks. It holds bank account numbers, so keep it private and delete it once the bank has it.`,
    },
  ],
};

const uncashedChecks: HelpGuide = {
  id: 'uncashed-checks',
  title: 'A check that wasn\'t cashed, got lost, or was voided',
  summary: 'What to do with a check that never cleared the bank, or one that was paid twice.',
  tldr: `
1. A check you won't send, or that got lost: **void** it ([read more](help:uncashed-checks#void)).
2. An old check that never cleared: ask the payee, then void it or reissue it ([read more](help:uncashed-checks#old-checks)).`,
  sections: [
    {
      id: 'void',
      title: 'Voiding a check',
      text: `
Open the check and choose **Void…**; you can say why. It stays in your books so its number isn't reused, but it moves no money. Anything it paid is unpaid again: a bill it paid is open again, ready to pay another way. The voided check shows **VOID** and what it **Was for**.

**Delete…** removes a transaction entirely, so its number no longer shows anywhere; keeping it void is usually better.

If the money already left the bank, don't void it: record it as a refund due from the payee instead. A check dated in a closed period can't be voided ([read more](help:closing-the-books#closing-date)).`,
    },
    {
      id: 'money-left',
      title: 'The money is still in the bank',
      text: `
Until a check is cashed the money is still in your account, but your books already show it as spent. That is why the bank's balance can be higher than the books': the difference is the checks that haven't cleared. When you reconcile they stay unticked.`,
    },
    {
      id: 'old-checks',
      title: 'Old checks that never cleared',
      text: `
When you reconcile, checks older than a few months that still haven't cleared are marked **May not have cleared**. Ask the payee whether they got it:

- Lost: void it and send a new one.
- They don't want it (a refund, say): void it.
- Nobody can be found: unclaimed money may have to be reported to your state after some years; ask your accountant.`,
    },
    {
      id: 'paid-twice',
      title: 'A bill paid twice',
      text: `
If a vendor cashed two payments for one bill, ask them for a refund or a credit. Record it as a vendor credit and use it on their next bill ([read more](help:vendor-credits)), or as a vendor refund when the money comes back ([read more](help:vendor-credits#left-over)).`,
    },
  ],
};

const form1099: HelpGuide = {
  id: 'form-1099',
  title: '1099s for contractors',
  summary: 'Tracking payments to contractors through the year and getting the totals for their 1099 forms.',
  tldr: `
1. Tick **Track for 1099** on each contractor's form ([read more](help:form-1099#tracking)).
2. In January, open **1099 vendors** for last year's totals ([read more](help:form-1099#report)).`,
  sections: [
    {
      id: 'tracking',
      title: 'Tracking contractors',
      text: `
Open the vendor and tick **Track for 1099 (contractors, rent, legal and other services)**. Enter their tax ID and address from their W-9 form. Every payment to them is then counted, however you paid: check, ACH, card or cash.

> Payments by card or through a payment app are reported by the card company, not by you; the 1099 vendors page shows them apart.`,
    },
    {
      id: 'report',
      title: 'The 1099 vendors page',
      text: `
**1099 vendors** lists, for the **Year** you choose, every vendor marked for 1099s with their **Tax ID** and what you paid them, split into **Paid from bank** and **Paid by card**; **Needs 1099** marks those you must file for. Copy the names, tax IDs and totals into the filing service or form you use, and send each contractor their copy by January 31.

Vendors you paid who aren't marked are listed too ("Not marked for 1099s. Contractors, landlords, and lawyers usually need one."), so none is missed.`,
    },
  ],
};

export const BILLS_GUIDES: HelpGuide[] = [billsAndExpenses, purchaseOrders, vendorCredits, printingChecks, payByAch, uncashedChecks, form1099];
