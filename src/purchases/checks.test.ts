import { beforeEach, describe, expect, it } from 'vitest';
import {
  alignmentFromInches,
  alignmentTestCheck,
  amountInWords,
  enterCheckPrintMode,
  leaveCheckPrintMode,
  readAlignment,
  sheetLayout,
  storeAlignment,
  CHECK_ALIGNMENT_KEY,
  CHECK_PAGE_STYLE,
} from './checkLayout';
import { nextCheckNumber, payStub, type CheckToPrint, type PaycheckLine } from './checks';
import { numbersForPrinting, printedMessage, printJobTitle, printedQuestion, waitingBanner, FIRST_NUMBER_TEXT } from './printChecks';

describe('nextCheckNumber', () => {
  it.each([
    ['1001', 1, '1002'],
    ['0099', 2, '0101'],
    ['007', 5, '012'],
    ['999', 1, '1000'],
    ['A12', 1, 'A12'],
    ['', 3, ''],
    ['12345678901234567890123', 7, '12345678901234567890130'],
  ])('%s plus %i is %s', (number, k, expected) => {
    expect(nextCheckNumber(number, k)).toBe(expected);
  });
});

describe('amountInWords', () => {
  it.each([
    [123456, 'One thousand two hundred thirty-four and 56/100'],
    [100_000_000, 'One million and 00/100'],
    [5, 'Zero and 05/100'],
    [2021, 'Twenty and 21/100'],
    [11500, 'One hundred fifteen and 00/100'],
    [-4000, 'Forty and 00/100'],
    [100_100_100_00, 'One hundred million one hundred thousand one hundred and 00/100'],
    [1_234_567_891_299, 'Twelve billion three hundred forty-five million six hundred seventy-eight thousand nine hundred twelve and 99/100'],
  ])('%i cents', (cents, words) => {
    expect(amountInWords(cents)).toBe(words);
  });
});

describe('check alignment', () => {
  beforeEach(() => localStorage.clear());

  it('keeps hundredths of an inch, whole and within an inch', () => {
    expect(alignmentFromInches(0.25, -1.5)).toEqual({ right: 25, down: -100 });
    storeAlignment({ right: 33.4, down: 250 });
    expect(JSON.parse(localStorage.getItem(CHECK_ALIGNMENT_KEY)!)).toEqual({ right: 33, down: 100 });
  });

  it.each(['not json', '{"right":"x"}', 'null'])('reads %s as no shift', (stored) => {
    localStorage.setItem(CHECK_ALIGNMENT_KEY, stored);
    expect(readAlignment()).toEqual({ right: 0, down: 0 });
  });
});

describe('sheetLayout', () => {
  const billPayment: CheckToPrint = {
    ...alignmentTestCheck('2025-03-04'),
    id: 9,
    kind: 'bill_payment',
    payee: 'Vern Supply',
    amount: 1500000,
    memo: null,
    stub: { kind: 'bills', bills: Array.from({ length: 15 }, (_, i) => ({ number: `B-${i + 1}`, date: '2025-02-01', paid: 100000, total: 100000 })) },
  };

  it('places the check fields in inches, shifted by the alignment', () => {
    const sheet = sheetLayout({ check: billPayment, number: '1001' }, { right: 25, down: -10 }, null);
    expect([sheet.shiftRight, sheet.shiftDown]).toEqual([0.25, -0.1]);
    const at = Object.fromEntries(sheet.fields.map((f) => [f.field, [f.left, f.top, f.width, f.lines[0]]]));
    expect(at).toEqual({
      number: [7.2, 0.35, 0.9, '1001'],
      date: [6.65, 0.72, 1.5, '03/04/2025'],
      payee: [0.95, 1.2, 5.4, 'Vern Supply'],
      amount: [6.8, 1.2, 1.3, '**15,000.00'],
      words: [0.45, 1.56, 6.2, 'Fifteen thousand and 00/100'],
      address: [0.95, 1.92, 3.6, 'Vern Supply'],
    });
  });

  it('lists twelve bills on each stub and counts the rest', () => {
    const { stubs } = sheetLayout({ check: billPayment, number: null }, { right: 0, down: 0 }, null);
    expect(stubs.map((s) => s.top)).toEqual([3.85, 7.35]);
    expect(stubs[0].head.number).toBeNull();
    const body = stubs[0].body;
    expect(body.kind === 'bills' && [body.bills.length, body.more]).toEqual([12, 3]);
  });

  it('prints the company, the address lines and the memo when there are some', () => {
    const test = alignmentTestCheck('2025-03-04');
    const sheet = sheetLayout({ check: test, number: null }, { right: 0, down: 0 }, { name: 'Acme LLC', address: '1 Road\nTown' });
    const lines = Object.fromEntries(sheet.fields.map((f) => [f.field, f.lines]));
    expect(lines.company).toEqual(['Acme LLC', '1 Road', 'Town']);
    expect(lines.address).toEqual(['Sample Payee', '123 Main Street', 'Anytown, ST 12345']);
    expect(lines.memo).toEqual(['Alignment test']);
    expect(lines.number).toBeUndefined();
  });
});

describe('payStub', () => {
  const line = (type: PaycheckLine['type'], label: string, amount: number, hours?: number): PaycheckLine => ({ type, code: label.toLowerCase(), label, amount, hours });
  const check = [line('earning', 'Regular', 200000, 80), line('reimbursement', 'Mileage', 5000), line('employee_tax', 'Federal', 20000), line('deduction', '401k', 10000), line('employer_tax', 'FUTA', 1200)];
  const year = [...check, line('earning', 'Regular', 200000), line('employee_tax', 'Federal', 20000), line('earning', 'Bonus', 50000)];

  it('gives this check and the year so far, employer taxes left out', () => {
    const stub = payStub(check, year);
    expect(stub.earnings).toEqual([
      { label: 'Regular', hours: 80, amount: 200000, yearToDate: 400000 },
      { label: 'Mileage', hours: null, amount: 5000, yearToDate: 5000 },
    ]);
    expect(stub.taxes.map((t) => t.yearToDate)).toEqual([40000]);
    expect([stub.gross, stub.net, stub.grossYearToDate, stub.netYearToDate]).toEqual([205000, 175000, 455000, 405000]);
    expect(JSON.stringify(stub)).not.toContain('FUTA');
  });
});

describe('print checks flow', () => {
  const ids = [11, 12, 13];
  it('numbers checks on from the typed first number', () => {
    expect(numbersForPrinting(' 0999 ', ids)).toEqual([{ id: 11, number: '0999' }, { id: 12, number: '1000' }, { id: 13, number: '1001' }]);
    for (const bad of ['', 'A1', '1234567890123']) expect(numbersForPrinting(bad, ids)).toBe(FIRST_NUMBER_TEXT);
  });

  it('titles the job and asks about what printed', () => {
    const numbers = numbersForPrinting('1001', ids) as { id: number; number: string }[];
    expect(printJobTitle(numbers)).toBe('Checks 1001–1003');
    expect(printJobTitle(numbers.slice(0, 1))).toBe('Check 1001');
    expect(printedQuestion(numbers, () => 'x')).toBe('Did all 3 checks (1001–1003) print correctly?');
    expect(printedQuestion(numbers.slice(1, 2), () => 'Ola Paper')).toBe('Did check 1002 to Ola Paper print correctly?');
  });

  it.each([
    [2, 0, true, 'Printed 2 checks (1001–1002).'],
    [1, 2, true, 'Printed 1 check (1001). 2 checks still wait to print.'],
    [0, 1, true, 'Nothing was numbered. 1 check still waits to print.'],
    [0, 1, false, null],
  ])('%i printed, %i not: %s', (printed, left, queue, message) => {
    const numbers = (numbersForPrinting('1001', [1, 2]) as { id: number; number: string }[]).slice(0, printed);
    expect(printedMessage(numbers, left, queue)).toBe(message);
  });

  it('announces what waits', () => {
    const row = { id: 1, kind: 'expense', date: '2025-01-01', reference: null, payee: 'A', account_id: 1, amount: 1250 };
    expect(waitingBanner([])).toBeNull();
    expect(waitingBanner([row])).toBe('1 check is waiting to print ($12.50).');
    expect(waitingBanner([row, row])).toBe('2 checks are waiting to print ($25.00).');
  });
});

describe('check print mode', () => {
  it('hides the app behind the sheets on letter paper, once, and undoes it', () => {
    enterCheckPrintMode();
    enterCheckPrintMode();
    expect(document.body.classList.contains('printing-checks')).toBe(true);
    expect([...document.querySelectorAll('#check-page-style')].map((s) => s.textContent)).toEqual([CHECK_PAGE_STYLE]);
    leaveCheckPrintMode();
    expect([document.body.className, document.getElementById('check-page-style')]).toEqual(['', null]);
  });
});
