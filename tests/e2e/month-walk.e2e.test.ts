import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Locator, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, test } from 'vitest';
import { artifactsDir, freshHome, launchBrowser, openNewCompanySavePanel, openPage, startApp, type RunningApp } from './harness';
import { xlsxWorkbook } from './xlsxFile';

// A month of a small business kept through the pages only, as its owner would:
// a new company, its bank and card accounts, a customer, a vendor and a
// service; March 2026's invoice paid in part, bills, a card expense and a
// journal entry; the bank's and the card's statements imported, matched,
// added and the checking account reconciled; a product list from a
// spreadsheet. Then every figure of the reports, on both bases, against the
// month worked out by hand below.
//
// The month, as entered (debits positive):
//   02/28 opening balances: Business Checking +5,000.00, Visa Card −200.00 (owed),
//         Opening Balance Equity −4,800.00
//   03/05 invoice 1001, Harbor Cafe (Net 15, due 03/20): 10 × Design work 150.00 = 1,500.00
//         to Sales and "Travel to site" 50.00 to Other Income; A/R +1,550.00
//   03/06 bill B-101, Paper Supply Co (Net 30): Office Supplies 400.00
//   03/10 card expense, Ad Network: Advertising 120.00 on the Visa Card
//   03/12 bill B-101 paid by check 1001 from Business Checking: 400.00
//   03/15 journal entry: Owner's Draw +500.00, Business Checking −500.00
//   03/20 payment from Harbor Cafe: 600.00 into Business Checking, on invoice 1001
//   03/25 bill B-102, Paper Supply Co (due 04/24): Utilities 250.00, unpaid
//   from the statements, added on the Banking page:
//   03/18 OFFICE DEPOT 35.00 (Visa, Office Supplies), 03/22 CORNER CAFE 18.40
//         (Visa, Miscellaneous Expense), 03/28 MONTHLY SERVICE FEE 15.00
//         (checking, Bank Fees), 03/31 INTEREST PAYMENT 2.50 (checking, Other Income)
//
// On the cash basis the invoice counts only as far as it is paid, on the
// payment's date: 600.00 of 1,550.00, with its lines in running rounding
// (R(x) = x × 600 / 1,550): Sales R(1,500.00) = 580.645… → 580.65, Other Income
// R(1,550.00) − R(1,500.00) = 600.00 − 580.65 = 19.35. Bill B-101 counts in full
// on 03/12; the unpaid bill B-102 and the unpaid 950.00 of the invoice do not
// count at all, and A/R and A/P hold nothing.

type Rows = string[][];

// Accrual: income 1,500.00 + 50.00 + 2.50 = 1,552.50; expenses 120.00 + 15.00 +
// 18.40 + (400.00 + 35.00) + 250.00 = 838.40; net income 714.10.
const PROFIT_AND_LOSS_ACCRUAL: Rows = [
  ['Account', 'Amount'],
  ['Income'],
  ['Other Income', '52.50'],
  ['Sales', '1,500.00'],
  ['Total income', '1,552.50'],
  ['Expenses'],
  ['Advertising', '120.00'],
  ['Bank Fees', '15.00'],
  ['Miscellaneous Expense', '18.40'],
  ['Office Supplies', '435.00'],
  ['Utilities', '250.00'],
  ['Total expenses', '838.40'],
  ['Net income', '$714.10'],
];

// Cash: income 580.65 + (19.35 + 2.50) = 602.50; expenses without the unpaid
// utilities bill 588.40; net income 14.10.
const PROFIT_AND_LOSS_CASH: Rows = [
  ['Account', 'Amount'],
  ['Income'],
  ['Other Income', '21.85'],
  ['Sales', '580.65'],
  ['Total income', '602.50'],
  ['Expenses'],
  ['Advertising', '120.00'],
  ['Bank Fees', '15.00'],
  ['Miscellaneous Expense', '18.40'],
  ['Office Supplies', '435.00'],
  ['Total expenses', '588.40'],
  ['Net income', '$14.10'],
];

// Checking 5,000.00 − 400.00 − 500.00 + 600.00 − 15.00 + 2.50 = 4,687.50;
// A/R 1,550.00 − 600.00 = 950.00; A/P 400.00 − 400.00 + 250.00 = 250.00;
// Visa 200.00 + 120.00 + 35.00 + 18.40 = 373.40; equity 4,800.00 − 500.00 + 714.10
// = 5,014.10; 623.40 + 5,014.10 = 5,637.50 = 4,687.50 + 950.00.
const BALANCE_SHEET_ACCRUAL: Rows = [
  ['Account', 'Amount'],
  ['Assets'],
  ['Bank accounts'],
  ['Business Checking', '4,687.50'],
  ['Total bank accounts', '4,687.50'],
  ['Accounts receivable'],
  ['Accounts Receivable', '950.00'],
  ['Total accounts receivable', '950.00'],
  ['Total current assets', '5,637.50'],
  ['Total assets', '$5,637.50'],
  ['Liabilities'],
  ['Accounts payable'],
  ['Accounts Payable', '250.00'],
  ['Total accounts payable', '250.00'],
  ['Credit cards'],
  ['Visa Card', '373.40'],
  ['Total credit cards', '373.40'],
  ['Total current liabilities', '623.40'],
  ['Total liabilities', '623.40'],
  ['Equity'],
  ['Opening Balance Equity', '4,800.00'],
  ["Owner's Draw", '(500.00)'],
  ['Net income (this year)', '714.10'],
  ['Total equity', '5,014.10'],
  ['Total liabilities and equity Balanced', '$5,637.50'],
];

// Beside the end of February, when only the opening balances stood: the
// change and the change over February's figure, one decimal, halves away from
// zero (checking: −312.50 / 5,000.00 = −6.25%, so −6.3%; the equity's 214.10 /
// 4,800.00 = 4.46%; nothing in February gives no ratio).
const BALANCE_SHEET_AGAINST_FEBRUARY: Rows = [
  ['Account', 'Mar 31, 2026', 'Feb 28, 2026', '$ change', '% change'],
  ['Assets'],
  ['Bank accounts'],
  ['Business Checking', '4,687.50', '5,000.00', '(312.50)', '−6.3%'],
  ['Total bank accounts', '4,687.50', '5,000.00', '(312.50)', '−6.3%'],
  ['Accounts receivable'],
  ['Accounts Receivable', '950.00', '0.00', '950.00', '—'],
  ['Total accounts receivable', '950.00', '0.00', '950.00', '—'],
  ['Total current assets', '5,637.50', '5,000.00', '637.50', '12.8%'],
  ['Total assets', '$5,637.50', '$5,000.00', '$637.50', '12.8%'],
  ['Liabilities'],
  ['Accounts payable'],
  ['Accounts Payable', '250.00', '0.00', '250.00', '—'],
  ['Total accounts payable', '250.00', '0.00', '250.00', '—'],
  ['Credit cards'],
  ['Visa Card', '373.40', '200.00', '173.40', '86.7%'],
  ['Total credit cards', '373.40', '200.00', '173.40', '86.7%'],
  ['Total current liabilities', '623.40', '200.00', '423.40', '211.7%'],
  ['Total liabilities', '623.40', '200.00', '423.40', '211.7%'],
  ['Equity'],
  ['Opening Balance Equity', '4,800.00', '4,800.00', '0.00', '0.0%'],
  ["Owner's Draw", '(500.00)', '0.00', '(500.00)', '—'],
  ['Net income (this year)', '714.10', '0.00', '714.10', '—'],
  ['Total equity', '5,014.10', '4,800.00', '214.10', '4.5%'],
  ['Total liabilities and equity Balanced', '$5,637.50', '$5,000.00', '$637.50', '12.8%'],
];

// Cash: no receivable or payable; equity 4,800.00 − 500.00 + 14.10 = 4,314.10;
// 373.40 + 4,314.10 = 4,687.50, the checking account.
const BALANCE_SHEET_CASH: Rows = [
  ['Account', 'Amount'],
  ['Assets'],
  ['Bank accounts'],
  ['Business Checking', '4,687.50'],
  ['Total bank accounts', '4,687.50'],
  ['Total current assets', '4,687.50'],
  ['Total assets', '$4,687.50'],
  ['Liabilities'],
  ['Credit cards'],
  ['Visa Card', '373.40'],
  ['Total credit cards', '373.40'],
  ['Total current liabilities', '373.40'],
  ['Total liabilities', '373.40'],
  ['Equity'],
  ['Opening Balance Equity', '4,800.00'],
  ["Owner's Draw", '(500.00)'],
  ['Net income (this year)', '14.10'],
  ['Total equity', '4,314.10'],
  ['Total liabilities and equity Balanced', '$4,687.50'],
];

// Debits 950.00 + 4,687.50 + 500.00 + 120.00 + 15.00 + 435.00 + 250.00 + 18.40 =
// 6,975.90; credits 250.00 + 373.40 + 4,800.00 + 1,500.00 + 52.50 = 6,975.90.
const TRIAL_BALANCE_ACCRUAL: Rows = [
  ['Code', 'Account', 'Debit', 'Credit'],
  ['1100', 'Accounts Receivable', '950.00'],
  ['1510', 'Business Checking', '4,687.50'],
  ['2000', 'Accounts Payable', '', '250.00'],
  ['2210', 'Visa Card', '', '373.40'],
  ['3100', "Owner's Draw", '500.00'],
  ['3800', 'Opening Balance Equity', '', '4,800.00'],
  ['4000', 'Sales', '', '1,500.00'],
  ['4900', 'Other Income', '', '52.50'],
  ['6000', 'Advertising', '120.00'],
  ['6100', 'Bank Fees', '15.00'],
  ['6300', 'Office Supplies', '435.00'],
  ['6500', 'Utilities', '250.00'],
  ['6900', 'Miscellaneous Expense', '18.40'],
  ['', 'Total Balanced', '$6,975.90', '$6,975.90'],
];

// Debits 4,687.50 + 500.00 + 120.00 + 15.00 + 435.00 + 18.40 = 5,775.90; credits
// 373.40 + 4,800.00 + 580.65 + 21.85 = 5,775.90.
const TRIAL_BALANCE_CASH: Rows = [
  ['Code', 'Account', 'Debit', 'Credit'],
  ['1510', 'Business Checking', '4,687.50'],
  ['2210', 'Visa Card', '', '373.40'],
  ['3100', "Owner's Draw", '500.00'],
  ['3800', 'Opening Balance Equity', '', '4,800.00'],
  ['4000', 'Sales', '', '580.65'],
  ['4900', 'Other Income', '', '21.85'],
  ['6000', 'Advertising', '120.00'],
  ['6100', 'Bank Fees', '15.00'],
  ['6300', 'Office Supplies', '435.00'],
  ['6900', 'Miscellaneous Expense', '18.40'],
  ['', 'Total Balanced', '$5,775.90', '$5,775.90'],
];

const GL_HEADER = ['Date', 'Type', 'No.', 'Payee', 'Memo', 'Debit', 'Credit', 'Balance'];

// Every bank line of the month, the same on both bases: 5,000.00 brought
// forward, debits 600.00 + 2.50 = 602.50, credits 400.00 + 500.00 + 15.00 = 915.00.
const GL_CHECKING: Rows = [
  ['Business Checking', 'Opening balance', '5,000.00'],
  ['03/12/2026', 'Bill payment', '1001', 'Paper Supply Co', '', '', '400.00', '4,600.00'],
  ['03/15/2026', 'Journal entry', '260315-1', '', 'Owner withdrawal', '', '500.00', '4,100.00'],
  ['03/20/2026', 'Payment', '', 'Harbor Cafe', '', '600.00', '', '4,700.00'],
  ['03/28/2026', 'Expense', '', '', 'MONTHLY SERVICE FEE', '', '15.00', '4,685.00'],
  ['03/31/2026', 'Deposit', '', '', 'INTEREST PAYMENT', '2.50', '', '4,687.50'],
  ['Total Business Checking', '602.50', '915.00', '4,687.50'],
];

// Lines that no document touches read alike on both bases.
const GL_CARD_AND_EQUITY: Rows = [
  ['Visa Card', 'Opening balance', '200.00'],
  ['03/10/2026', 'Expense', '', 'Ad Network', '', '', '120.00', '320.00'],
  ['03/18/2026', 'Expense', '', '', 'OFFICE DEPOT', '', '35.00', '355.00'],
  ['03/22/2026', 'Expense', '', '', 'CORNER CAFE', '', '18.40', '373.40'],
  ['Total Visa Card', '0.00', '173.40', '373.40'],
  ["Owner's Draw", 'Opening balance', '0.00'],
  ['03/15/2026', 'Journal entry', '260315-1', '', 'Owner withdrawal', '500.00', '', '(500.00)'],
  ["Total Owner's Draw", '500.00', '0.00', '(500.00)'],
];

const GL_ADVERTISING_AND_FEES: Rows = [
  ['Advertising', 'Opening balance', '0.00'],
  ['03/10/2026', 'Expense', '', 'Ad Network', '', '120.00', '', '120.00'],
  ['Total Advertising', '120.00', '0.00', '120.00'],
  ['Bank Fees', 'Opening balance', '0.00'],
  ['03/28/2026', 'Expense', '', '', 'MONTHLY SERVICE FEE', '15.00', '', '15.00'],
  ['Total Bank Fees', '15.00', '0.00', '15.00'],
];

const GL_MISCELLANEOUS: Rows = [
  ['Miscellaneous Expense', 'Opening balance', '0.00'],
  ['03/22/2026', 'Expense', '', '', 'Team lunch', '18.40', '', '18.40'],
  ['Total Miscellaneous Expense', '18.40', '0.00', '18.40'],
];

// Accounts in code order, each from its opening balance through its lines.
const GENERAL_LEDGER_ACCRUAL: Rows = [
  GL_HEADER,
  ['Accounts Receivable', 'Opening balance', '0.00'],
  ['03/05/2026', 'Invoice', '1001', 'Harbor Cafe', '', '1,550.00', '', '1,550.00'],
  ['03/20/2026', 'Payment', '', 'Harbor Cafe', '', '', '600.00', '950.00'],
  ['Total Accounts Receivable', '1,550.00', '600.00', '950.00'],
  ...GL_CHECKING,
  ['Accounts Payable', 'Opening balance', '0.00'],
  ['03/06/2026', 'Bill', 'B-101', 'Paper Supply Co', '', '', '400.00', '400.00'],
  ['03/12/2026', 'Bill payment', '1001', 'Paper Supply Co', '', '400.00', '', '0.00'],
  ['03/25/2026', 'Bill', 'B-102', 'Paper Supply Co', '', '', '250.00', '250.00'],
  ['Total Accounts Payable', '400.00', '650.00', '250.00'],
  ...GL_CARD_AND_EQUITY,
  ['Sales', 'Opening balance', '0.00'],
  ['03/05/2026', 'Invoice', '1001', 'Harbor Cafe', '', '', '1,500.00', '1,500.00'],
  ['Total Sales', '0.00', '1,500.00', '1,500.00'],
  ['Other Income', 'Opening balance', '0.00'],
  ['03/05/2026', 'Invoice', '1001', 'Harbor Cafe', 'Travel to site', '', '50.00', '50.00'],
  ['03/31/2026', 'Deposit', '', '', 'INTEREST PAYMENT', '', '2.50', '52.50'],
  ['Total Other Income', '0.00', '52.50', '52.50'],
  ...GL_ADVERTISING_AND_FEES,
  ['Office Supplies', 'Opening balance', '0.00'],
  ['03/06/2026', 'Bill', 'B-101', 'Paper Supply Co', '', '400.00', '', '400.00'],
  ['03/18/2026', 'Expense', '', '', 'OFFICE DEPOT', '35.00', '', '435.00'],
  ['Total Office Supplies', '435.00', '0.00', '435.00'],
  ['Utilities', 'Opening balance', '0.00'],
  ['03/25/2026', 'Bill', 'B-102', 'Paper Supply Co', '', '250.00', '', '250.00'],
  ['Total Utilities', '250.00', '0.00', '250.00'],
  ...GL_MISCELLANEOUS,
];

// Cash: each payment's entry on A/R or A/P is cancelled by its reversal line
// (listed first, its key sorting before the split's), the paid documents'
// lines show on the payment's date, and the unpaid bill is absent.
const GENERAL_LEDGER_CASH: Rows = [
  GL_HEADER,
  ['Accounts Receivable', 'Opening balance', '0.00'],
  ['03/20/2026', 'Payment', '', 'Harbor Cafe', '', '600.00', '', '600.00'],
  ['03/20/2026', 'Payment', '', 'Harbor Cafe', '', '', '600.00', '0.00'],
  ['Total Accounts Receivable', '600.00', '600.00', '0.00'],
  ...GL_CHECKING,
  ['Accounts Payable', 'Opening balance', '0.00'],
  ['03/12/2026', 'Bill payment', '1001', 'Paper Supply Co', '', '', '400.00', '400.00'],
  ['03/12/2026', 'Bill payment', '1001', 'Paper Supply Co', '', '400.00', '', '0.00'],
  ['Total Accounts Payable', '400.00', '400.00', '0.00'],
  ...GL_CARD_AND_EQUITY,
  ['Sales', 'Opening balance', '0.00'],
  ['03/20/2026', 'Invoice', '1001', 'Harbor Cafe', '', '', '580.65', '580.65'],
  ['Total Sales', '0.00', '580.65', '580.65'],
  ['Other Income', 'Opening balance', '0.00'],
  ['03/20/2026', 'Invoice', '1001', 'Harbor Cafe', 'Travel to site', '', '19.35', '19.35'],
  ['03/31/2026', 'Deposit', '', '', 'INTEREST PAYMENT', '', '2.50', '21.85'],
  ['Total Other Income', '0.00', '21.85', '21.85'],
  ...GL_ADVERTISING_AND_FEES,
  ['Office Supplies', 'Opening balance', '0.00'],
  ['03/12/2026', 'Bill', 'B-101', 'Paper Supply Co', '', '400.00', '', '400.00'],
  ['03/18/2026', 'Expense', '', '', 'OFFICE DEPOT', '35.00', '', '435.00'],
  ['Total Office Supplies', '435.00', '0.00', '435.00'],
  ...GL_MISCELLANEOUS,
];

// Aging reads the documents themselves, whatever the basis: the 950.00 left on
// invoice 1001 is 11 days past its 03/20 due date; bill B-102 is not due yet.
const AR_AGING: Rows = [
  ['Customer', 'Current', '1–30', '31–60', '61–90', 'Over 90', 'Total'],
  ['▾ Harbor Cafe', '–', '950.00', '–', '–', '–', '950.00'],
  ['Invoice 1001 · 03/05/2026 · due 03/20/2026 · 11 days late', '', '950.00'],
  ['Total', '–', '$950.00', '–', '–', '–', '$950.00'],
];

const AP_AGING: Rows = [
  ['Vendor', 'Current', '1–30', '31–60', '61–90', 'Over 90', 'Total'],
  ['▾ Paper Supply Co', '250.00', '–', '–', '–', '–', '250.00'],
  ['Bill B-102 · 03/25/2026 · due 04/24/2026', '250.00'],
  ['Total', '$250.00', '–', '–', '–', '–', '$250.00'],
];

// Always from the accrual books: net income 714.10, less the rise in A/R
// (950.00), plus the rises in A/P (250.00) and in what the card is owed
// (373.40 − 200.00 = 173.40): 187.50 from operations; the owner's 500.00 out:
// 187.50 − 500.00 = −312.50, and 5,000.00 − 312.50 = 4,687.50.
const CASH_FLOWS: Rows = [
  ['Account', 'Amount'],
  ['Operating activities'],
  ['Accounts Payable', '250.00'],
  ['Accounts Receivable', '(950.00)'],
  ['Visa Card', '173.40'],
  ['Net income', '714.10'],
  ['Net cash from operating activities', '187.50'],
  ['Investing activities'],
  ['None in this period'],
  ['Net cash from investing activities', '0.00'],
  ['Financing activities'],
  ["Owner's Draw", '(500.00)'],
  ['Net cash from financing activities', '(500.00)'],
  ['Net change in cash', '(312.50)'],
  ['Cash at beginning of period', '5,000.00'],
  ['Cash at end of period', '$4,687.50'],
];

// The checking account's March statement from the bank, as CSV: three lines
// the books already hold and the bank's fee.
const CHECKING_CSV = [
  'Date,Description,Amount',
  '03/12/2026,CHECK 1001,-400.00',
  '03/15/2026,ONLINE TRANSFER TO OWNER,-500.00',
  '03/20/2026,DEPOSIT HARBOR CAFE,600.00',
  '03/28/2026,MONTHLY SERVICE FEE,-15.00',
].join('\r\n');

// The month's last days of checking, as OFX 2 (XML), with the bank's balance.
const CHECKING_OFX_XML = `<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<?OFX OFXHEADER="200" VERSION="220" SECURITY="NONE" OLDFILEUID="NONE" NEWFILEUID="NONE"?>
<OFX>
  <SIGNONMSGSRSV1><SONRS><STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS><DTSERVER>20260401080000</DTSERVER><LANGUAGE>ENG</LANGUAGE></SONRS></SIGNONMSGSRSV1>
  <BANKMSGSRSV1>
    <STMTTRNRS>
      <TRNUID>1</TRNUID>
      <STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS>
      <STMTRS>
        <CURDEF>USD</CURDEF>
        <BANKACCTFROM><BANKID>121000248</BANKID><ACCTID>000123456789</ACCTID><ACCTTYPE>CHECKING</ACCTTYPE></BANKACCTFROM>
        <BANKTRANLIST>
          <DTSTART>20260329</DTSTART><DTEND>20260331</DTEND>
          <STMTTRN><TRNTYPE>INT</TRNTYPE><DTPOSTED>20260331120000[-5:EST]</DTPOSTED><TRNAMT>2.50</TRNAMT><FITID>202603310001</FITID><NAME>INTEREST PAYMENT</NAME></STMTTRN>
        </BANKTRANLIST>
        <LEDGERBAL><BALAMT>4687.50</BALAMT><DTASOF>20260331120000[-5:EST]</DTASOF></LEDGERBAL>
      </STMTRS>
    </STMTTRNRS>
  </BANKMSGSRSV1>
</OFX>
`;

// The card's first statement of the month as OFX 1 (SGML, unclosed elements).
const CARD_OFX_SGML = [
  'OFXHEADER:100', 'DATA:OFXSGML', 'VERSION:102', 'SECURITY:NONE', 'ENCODING:USASCII', 'CHARSET:1252',
  'COMPRESSION:NONE', 'OLDFILEUID:NONE', 'NEWFILEUID:NONE', '',
  '<OFX>',
  '<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20260320<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>',
  '<CREDITCARDMSGSRSV1><CCSTMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>',
  '<CCSTMTRS><CURDEF>USD<CCACCTFROM><ACCTID>4111111111114321</CCACCTFROM>',
  '<BANKTRANLIST><DTSTART>20260301<DTEND>20260320',
  '<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20260310<TRNAMT>-120.00<FITID>V20260310A<NAME>AD NETWORK</STMTTRN>',
  '<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20260318<TRNAMT>-35.00<FITID>V20260318A<NAME>OFFICE DEPOT</STMTTRN>',
  '</BANKTRANLIST><LEDGERBAL><BALAMT>-355.00<DTASOF>20260320</LEDGERBAL>',
  '</CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1>',
  '</OFX>',
].join('\n');

// The rest of the card's month as a QFX download (SGML with closed elements
// and the institution's id), CRLF line ends.
const CARD_QFX = [
  'OFXHEADER:100', 'DATA:OFXSGML', 'VERSION:102', 'SECURITY:NONE', 'ENCODING:USASCII', 'CHARSET:1252',
  'COMPRESSION:NONE', 'OLDFILEUID:NONE', 'NEWFILEUID:NONE', '',
  '<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS><DTSERVER>20260331</DTSERVER><LANGUAGE>ENG</LANGUAGE><INTU.BID>3101</INTU.BID></SONRS></SIGNONMSGSRSV1>',
  '<CREDITCARDMSGSRSV1><CCSTMTTRNRS><TRNUID>0</TRNUID><STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS><CCSTMTRS><CURDEF>USD</CURDEF><CCACCTFROM><ACCTID>4111111111114321</ACCTID></CCACCTFROM>',
  '<BANKTRANLIST><DTSTART>20260321</DTSTART><DTEND>20260331</DTEND>',
  '<STMTTRN><TRNTYPE>DEBIT</TRNTYPE><DTPOSTED>20260322000000.000</DTPOSTED><TRNAMT>-18.40</TRNAMT><FITID>V20260322B</FITID><NAME>CORNER CAFE</NAME><MEMO>Team lunch</MEMO></STMTTRN>',
  '</BANKTRANLIST><LEDGERBAL><BALAMT>-373.40</BALAMT><DTASOF>20260331</DTASOF></LEDGERBAL></CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1></OFX>',
].join('\r\n');

// Another program's product list: the service already here, two new items
// and a total row to skip.
const PRODUCT_LIST = xlsxWorkbook('Products', [
  ['Product/Service', 'Type', 'Description', 'Sales price', 'Cost', 'Income account'],
  ['Design work', 'Service', 'Design, by the hour', 150, null, 'Sales'],
  ['Logo package', 'Service', 'Logo in three sizes', 450, null, 'Sales'],
  ['Printed brochures', 'Non-inventory', '500 brochures, folded', 275.5, 180, 'Sales'],
  ['Total', null, null, 875.5, null, null],
]);

// The cells of every row of a table as shown: hidden cells and parts of
// cells (account codes when they are off) left out, the texts of a cell (a
// name and its badge) one space apart, blanks at a row's end dropped.
async function shownRows(table: Locator): Promise<Rows> {
  return table.evaluate((element) => {
    // Text runs join as they are; an element's text stands apart from its
    // neighbours'.
    const text = (node: Node): string => {
      if (node.nodeType === Node.TEXT_NODE) return node.textContent ?? '';
      if (node instanceof Element && getComputedStyle(node).display === 'none') return '';
      return ` ${[...node.childNodes].map(text).join('')} `;
    };
    const shown = (cell: HTMLTableCellElement) => text(cell).replace(/\s+/g, ' ').trim();
    return [...(element as HTMLTableElement).rows].map((row) => {
      const cells = [...row.cells].filter((cell) => getComputedStyle(cell).display !== 'none').map(shown);
      while (cells.length > 0 && cells[cells.length - 1] === '') cells.pop();
      return cells;
    });
  });
}

describe('a month of books walked through the pages', () => {
  const home = freshHome();
  const documents = join(home, 'Documents');
  let app: RunningApp;
  let browser: Browser;
  let page: Page;

  const toast = (text: string | RegExp) => page.locator('.toast-message', { hasText: text }).first().waitFor();
  const go = async (label: string, section?: string) => {
    const nav = page.locator('nav[aria-label="Main"]');
    if (section) {
      const toggle = nav.locator('button.nav-section-toggle', { hasText: section });
      if ((await toggle.getAttribute('aria-expanded')) !== 'true') await toggle.click();
    }
    await nav.locator('button.nav-item', { hasText: new RegExp(`^${label}$`) }).first().click();
  };
  const newForm = async (label: string, heading: string) => {
    await page.getByRole('button', { name: 'New', exact: true }).click();
    await page.getByRole('menuitem', { name: new RegExp(`^${label}`) }).click();
    await page.getByRole('heading', { name: heading, exact: true }).waitFor();
  };
  // Types into a picker and takes the first option that starts with the name.
  const choose = async (scope: Page | Locator, field: string, typed: string, option: string) => {
    await scope.getByLabel(field, { exact: true }).fill(typed);
    await page.getByRole('option', { name: new RegExp(`^${option}`) }).first().click();
  };
  const typeDate = async (scope: Page | Locator, field: string, date: string) => {
    const input = scope.getByLabel(field, { exact: true });
    await input.fill(date);
    await input.blur();
  };
  // A long report drawn whole: the window is made tall enough for it while
  // the picture is taken.
  const reportShot = async (name: string) => {
    mkdirSync(artifactsDir, { recursive: true });
    const height = await page.locator('main').evaluate((main) => main.scrollHeight + 80);
    await page.setViewportSize({ width: 1400, height: Math.max(900, height) });
    await page.screenshot({ path: join(artifactsDir, `month-walk-${name}.png`) });
    await page.setViewportSize({ width: 1400, height: 900 });
  };
  const bankLine = (description: string) => page.locator('tr.bank-line', { has: page.getByLabel(`Select ${description}`, { exact: true }) });
  const importBankFile = async (name: string, text: string, preview: string, count: number, check: string | RegExp) => {
    await page.getByRole('button', { name: 'More banking actions' }).click();
    await page.getByRole('menuitem', { name: 'Import file' }).click();
    const dialog = page.locator('dialog.import-bank-file');
    await dialog.locator('input[type="file"]').setInputFiles({ name, mimeType: 'text/plain', buffer: Buffer.from(text) });
    await dialog.getByText(preview, { exact: true }).waitFor();
    await dialog.getByRole('button', { name: `Import ${count}` }).click();
    const balance = page.locator('dialog.balance-check');
    await balance.getByText(check).waitFor();
    await balance.getByRole('button', { name: 'Done' }).click();
  };
  const addBankLine = async (description: string, typed: string, category: string) => {
    await choose(page, `Category for ${description}`, typed, category);
    await bankLine(description).getByRole('button', { name: 'Add', exact: true }).click();
    await toast(`Added ${description}.`);
  };
  const matchBankLine = async (description: string, match: string) => {
    // The match shows in the note under the line.
    await page.getByText(match, { exact: true }).waitFor();
    await bankLine(description).getByRole('button', { name: 'Match', exact: true }).click();
    await toast(`Matched ${description}.`);
  };

  beforeAll(async () => {
    mkdirSync(documents);
    app = await startApp([], home);
    browser = await launchBrowser(home);
    page = await openPage(browser, app);
    await page.waitForSelector('html[data-booted="1"]');
  }, 60_000);
  afterAll(async () => {
    await browser?.close();
    await app?.stop();
  });
  // Each step works on the books the steps before it left: after a failure
  // the rest would only fail for it.
  let broken = false;
  beforeEach((context) => {
    if (broken) context.skip();
  });
  afterEach((context) => {
    if (context.task.result?.state === 'fail') broken = true;
  });

  test('a new company with its bank and card accounts, a customer, a vendor and a service', async () => {
    // The save panel offers the documents folder; the user takes it.
    const panel = await openNewCompanySavePanel(page, 'Walk Test Co');
    await expect.poll(() => panel.getByLabel('Path').inputValue()).toBe(join(documents, 'Walk Test Co.wendrosil'));
    await panel.getByRole('button', { name: 'OK' }).click();
    await page.waitForSelector('html[data-booted="1"]');
    await page.locator('button[title="Switch company or open settings"]').filter({ hasText: 'Walk Test Co' }).waitFor();

    await go('Chart of Accounts', 'Books');
    await page.getByRole('heading', { name: 'Chart of Accounts' }).waitFor();
    const editor = page.locator('dialog.account-editor');
    for (const [kind, name, balanceLabel, balance] of [
      ['checking', 'Business Checking', 'Opening balance', '5,000.00'],
      ['credit_card', 'Visa Card', 'Balance owed', '200.00'],
    ]) {
      await page.getByRole('button', { name: 'New account' }).click();
      await editor.getByLabel('What kind of account?').selectOption(kind);
      await editor.getByLabel('Name').fill(name);
      await editor.getByLabel(balanceLabel).fill(balance);
      await typeDate(editor, 'As of', '02/28/2026');
      await editor.getByRole('button', { name: 'Add account' }).click();
      await toast(`Added ${name}.`);
    }
    await page.getByRole('row', { name: /Opening Balance Equity\s*4,800\.00/ }).waitFor();

    await go('Customers', 'Sales');
    await page.getByRole('button', { name: 'New customer' }).click();
    const customer = page.locator('dialog[open]');
    await customer.getByLabel('Customer name').fill('Harbor Cafe');
    await customer.getByLabel('Payment terms').selectOption({ label: 'Net 15' });
    await customer.getByRole('button', { name: 'Add customer' }).click();
    await toast('Added Harbor Cafe.');

    await go('Vendors', 'Purchases');
    await page.getByRole('button', { name: 'New vendor' }).click();
    const vendor = page.locator('dialog[open]');
    await vendor.getByLabel('Vendor name').fill('Paper Supply Co');
    await vendor.getByLabel('Payment terms').selectOption({ label: 'Net 30' });
    await vendor.getByRole('button', { name: 'Add vendor' }).click();
    await toast('Added Paper Supply Co.');

    await go('Products & services', 'Sales');
    await page.getByRole('button', { name: 'New product or service' }).click();
    const product = page.locator('dialog.product-dialog');
    await product.getByRole('radio', { name: 'Service' }).check();
    await product.getByLabel('Name', { exact: true }).fill('Design work');
    await product.getByLabel('Default price', { exact: true }).fill('150');
    await product.getByRole('button', { name: 'Add', exact: true }).click();
    await toast('Added Design work.');
  }, 120_000);

  test("the month's invoice, payment, bills, check, card expense and journal entry", async () => {
    await newForm('Invoice', 'New invoice');
    await choose(page, 'Customer', 'Harbor', 'Harbor Cafe');
    await typeDate(page, 'Invoice date', '03/05/2026');
    // The customer's terms, Net 15, give the due date.
    await expect.poll(() => page.getByLabel('Due date').inputValue()).toBe('03/20/2026');
    await choose(page, 'Product / service 1', 'Design', 'Design work');
    await page.getByLabel('Qty 1').fill('10');
    await page.getByRole('button', { name: '+ Add line' }).click();
    await page.getByLabel('Description 2').fill('Travel to site');
    await choose(page, 'Income category 2', 'Other Inc', 'Other Income');
    await page.getByLabel('Rate 2').fill('50');
    await expect.poll(() => page.getByLabel('Total', { exact: true }).textContent()).toBe('1,550.00');
    await expect.poll(() => page.getByLabel('Invoice #').inputValue()).toBe('1001');
    await page.getByRole('button', { name: 'Save invoice' }).click();
    await toast('Saved invoice 1001 for Harbor Cafe (1,550.00).');

    await newForm('Receive payment', 'Receive payment');
    await choose(page, 'Customer', 'Harbor', 'Harbor Cafe');
    await typeDate(page, 'Payment date', '03/20/2026');
    await expect.poll(() => page.getByLabel('Deposit to').inputValue()).toBe('Business Checking');
    await page.getByLabel('Payment on invoice 1001').fill('600');
    await page.getByRole('button', { name: 'Save payment' }).click();
    await toast('Received 600.00 from Harbor Cafe.');

    for (const [number, date, typed, category, amount] of [
      ['B-101', '03/06/2026', 'Office', 'Office Supplies', '400'],
      ['B-102', '03/25/2026', 'Utilit', 'Utilities', '250'],
    ]) {
      await newForm('Bill', 'New bill');
      await choose(page, 'Vendor', 'Paper', 'Paper Supply Co');
      await page.getByLabel('Bill no.').fill(number);
      await typeDate(page, 'Bill date', date);
      await choose(page, 'Category 1', typed, category);
      await page.getByLabel('Amount 1').fill(amount);
      await page.getByRole('button', { name: 'Save bill' }).click();
      await toast(`Saved bill from Paper Supply Co (${amount}.00).`);
    }

    // The first bill is paid by check 1001, written by hand.
    await newForm('Pay bills', 'Pay bills');
    await typeDate(page, 'Payment date', '03/12/2026');
    await expect.poll(() => page.getByLabel('Pay from').inputValue()).toBe('Business Checking');
    await page.getByLabel('Pay bill B-101').check();
    const printLater = page.getByLabel('Print later');
    if (await printLater.isChecked()) await printLater.uncheck();
    await page.getByLabel('Check # / reference').fill('1001');
    await expect.poll(() => page.getByLabel('Payment on bill B-101').inputValue()).toBe('400.00');
    await page.getByRole('button', { name: 'Save payment' }).click();
    await toast('Paid Paper Supply Co 400.00.');

    await newForm('Expense', 'New expense');
    await page.getByLabel('Payee').fill('Ad Network');
    await choose(page, 'Paid from', 'Visa', 'Visa Card');
    await typeDate(page, 'Date', '03/10/2026');
    await choose(page, 'Category 1', 'Advert', 'Advertising');
    await page.getByLabel('Amount 1').fill('120');
    await page.getByText('↑ Increases Visa Card by 120.00 · card balance grows').waitFor();
    await page.getByRole('button', { name: 'Save expense' }).click();
    await toast(/^Saved expense #\d+\.$/);

    await newForm('Journal entry', 'Journal');
    await typeDate(page, 'Date', '03/15/2026');
    await page.getByLabel('Memo', { exact: true }).fill('Owner withdrawal');
    await choose(page, 'Account, line 1', "Owner's Dr", "Owner's Draw");
    await page.getByLabel('Debit, line 1').fill('500');
    await choose(page, 'Account, line 2', 'Business Ch', 'Business Checking');
    await page.getByLabel('Credit, line 2').fill('500');
    await page.getByText('Balanced', { exact: true }).waitFor();
    await page.getByRole('button', { name: 'Post transaction' }).click();
    await page.getByText(/^Posted transaction #\d+\.$/).waitFor();
  }, 120_000);

  test('the statements imported on the Banking page, matched, added, and checking reconciled', async () => {
    await go('Banking', 'Books');
    const checking = page.locator('[data-account-tab]', { hasText: 'Business Checking' });
    const card = page.locator('[data-account-tab]', { hasText: 'Visa Card' });
    await checking.getByText('4,700.00').waitFor();

    // The CSV starts on the 12th: the balance check says the first days of
    // the month are not in it.
    await importBankFile('checking-march.csv', CHECKING_CSV, 'Preview: 4 transactions', 4, /^Your opening balance is on 02\/28\/2026, but this file starts 03\/12\/2026\./);
    await toast('Imported 4 new lines.');
    await matchBankLine('CHECK 1001', 'Matches Bill payment · 1001 · Paper Supply Co on 03/12/2026');
    await matchBankLine('ONLINE TRANSFER TO OWNER', 'Matches Journal entry · 260315-1 on 03/15/2026');
    await matchBankLine('DEPOSIT HARBOR CAFE', 'Matches Payment · Harbor Cafe on 03/20/2026');
    await addBankLine('MONTHLY SERVICE FEE', 'Bank F', 'Bank Fees');

    await importBankFile('checking-march-end.ofx', CHECKING_OFX_XML, 'Preview: 1 transaction', 1, '✓ Matches your bank: 4,687.50 on 03/31/2026, once the imported lines are added.');
    await addBankLine('INTEREST PAYMENT', 'Other Inc', 'Other Income');
    await checking.getByText('4,687.50').first().waitFor();
    await page.getByText('Nothing to review for Business Checking.', { exact: false }).waitFor();

    await card.click();
    await importBankFile('visa-march-1.ofx', CARD_OFX_SGML, 'Preview: 2 transactions', 2, /^Your opening balance is on 02\/28\/2026, but this file starts 03\/10\/2026\./);
    await matchBankLine('AD NETWORK', 'Matches Expense · Ad Network on 03/10/2026');
    await addBankLine('OFFICE DEPOT', 'Office', 'Office Supplies');
    await importBankFile('visa-march-2.qfx', CARD_QFX, 'Preview: 1 transaction', 1, '✓ Matches your bank: 373.40 on 03/31/2026, once the imported lines are added.');
    await page.getByText(/^Last import: visa-march-2\.qfx · \d\d\/\d\d\/\d{4} · 1 line$/).waitFor();
    await page.getByText('CORNER CAFE · Team lunch', { exact: true }).waitFor();
    await addBankLine('CORNER CAFE', 'Miscell', 'Miscellaneous Expense');
    await page.getByText('Nothing to review for Visa Card.', { exact: false }).waitFor();
    await expect.poll(() => card.innerText()).toMatch(/373\.40\s+Bank: 373\.40/);
    await reportShot('banking');

    // Checking against its March statement: what the bank showed is ticked
    // already; the opening balance is ticked by hand.
    await checking.click();
    await page.getByRole('button', { name: 'More banking actions' }).click();
    await page.getByRole('menuitem', { name: 'Reconcile' }).click();
    await page.getByRole('heading', { name: 'Reconcile: Business Checking' }).waitFor();
    await typeDate(page, 'Statement ending date', '03/31/2026');
    await page.getByText('Checked 5 the bank showed by 03/31/2026.', { exact: false }).waitFor();
    await page.getByLabel('Statement ending balance').fill('4,687.50');
    await page.getByRole('checkbox', { name: /^Cleared: 02\/28\/2026 Opening balance 5,000\.00/ }).check();
    const summary = page.locator('.reconcile-summary');
    await expect.poll(() => summary.locator('.difference dd').first().textContent()).toBe('0.00');
    await reportShot('reconcile');
    await page.getByRole('button', { name: 'Finish reconciliation' }).click();
    await toast('Reconciled Business Checking through 03/31/2026.');
    await page.getByRole('region', { name: 'Past reconciliations' }).getByRole('row', { name: /03\/31\/2026\s*4,687\.50\s*6/ }).waitFor();
  }, 120_000);

  test('a product list brought in from an .xlsx file', async () => {
    await go('Products & services', 'Sales');
    await page.getByRole('button', { name: 'Import or export products and services' }).click();
    await page.getByRole('menuitem', { name: 'Import products and services…' }).click();
    const importer = page.locator('dialog.import-products');
    await importer.locator('input[type="file"]').setInputFiles({ name: 'products.xlsx', mimeType: 'application/octet-stream', buffer: PRODUCT_LIST });
    await importer.getByText('3 in the file: 2 new, 1 you already have (its missing details get filled in).').waitFor();
    await importer.getByText('1 row was skipped.').waitFor();
    await importer.getByRole('button', { name: 'Import 3' }).click();
    await toast("Added 2 products and services; 1 you already had got the file's missing details.");
    await expect
      .poll(() => shownRows(page.locator('main table').first()), { timeout: 20_000 })
      .toEqual([
        ['Name', 'Description', 'Default price', 'Est. cost', 'Income account', 'Taxable'],
        ['Design work Service', 'Design, by the hour', '150.00', '', 'Sales', 'No', '⋯'],
        ['Logo package Service', 'Logo in three sizes', '450.00', '', 'Sales', 'Yes', '⋯'],
        ['Printed brochures', '500 brochures, folded', '275.50', '180.00', 'Sales', 'Yes', '⋯'],
      ]);
  }, 60_000);

  // ---- the reports --------------------------------------------------------

  const report = () => page.locator('main table').first();
  const openReport = async (card: RegExp, heading: string) => {
    await go('All reports…', 'Reports');
    await page.locator('main').getByRole('button', { name: card }).click();
    await page.getByRole('heading', { name: heading }).waitFor();
  };
  const setPeriod = async () => {
    for (const [label, date] of [['From', '03/01/2026'], ['To', '03/31/2026']]) {
      const field = page.locator('.report-controls').getByRole('textbox', { name: new RegExp(`^${label}`) });
      await field.fill(date);
      await field.blur();
    }
  };
  const setAsOf = async (label: 'Date' | 'As of') => typeDate(page.locator('.report-controls'), label, '03/31/2026');
  const chooseBasis = async (basis: 'Accrual' | 'Cash') => {
    await page.getByRole('button', { name: 'Customize' }).click();
    await page.getByRole('group', { name: 'Basis' }).getByRole('button', { name: basis }).click();
    await page.getByRole('button', { name: 'Done' }).click();
  };
  const compareTo = async (choice: 'previous-period' | 'none') => {
    await page.getByRole('button', { name: 'Customize' }).click();
    await page.getByLabel('Compare to').selectOption(choice);
    await page.getByRole('button', { name: 'Done' }).click();
  };
  const shows = (rows: Rows) => expect.poll(() => shownRows(report()), { timeout: 30_000 }).toEqual(rows);
  const meta = (text: string) => page.locator('.report-meta', { hasText: text }).waitFor();

  const BASES = [
    {
      basis: 'Accrual', label: 'accrual',
      profitAndLoss: PROFIT_AND_LOSS_ACCRUAL, balanceSheet: BALANCE_SHEET_ACCRUAL,
      trialBalance: TRIAL_BALANCE_ACCRUAL, generalLedger: GENERAL_LEDGER_ACCRUAL,
    },
    {
      basis: 'Cash', label: 'cash',
      profitAndLoss: PROFIT_AND_LOSS_CASH, balanceSheet: BALANCE_SHEET_CASH,
      trialBalance: TRIAL_BALANCE_CASH, generalLedger: GENERAL_LEDGER_CASH,
    },
  ] as const;

  for (const b of BASES) {
    test(`Profit & Loss, Balance Sheet, Trial Balance and General Ledger on the ${b.label} basis`, async () => {
      await go('Profit & Loss', 'Reports');
      await page.getByRole('heading', { name: 'Profit & Loss' }).waitFor();
      await setPeriod();
      if (b.basis === 'Cash') await chooseBasis('Cash');
      await meta(`03/01/2026 – 03/31/2026 · ${b.basis} basis`);
      await shows(b.profitAndLoss);
      await reportShot(`profit-loss-${b.label}`);

      await go('Balance Sheet', 'Reports');
      await page.getByRole('heading', { name: 'Balance Sheet' }).waitFor();
      await setAsOf('Date');
      if (b.basis === 'Cash') await chooseBasis('Cash');
      await meta(`As of 03/31/2026 · ${b.basis} basis`);
      await shows(b.balanceSheet);
      await reportShot(`balance-sheet-${b.label}`);
      if (b.basis === 'Accrual') {
        await compareTo('previous-period');
        await shows(BALANCE_SHEET_AGAINST_FEBRUARY);
        await reportShot('balance-sheet-against-february');
        await compareTo('none');
        await shows(b.balanceSheet);
      }

      await openReport(/^Trial Balance/, 'Trial Balance');
      await setAsOf('As of');
      if (b.basis === 'Cash') await chooseBasis('Cash');
      await meta(`As of 03/31/2026 · ${b.basis} basis`);
      await shows(b.trialBalance);
      await reportShot(`trial-balance-${b.label}`);

      await openReport(/^General Ledger/, 'General Ledger');
      await setPeriod();
      if (b.basis === 'Cash') await chooseBasis('Cash');
      await meta(`03/01/2026 – 03/31/2026 · ${b.basis} basis`);
      await shows(b.generalLedger);
      await reportShot(`general-ledger-${b.label}`);
      // Narrowed to the checking account: its lines and ending balance alone.
      await choose(page.locator('.report-controls'), 'Account', 'Business Ch', 'Business Checking');
      await shows([GL_HEADER, ...GL_CHECKING]);
    }, 180_000);
  }

  test('A/R and A/P aging and the Statement of Cash Flows, which no basis changes', async () => {
    for (const [card, heading, rows, name] of [
      [/^A\/R Aging/, 'A/R Aging', AR_AGING, 'ar-aging'],
      [/^A\/P Aging/, 'A/P Aging', AP_AGING, 'ap-aging'],
    ] as const) {
      await openReport(card, heading);
      await setAsOf('Date');
      // Aging reads the documents themselves: no basis to choose or show.
      await meta('As of 03/31/2026');
      expect(await page.locator('.report-meta').textContent()).not.toMatch(/basis/);
      expect(await page.getByRole('button', { name: 'Customize' }).count()).toBe(0);
      await report().locator('tbody tr').first().click();
      await shows(rows);
      await reportShot(name);
    }

    await openReport(/^Statement of Cash Flows/, 'Statement of Cash Flows');
    await setPeriod();
    await meta('03/01/2026 – 03/31/2026');
    expect(await page.locator('.report-meta').textContent()).not.toMatch(/basis/);
    expect(await page.getByRole('button', { name: 'Customize' }).count()).toBe(0);
    await shows(CASH_FLOWS);
    await reportShot('cash-flows');
  }, 120_000);
});
