import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { resetDatabaseForTests } from '../db/database';
import { fakeSelects } from '../testing/fakeSelects';
import {
  describeSchedule,
  describeTemplate,
  dueOccurrences,
  isFinished,
  nextOccurrence,
  runDueRecurring,
  templateFromTransaction,
  transactionFromTemplate,
  type RecurringRow,
} from './recurring';

const schedule = (frequency: string, start_date: string, interval_count = 1) => ({ frequency, start_date, interval_count });

function row(change: Partial<RecurringRow>): RecurringRow {
  return {
    id: 1, name: 'Rent', kind: 'expense', template: '{}', frequency: 'monthly', interval_count: 1,
    start_date: '2025-01-31', next_date: '2025-01-31', end_date: null, remaining: null, mode: 'auto', is_active: 1,
    ...change,
  };
}

function chain(start: string, s: ReturnType<typeof schedule>, count: number): string[] {
  const dates: string[] = [];
  let date = start;
  for (let i = 0; i < count; i++) dates.push((date = nextOccurrence(date, s)));
  return dates;
}

describe('schedules', () => {
  it.each([
    ['monthly from the 31st comes back to the 31st', '2025-01-31', schedule('monthly', '2025-01-31'), ['2025-02-28', '2025-03-31', '2025-04-30']],
    ['yearly from a leap day', '2024-02-29', schedule('yearly', '2024-02-29'), ['2025-02-28', '2026-02-28']],
    ['quarterly every 2', '2025-01-15', schedule('quarterly', '2025-01-15', 2), ['2025-07-15', '2026-01-15']],
    ['weekly every 2', '2025-03-07', schedule('weekly', '2025-03-07', 2), ['2025-03-21', '2025-04-04']],
    ['an interval of 0 counts as 1', '2025-01-10', schedule('monthly', '2025-01-10', 0), ['2025-02-10']],
  ])('%s', (_name, start, s, dates) => expect(chain(start, s, dates.length)).toEqual(dates));

  it.each([
    [schedule('weekly', '2025-03-07', 2), 'Every 2 weeks on Friday'],
    [schedule('monthly', '2025-04-30'), 'Every month on the last day'],
    [schedule('monthly', '2025-01-30'), 'Every month on the 30th'],
    [schedule('monthly', '2025-01-22'), 'Every month on the 22nd'],
    [schedule('monthly', '2025-01-11'), 'Every month on the 11th'],
    [schedule('quarterly', '2025-01-03'), 'Every quarter on the 3rd'],
    [schedule('yearly', '2025-02-14'), 'Every year on Feb 14'],
  ])('%j reads %s', (s, words) => expect(describeSchedule(s)).toBe(words));

  it('collects due dates up to today, at most the limit, within the end and count', () => {
    const weekly = row({ frequency: 'weekly', start_date: '2025-01-03', next_date: '2025-01-03' });
    expect(dueOccurrences(weekly, '2025-03-14')).toHaveLength(11);
    expect(dueOccurrences(row({ frequency: 'weekly', start_date: '2024-01-05', next_date: '2024-01-05' }), '2025-01-01')).toHaveLength(24);
    expect(dueOccurrences(row({ remaining: 2 }), '2025-12-31')).toEqual(['2025-01-31', '2025-02-28']);
    expect(dueOccurrences(row({ end_date: '2025-03-15' }), '2025-12-31')).toEqual(['2025-01-31', '2025-02-28']);
  });

  it('is finished when no occurrences remain or the date is past the end', () => {
    expect([isFinished({ remaining: 0, end_date: null }, '2025-01-01'), isFinished({ remaining: null, end_date: '2025-01-01' }, '2025-01-02')]).toEqual([true, true]);
    expect(isFinished({ remaining: 1, end_date: '2025-01-02' }, '2025-01-02')).toBe(false);
  });
});

describe('templates', () => {
  const bill = {
    kind: 'bill', date: '2025-03-15', dueDate: '2025-04-14', reference: 'R-7', memo: 'Rent', payeeId: 4,
    splits: [
      { id: 9, accountId: 5, amount: -120000, poLineId: 3, poQuantity: 1 },
      { id: 10, accountId: 20, amount: 120000, billedInvoiceId: 8, projectId: 2 },
    ],
    applications: [{ invoiceId: 1, amount: 5 }],
  };

  it('keeps what repeats and leaves what ties a line to one document', () => {
    expect(templateFromTransaction(bill)).toEqual({
      kind: 'bill', payeeId: 4, memo: 'Rent', reference: 'R-7', dueDays: 30,
      splits: [{ accountId: 5, amount: -120000 }, { accountId: 20, amount: 120000, projectId: 2 }],
    });
    expect(describeTemplate(templateFromTransaction(bill))).toBe('Bill for $1,200.00');
  });

  it('makes a transaction for a date: invoices take the given number, bills keep their reference', () => {
    const template = templateFromTransaction(bill);
    expect(transactionFromTemplate(template, '2025-05-15', null)).toMatchObject({ date: '2025-05-15', dueDate: '2025-06-14', reference: 'R-7' });
    const invoice = templateFromTransaction({ ...bill, kind: 'invoice', reference: '1001', dueDate: null });
    expect(invoice.reference).toBeUndefined();
    expect(transactionFromTemplate(invoice, '2025-05-15', '1044')).toMatchObject({ kind: 'invoice', reference: '1044' });
    expect(transactionFromTemplate(invoice, '2025-05-15', '1044').dueDate).toBeUndefined();
  });
});

describe('due runs (stand-in back end)', () => {
  beforeEach(() => resetDatabaseForTests());
  afterEach(() => resetDatabaseForTests());

  // A template added while a run is going: the run read the templates
  // before it, so a call then gets the next run, which sees it.
  it('a call while a run is going gets a run that reads the templates after it', async () => {
    let reads = 0;
    fakeSelects([
      [/FROM recurring/, () => (++reads === 1 ? [] : [row({ name: 'Cleaning', next_date: '2025-01-31' })])],
      // A second computer of a shared company: due automatic ones wait.
      [/FROM sync_device/, [{ number: 3 }]],
    ]);
    const first = runDueRecurring('2025-02-01');
    const second = runDueRecurring('2025-02-01');
    const third = runDueRecurring('2025-02-01');
    expect((await first).due).toEqual([]);
    expect((await second).due.map((r) => r.name)).toEqual(['Cleaning']);
    expect(third).toBe(second);
    expect(reads).toBe(2);
  });
});
