import { afterEach, describe, expect, it } from 'vitest';
import { localDayUtcBounds } from './ach';
import { checkNachaFile } from '../testing/nachaChecker';
import { achText, buildAchFile, fileIdModifier, nextWeekday, validateAchFile, type AchEntry, type AchFileInput } from './achFile';

const origin = {
  bankName: 'First Bank',
  bankRouting: '011000015',
  companyId: '1234567890',
  immediateOrigin: '1234567890',
  companyName: 'ACME LLC',
  balanced: false,
  offsetAccount: '',
  offsetType: 'checking' as const,
};
const vendor: AchEntry = {
  routing: '021000021', account: '12-3456-78', accountType: 'checking', amount: 123456,
  name: 'Vern Supply', id: '1001', business: true, remittance: 'Bills B-17',
};
const employee: AchEntry = {
  routing: '011000015', account: '000123', accountType: 'savings', amount: 50000,
  name: 'Eve Park', id: 'PMT 7', business: false, remittance: null,
};

function input(entries: AchEntry[], extra: Partial<AchFileInput> = {}, balanced = false): AchFileInput {
  return {
    origin: { ...origin, balanced, offsetAccount: balanced ? '99887766' : '' },
    description: 'VENDOR PAY',
    effectiveDate: '2025-04-14',
    createdAt: new Date(2025, 3, 11, 9, 5),
    fileIdModifier: 'A',
    entries,
    ...extra,
  };
}

function built(file: AchFileInput) {
  const checked = checkNachaFile(buildAchFile(file));
  expect(checked.problems).toEqual([]);
  return checked;
}

describe('buildAchFile, read back by an independent checker', () => {
  it('writes the worked example: a vendor with a bill and an employee, unbalanced', () => {
    const file = built(input([vendor, employee]));
    expect(file.records).toHaveLength(10);
    expect(file.types).toBe('156785689');
    expect(file.fillers).toBe(1);
    expect(file.batches.map((b) => [b.serviceClass, b.entryClass, b.number, b.hash])).toEqual([
      ['220', 'CCD', 1, '0002100002'],
      ['220', 'PPD', 2, '0001100001'],
    ]);
    expect(file.records[8].slice(1, 55)).toBe('000002000001000000030003200003000000000000000000173456');
    const [credit, pay] = file.entries;
    expect([credit.code, credit.account, credit.amount, credit.addenda, credit.trace]).toEqual(['22', '12345678', 123456, 'BILLS B-17', '011000010000001']);
    expect([pay.code, pay.account, pay.amount, pay.addenda, pay.trace]).toEqual(['32', '000123', 50000, null, '011000010000002']);
    expect(file.header).toMatchObject({ destination: ' 011000015', origin: '1234567890', date: '250411', time: '0905', modifier: 'A' });
  });

  it('writes the worked example balanced: an offset per batch, 11 records in two blocks', () => {
    const file = built(input([vendor, employee], {}, true));
    expect(file.types).toBe('15676856689');
    expect(file.records).toHaveLength(20);
    expect(file.fillers).toBe(9);
    expect(file.control.blocks).toBe(2);
    expect(file.entries.map((e) => [e.code, e.amount, e.trace.slice(-7)])).toEqual([
      ['22', 123456, '0000001'],
      ['27', 123456, '0000002'],
      ['32', 50000, '0000003'],
      ['27', 50000, '0000004'],
    ]);
    expect(file.batches.map((b) => [b.serviceClass, b.debit, b.credit])).toEqual([['200', 123456, 123456], ['200', 50000, 50000]]);
    expect(file.entries[1]).toMatchObject({ id: 'OFFSET', name: 'ACME LLC', account: '99887766' });
  });

  it.each([
    ['one business entry', [vendor]],
    ['one employee', [employee]],
    ['exactly ten records before the file control', Array.from({ length: 3 }, () => vendor).concat([{ ...vendor, remittance: '' }])],
    ['many entries of both kinds', Array.from({ length: 37 }, (_, i) => (i % 3 === 0 ? employee : { ...vendor, amount: 100 + i }))],
  ])('passes every rule with %s, balanced or not', (_, entries) => {
    for (const balanced of [false, true]) {
      const file = built(input(entries, {}, balanced));
      expect(file.entries.filter((e) => e.code === '22' || e.code === '32')).toHaveLength(entries.length);
    }
  });

  it('reduces hashes to ten digits and keeps amounts whole', () => {
    const big = Array.from({ length: 120 }, () => ({ ...vendor, routing: '999999992', amount: 8_000_000_000 }));
    const file = built(input(big));
    // 120 × 99999999 = 11,999,999,880 has eleven digits.
    expect(file.control.hash).toBe('1999999880');
    expect(file.control.credit).toBe(8_000_000_000 * 120);
  });

  it('cleans text fields to the allowed characters', () => {
    expect(achText('Café & Co.', 22)).toBe('CAFE & CO.            ');
    expect(achText('Ünïcode™ — “quotes” 東京', 30)).toBe('UNICODETM  QUOTES             ');
    const file = built(input([{ ...vendor, name: 'Café & Co.', account: '0001 234' }]));
    expect(file.entries[0]).toMatchObject({ name: 'CAFE & CO.', account: '0001234' });
  });

  it('addenda go only with business entries that name bills', () => {
    const file = built(input([{ ...vendor, remittance: '  ' }, { ...employee, remittance: 'Bills 9' }]));
    expect(file.types).toBe('15685689');
  });
});

describe('validateAchFile', () => {
  const good = input([vendor, employee]);
  it('accepts the worked example', () => {
    expect(validateAchFile(good)).toEqual([]);
  });

  it.each<[string, Partial<AchFileInput> | ((f: AchFileInput) => AchFileInput), string[]]>([
    ['bad bank routing', (f) => ({ ...f, origin: { ...f.origin, bankRouting: '011000016' } }), ["Your bank's routing number isn't valid."]],
    ['no bank name', (f) => ({ ...f, origin: { ...f.origin, bankName: ' ' } }), ["Enter your bank's name."]],
    ['long company ID', (f) => ({ ...f, origin: { ...f.origin, companyId: '12345678901' } }), ['The company ID from your bank is up to 10 letters or digits.']],
    ['immediate origin with a dash', (f) => ({ ...f, origin: { ...f.origin, immediateOrigin: '12-34' } }), ['The immediate origin from your bank is up to 10 letters or digits.']],
    ['company name of letters the file drops', (f) => ({ ...f, origin: { ...f.origin, companyName: '東京' } }), ['Enter your company name for the file.']],
    ['blank description', { description: '  ' }, ['Enter the description vendors see (letters or digits).']],
    ['description of dropped letters only', { description: '✓✓' }, ['Enter the description vendors see (letters or digits).']],
    ['balanced without an own account', (f) => ({ ...f, origin: { ...f.origin, balanced: true, offsetAccount: '12' } }), ['For a balanced file, enter your own account number (4 to 17 digits).']],
    ['no effective date', { effectiveDate: '' }, ['Choose the date the money should arrive.']],
    ['no payments', { entries: [] }, ['Choose at least one payment.']],
    ['a receiver name the file empties', { entries: [{ ...vendor, name: '株式会社' }] }, ['株式会社: the name needs letters A to Z or digits.']],
    ['a receiver with no name', { entries: [{ ...vendor, name: '' }] }, ['A payment: the name needs letters A to Z or digits.']],
    ['bad receiver routing and account', { entries: [{ ...vendor, routing: '021-000-022', account: '12' }] }, [
      "Vern Supply: the routing number isn't valid.",
      'Vern Supply: the account number should be 4 to 17 digits.',
    ]],
    ['an amount of $100 million', { entries: [{ ...vendor, amount: 10_000_000_000 }] }, ['Vern Supply: the amount must be more than zero and under $100 million.']],
    ['a total the twelve-digit total fields cannot hold', { entries: Array.from({ length: 101 }, () => ({ ...vendor, amount: 9_999_999_999 })) }, [
      "The file's total must be under $10 billion. Put some of these payments in another file.",
    ]],
    ['a zero amount', { entries: [{ ...vendor, amount: 0 }] }, ['Vern Supply: the amount must be more than zero and under $100 million.']],
  ])('refuses %s', (_, change, messages) => {
    const file = typeof change === 'function' ? change(good) : { ...good, ...change };
    expect(validateAchFile(file)).toEqual(messages);
  });

  it('takes the largest amount and a routing typed with dashes', () => {
    expect(validateAchFile({ ...good, entries: [{ ...vendor, routing: '021-000-021', amount: 9_999_999_999 }] })).toEqual([]);
  });
});

describe('file dates and letters', () => {
  it.each([
    ['2025-04-10', '2025-04-11'], // Thursday → Friday
    ['2025-04-11', '2025-04-14'], // Friday → Monday
    ['2025-04-12', '2025-04-14'], // Saturday → Monday
    ['2025-03-08', '2025-03-10'], // across the US spring-forward night
    ['2025-12-31', '2026-01-01'],
  ])('nextWeekday(%s) is %s', (today, expected) => {
    expect(nextWeekday(today)).toBe(expected);
  });

  it.each([[0, 'A'], [2, 'C'], [10, 'K'], [25, 'Z'], [26, 'A']])('%i files already made gives %s', (made, letter) => {
    expect(fileIdModifier(made)).toBe(letter);
  });
});

describe('the local day of a file', () => {
  const zone = process.env.TZ;
  afterEach(() => {
    process.env.TZ = zone;
  });

  it.each([
    ['UTC', '2025-04-11', ['2025-04-11 00:00:00', '2025-04-12 00:00:00']],
    ['America/New_York', '2025-04-11', ['2025-04-11 04:00:00', '2025-04-12 04:00:00']],
    ['Asia/Tokyo', '2025-04-11', ['2025-04-10 15:00:00', '2025-04-11 15:00:00']],
    // The spring-forward day is 23 hours long.
    ['America/New_York', '2025-03-09', ['2025-03-09 05:00:00', '2025-03-10 04:00:00']],
  ])('in %s, %s spans the UTC times of its midnights', (tz, day, bounds) => {
    process.env.TZ = tz;
    expect(localDayUtcBounds(day)).toEqual(bounds);
  });
});
