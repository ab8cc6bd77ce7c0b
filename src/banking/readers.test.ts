import { describe, expect, it } from 'vitest';
import { readAmount, readOfxAmount } from './amounts';
import { readCardStatementPdf } from './cardStatement';
import { detectCsvColumns, readCsvFile, readCsvLines } from './csvLines';
import { checkNumberFrom, csvFingerprint, normalizeDescription } from './descriptions';
import { readOfx } from './ofx';
import { readStatementText } from './statementText';

const sgml = (transactions: string, tail = '</BANKTRANLIST>\n<LEDGERBAL><BALAMT>1500.25<DTASOF>20250131\n</STMTRS></OFX>') =>
  `OFXHEADER:100\nDATA:OFXSGML\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>\n${transactions}${tail}`;

const trn = (fields: string) => `<STMTTRN>\n${fields}\n`;

describe('descriptions', () => {
  it.each([
    ['POS 1234 CORNER CAFE #0456', 'pos corner cafe'],
    ["  Joe's  Bar & Grill*2  ", "joe's bar & grill"],
    ['ACH # 77 PAYROLL', 'ach payroll'],
    ['12345', ''],
  ])('normalizes %s', (text, normal) => expect(normalizeDescription(text)).toBe(normal));

  it.each([
    ['CHECK #001234', '1234'],
    ['Check 0', '0'],
    ['chk. no. 0077 cleared', '77'],
    ['CK1204', '1204'],
    ['Check number 55', '55'],
    ['DEPOSIT 1234', null],
    ['CHECK 12345678901', null],
    ['CHECKCARD 1234', null],
  ])('reads the check number of %s', (text, number) => expect(checkNumberFrom(text)).toBe(number));

  it('numbers identical lines of one file and repeats the same ids for the same file', () => {
    const first = new Map<string, number>();
    const ids = [csvFingerprint('2025-01-05', -500, 'POS 1 CAFE', first), csvFingerprint('2025-01-05', -500, 'POS 2 CAFE', first)];
    expect(ids).toEqual(['csv:2025-01-05|-500|pos cafe#1', 'csv:2025-01-05|-500|pos cafe#2']);
    expect(csvFingerprint('2025-01-05', -500, 'POS 3 CAFE', new Map())).toBe(ids[0]);
  });
});

describe('amounts', () => {
  it.each([
    ['-12,50', -1250],
    ['12.50', 1250],
    ['1.234,56', 123456],
    ['1,234.56', 123456],
    ['-12,505', null],
    ['1,2,3', null],
    ['12.505', null],
    ['', null],
  ])('reads the OFX amount %s', (text, cents) => expect(readOfxAmount(text)).toBe(cents));

  it('refuses text far longer than any amount', () => expect(readAmount('9*'.repeat(100) + '9')).toBeNull());
});

describe('readOfx', () => {
  it('reads SGML blocks without closing tags, with the bank balance', () => {
    const file = sgml(
      trn('<TRNTYPE>DEBIT<DTPOSTED>20250105120000[-5:EST]<TRNAMT>-12,50<FITID>A&amp;B<NAME>CORNER CAFE<MEMO>POS 1234') +
        trn('<TRNTYPE>CHECK<DTPOSTED>20250106<TRNAMT>-200.00<FITID>2<CHECKNUM>1204<MEMO>CHECK 1204') +
        trn('<TRNTYPE>DEP<DTPOSTED>20250107<TRNAMT>300<NAME>PAYROLL<MEMO>PAYROLL'),
    );
    expect(readOfx(file)).toEqual({
      lines: [
        { date: '2025-01-05', amount: -1250, description: 'CORNER CAFE', memo: 'POS 1234', externalId: 'ofx:A&B' },
        { date: '2025-01-06', amount: -20000, description: 'CHECK 1204', checkNumber: '1204', externalId: 'ofx:2' },
        { date: '2025-01-07', amount: 30000, description: 'PAYROLL', externalId: 'csv:2025-01-07|30000|payroll#1' },
      ],
      problems: [],
      bankBalance: { date: '2025-01-31', amount: 150025 },
    });
  });

  it('reads the XML form, and falls back to TRNTYPE and then a fixed description', () => {
    const file =
      '<?xml version="1.0"?><OFX><CREDITCARDMSGSRSV1><CCSTMTRS><BANKTRANLIST>' +
      '<STMTTRN><TRNTYPE>FEE</TRNTYPE><DTPOSTED>20250102</DTPOSTED><TRNAMT>-3.00</TRNAMT><FITID>f1</FITID></STMTTRN>' +
      '<STMTTRN><DTPOSTED>20250103</DTPOSTED><TRNAMT>-4.00</TRNAMT><FITID>f2</FITID></STMTTRN>' +
      '</BANKTRANLIST><LEDGERBAL><BALAMT>-7.00</BALAMT></LEDGERBAL></CCSTMTRS></OFX>';
    const result = readOfx(file);
    expect(result.lines.map((l) => l.description)).toEqual(['FEE', 'Bank transaction']);
    expect(result.bankBalance).toBeNull();
  });

  it('lists unreadable and repeated transactions as problems', () => {
    const file = sgml(
      trn('<DTPOSTED>20250105<TRNAMT>-1.005<FITID>1') + trn('<TRNAMT>-1.00<FITID>2') + trn('<DTPOSTED>20250230<TRNAMT>1<FITID>3') +
        trn('<DTPOSTED>20250105<TRNAMT>-1<FITID>4') + trn('<DTPOSTED>20250106<TRNAMT>-2<FITID>4'),
    );
    const result = readOfx(file);
    expect(result.problems).toEqual([
      'Transaction 1: missing date or amount.',
      'Transaction 2: missing date or amount.',
      'Transaction 3: missing date or amount.',
      'Transaction 5 has the same bank id as transaction 4, so it was read once.',
    ]);
    expect(result.lines.map((l) => l.externalId)).toEqual(['ofx:4']);
    expect(readOfx('<OFX></OFX>').problems).toEqual(['No transactions found in this file.']);
  });

  it('refuses a file that ends inside a transaction', () => {
    const cut = sgml(trn('<DTPOSTED>20250105<TRNAMT>-1<FITID>1') + trn('<DTPOSTED>20250106<TRNAMT>-2'), '');
    expect(readOfx(cut)).toEqual({
      lines: [],
      problems: ['This file ends in the middle of transaction 2, so it looks cut short. Nothing was read from it; download it again from your bank.'],
      bankBalance: null,
    });
  });
});

describe('the CSV reader chain', () => {
  const read = (text: string, flip = false) => {
    const { rows } = readCsvFile(text);
    const mapping = { ...detectCsvColumns(rows), flipSign: flip };
    return { mapping, ...readCsvLines(rows, mapping) };
  };

  it('finds a header under bank banners and numbers rows as the file shows them', () => {
    const file = [
      'First Bank of Somewhere',
      'Account ending 4821',
      'Export, 2025-02-01',
      'Date,Description,Amount,Running Balance',
      '01/05/2025,POS 1234 CORNER CAFE,-12.50,987.50',
      'Pending,,,',
      '1/6/25,PAYROLL ACME,"1,000.00","1,987.50"',
      '02/30/2025,BAD,1.00,',
      '01/07/2025,ODD,abc,',
      '01/08/2025,NOTHING,0.00,',
      'Total,,988.50,',
      'Ending balance,,,"1,987.50"',
    ].join('\r\n');
    const result = read(file);
    expect(result.mapping).toEqual({ hasHeader: true, headerRow: 3, date: 0, description: 1, amount: 2, balance: 3, flipSign: false });
    expect(result.lines).toEqual([
      { date: '2025-01-05', amount: -1250, description: 'POS 1234 CORNER CAFE', externalId: 'csv:2025-01-05|-1250|pos corner cafe#1' },
      { date: '2025-01-06', amount: 100000, description: 'PAYROLL ACME', externalId: 'csv:2025-01-06|100000|payroll acme#1' },
    ]);
    expect(result.problems).toEqual(['Row 6: unreadable date “Pending”.', 'Row 8: unreadable date “02/30/2025”.', 'Row 9: unreadable amount.']);
    expect(result.bankBalance).toEqual({ date: '2025-01-06', amount: 198750 });
    expect(result.balanceBefore).toEqual({ date: '2025-01-05', amount: 100000 });
  });

  it.each([
    ['Transaction Date,Posted Date,Description,Debit,Credit', '1/1/25,1/2/25,COFFEE,4.50,', { date: 1, description: 2, debit: 3, credit: 4 }, -450],
    ['Transaction Date,Posted Date,Description,Debit,Credit', '1/1/25,1/2/25,REFUND,,10.00', { date: 1, description: 2, debit: 3, credit: 4 }, 1000],
    ['Date,Description,Charges,Payments', '1/2/25,STORE,25.00,', { date: 0, description: 1, debit: 2, credit: 3 }, -2500],
    ['Date,Description,Charges,Payments', '1/2/25,THANK YOU,,100.00', { date: 0, description: 1, debit: 2, credit: 3 }, 10000],
  ])('reads %s', (header, row, columns, amount) => {
    const result = read(`${header}\n${row}`);
    expect(result.mapping).toMatchObject({ hasHeader: true, ...columns });
    expect(result.lines.map((l) => l.amount)).toEqual([amount]);
  });

  it('reads a file without a header as date, description, amount', () => {
    const result = read('1/5/25,COFFEE,-4.50\n1/6/25,TEA,-3.00');
    expect(result.mapping).toEqual({ hasHeader: false, date: 0, description: 1, amount: 2, flipSign: false });
    expect(result.lines.map((l) => [l.date, l.amount])).toEqual([['2025-01-05', -450], ['2025-01-06', -300]]);
  });

  it('reads payee, memo, category and type, and a newest-first balance', () => {
    const file = [
      'Date,Transaction Type,Num,Name,Memo/Description,Split,Amount,Balance',
      '01/31/2025,Payroll Check,,Ann Lee,,,-900.00,100.00',
      '01/20/2025,Sales Tax Payment,,State,state tax,,-50.00,1000.00',
      '01/10/2025,Expense,,Paper Depot,PAPER DEPOT,Office Supplies,-25.00,1050.00',
    ].join('\n');
    const result = read(file);
    expect(result.mapping).toMatchObject({ date: 0, type: 1, payee: 3, description: 4, category: 5, amount: 6, balance: 7 });
    expect(result.lines).toEqual([
      expect.objectContaining({ description: 'Ann Lee', payeeHint: 'Ann Lee', categoryHint: 'Payroll Expenses:Wages' }),
      { date: '2025-01-20', amount: -5000, description: 'State', memo: 'state tax', payeeHint: 'State', categoryHint: 'Sales Tax Payable', externalId: 'csv:2025-01-20|-5000|state#1' },
      expect.objectContaining({ description: 'Paper Depot', payeeHint: 'Paper Depot', categoryHint: 'Office Supplies' }),
    ]);
    expect(result.lines[2].memo).toBeUndefined();
    expect(result.bankBalance).toEqual({ date: '2025-01-31', amount: 10000 });
    expect(result.balanceBefore).toEqual({ date: '2025-01-10', amount: 107500 });
  });

  it('flips the amount and balance when spending shows as positive', () => {
    const result = read('Date,Description,Amount,Balance\n1/5/25,STORE,25.00,125.00', true);
    expect(result.lines[0].amount).toBe(-2500);
    expect(result.bankBalance).toEqual({ date: '2025-01-05', amount: -12500 });
  });

  it('refuses a file whose quote never closes, instead of swallowing the rows after it', () => {
    expect(readCsvFile('Date,Description,Amount\n1/5/25,"CAFE,-4.50\n1/6/25,TEA,-3.00\n')).toEqual({
      rows: [],
      problem: 'Row 2 opens a quote that never closes, so the file looks cut short. Nothing was read from it; export it again from your bank.',
    });
  });
});

describe('readCardStatementPdf', () => {
  const statement = [
    'Opening/Closing Date Dec 16, 2024 - Jan 15, 2025',
    'Payments and Other Credits',
    'Jan 02 PAYMENT THANK YOU 500.00',
    'ANN LEE #4821: Transactions',
    'Dec 28 Dec 29 STORE 12.00',
    '12/30 RETURNED ITEM 5.00 CR',
    'Jan 3 CAFE $1,004.50',
    'Feb 30 NOWHERE 3.00',
    'Total fees charged 0.00',
    'BO LEE #1234: payments and credits',
    '01/05/2025 REFUND 7.25',
    'New Balance: $1,234.56',
  ].join('\n');

  it('dates lines in the statement year, signs them by section and keeps the card holder', () => {
    const result = readCardStatementPdf(statement, '2026-06-01');
    expect(result.lines.map((l) => [l.date, l.amount, l.description, l.memo ?? null])).toEqual([
      ['2025-01-02', 50000, 'PAYMENT THANK YOU', null],
      ['2024-12-28', -1200, 'STORE', 'Ann Lee #4821'],
      ['2024-12-30', 500, 'RETURNED ITEM', 'Ann Lee #4821'],
      ['2025-01-03', -100450, 'CAFE', 'Ann Lee #4821'],
      ['2025-01-05', 725, 'REFUND', 'Bo Lee #1234'],
    ]);
    expect(result.problems).toEqual(["Couldn't read “Feb 30 NOWHERE 3.00”"]);
    expect(result.bankBalance).toEqual({ date: '2025-01-15', amount: -123456 });
  });

  it('tells an empty statement from a scan', () => {
    expect(readCardStatementPdf('Summary of account', '2025-01-01').problems).toEqual([
      'No transactions found in this PDF. Download a CSV or OFX from your bank instead.',
    ]);
    expect(readCardStatementPdf(' \n ', '2025-01-01').problems).toEqual([
      'This PDF has no text in it (it may be a scan). Download a CSV or OFX from your bank instead.',
    ]);
  });
});

describe('readStatementText', () => {
  it.each([
    ['Ending Balance    $1,234.56', { endingBalance: 123456 }],
    ['Previous Balance    Payments    New Balance\n$900.00    $100.00    $1,234.56', { endingBalance: 123456, beginningBalance: 90000 }],
    ['Previous Balance $900.00', { endingBalance: null, beginningBalance: 90000 }],
    ['Balance as of 03/31/2025   $2,000.00 CR', { endingBalance: -200000, endingDate: '2025-03-31' }],
    ['Statement Period: 03/01/2025 - 03/31/2025', { endingDate: '2025-03-31' }],
    ['March 1, 2025 through March 31, 2025', { endingDate: '2025-03-31' }],
    ['Account number ending in xxxx4821', { accountLast4: '4821' }],
    ['Card Number: 4000 1234 5678 9010', { accountLast4: '9010' }],
    ['Closing balance as of Sept 30, 2025   12.00', { endingBalance: 1200, endingDate: '2025-09-30' }],
  ])('reads %s', (text, reading) => expect(readStatementText(text)).toMatchObject(reading));

  it('finds nothing in text without labels', () =>
    expect(readStatementText('Thank you for banking with us')).toEqual({
      endingDate: null,
      endingBalance: null,
      beginningBalance: null,
      accountLast4: null,
    }));
});
