import { describe, expect, it } from 'vitest';
import {
  commonSchedule,
  guessPaySchedule,
  monthPaydays,
  nextPayday,
  nextPayrollDate,
  parsePaySchedule,
  periodForPayDate,
  previousPayday,
  schedulePeriod,
  type PaySchedule,
} from './schedule';

const schedule = (frequency: PaySchedule['frequency'], payday: string, daysAfterPeriod = 0): PaySchedule => ({
  frequency,
  payday,
  daysAfterPeriod,
});

describe('paydays of a month', () => {
  it.each([
    ['semimonthly on the 31st, in February', schedule('semimonthly', '2025-01-31'), 2025, 2, ['2025-02-16', '2025-02-28']],
    ['semimonthly on the 31st, in a leap February', schedule('semimonthly', '2025-01-31'), 2024, 2, ['2024-02-16', '2024-02-29']],
    ['semimonthly on the 15th', schedule('semimonthly', '2025-01-15'), 2025, 4, ['2025-04-15', '2025-04-30']],
    ['semimonthly on the 30th', schedule('semimonthly', '2025-01-30'), 2025, 2, ['2025-02-15', '2025-02-28']],
    ['semimonthly on the 20th', schedule('semimonthly', '2025-01-20'), 2025, 3, ['2025-03-05', '2025-03-20']],
    ['semimonthly on the 1st', schedule('semimonthly', '2025-01-01'), 2025, 3, ['2025-03-01', '2025-03-16']],
    ['monthly on the 31st, in April', schedule('monthly', '2025-01-31'), 2025, 4, ['2025-04-30']],
    ['a month past December', schedule('monthly', '2025-01-10'), 2025, 13, ['2026-01-10']],
    ['a month before January', schedule('monthly', '2025-01-10'), 2025, 0, ['2024-12-10']],
  ])('%s', (_, s, year, month, days) => {
    expect(monthPaydays(s, year, month)).toEqual(days);
  });
});

describe('next and previous paydays', () => {
  const biweekly = schedule('biweekly', '2025-06-06'); // anchored in the future
  it.each([
    ['biweekly before its anchor steps back in 14-day steps', biweekly, '2025-05-20', '2025-05-23', '2025-05-09'],
    ['biweekly on a payday', biweekly, '2025-05-23', '2025-05-23', '2025-05-09'],
    ['weekly after its anchor', schedule('weekly', '2025-01-03'), '2025-01-04', '2025-01-10', '2025-01-03'],
    ['semimonthly across a month end', schedule('semimonthly', '2025-01-31'), '2025-02-17', '2025-02-28', '2025-02-16'],
    ['monthly across a year end', schedule('monthly', '2025-01-10'), '2025-12-11', '2026-01-10', '2025-12-10'],
    ['monthly on its payday', schedule('monthly', '2025-01-10'), '2025-03-10', '2025-03-10', '2025-02-10'],
  ])('%s', (_, s, date, next, previous) => {
    expect(nextPayday(s, date)).toBe(next);
    expect(previousPayday(s, date)).toBe(previous);
  });
});

describe('schedulePeriod', () => {
  it.each([
    ['monthly, 5 days after, payday the 10th', schedule('monthly', '2025-01-10', 5), '2025-03-10', { start: '2025-02-06', end: '2025-03-05' }],
    ['weekly, ending on payday', schedule('weekly', '2025-01-03'), '2025-01-10', { start: '2025-01-04', end: '2025-01-10' }],
    ['biweekly, 3 days after', schedule('biweekly', '2025-01-03', 3), '2025-01-17', { start: '2025-01-01', end: '2025-01-14' }],
    ['semimonthly second half', schedule('semimonthly', '2025-01-15'), '2025-01-31', { start: '2025-01-16', end: '2025-01-31' }],
  ])('%s', (_, s, payday, period) => {
    expect(schedulePeriod(s, payday)).toEqual(period);
  });
});

describe('nextPayrollDate', () => {
  const weekly = schedule('weekly', '2025-01-03');
  it('answers a past payday that has no payroll yet', () => {
    expect(nextPayrollDate(weekly, '2025-01-13', ['2025-01-03'])).toBe('2025-01-10');
  });
  it('answers the next payday once that one is recorded', () => {
    expect(nextPayrollDate(weekly, '2025-01-13', ['2025-01-03', '2025-01-10'])).toBe('2025-01-17');
  });
  it('never answers a date before the schedule starts', () => {
    expect(nextPayrollDate(schedule('weekly', '2025-02-07'), '2025-01-13', [])).toBe('2025-02-07');
  });
  it('follows a payroll recorded ahead of time', () => {
    expect(nextPayrollDate(weekly, '2025-01-13', ['2025-01-17'])).toBe('2025-01-24');
  });
});

describe('guessPaySchedule', () => {
  const runs = (dates: string[], periodEnd: string | null = null) =>
    dates.map((pay_date, i) => ({ pay_date, period_end: i === dates.length - 1 ? periodEnd : null }));

  it('reads 14-day gaps as every other week, not twice a month', () => {
    const s = guessPaySchedule(runs(['2025-01-03', '2025-01-17', '2025-01-31'], '2025-01-28'), 'monthly', '2025-02-03');
    expect(s).toEqual({ frequency: 'biweekly', payday: '2025-02-14', daysAfterPeriod: 3 });
  });
  it('reads gaps of 15 and 16 days as twice a month', () => {
    const s = guessPaySchedule(runs(['2025-01-15', '2025-01-31', '2025-02-15', '2025-02-28']), 'weekly', '2025-03-01');
    expect(s.frequency).toBe('semimonthly');
  });
  it('falls back without payrolls, and with a lone one', () => {
    expect(guessPaySchedule([], 'weekly', '2025-03-01')).toEqual({ frequency: 'weekly', payday: '', daysAfterPeriod: 0 });
    expect(guessPaySchedule(runs(['2025-02-28']), 'monthly', '2025-03-01')).toEqual({
      frequency: 'monthly',
      payday: '2025-03-28',
      daysAfterPeriod: 0,
    });
  });
  it('ignores a period end more than 60 days before payday', () => {
    const s = guessPaySchedule(runs(['2025-01-03', '2025-01-10'], '2024-10-01'), 'monthly', '2025-01-11');
    expect(s).toEqual({ frequency: 'weekly', payday: '2025-01-17', daysAfterPeriod: 0 });
  });
});

describe('parsePaySchedule', () => {
  it.each([
    ['{"frequency":"weekly","payday":"2025-01-03","daysAfterPeriod":2}', schedule('weekly', '2025-01-03', 2)],
    ['{"frequency":"weekly","payday":"2025-01-03","daysAfterPeriod":2.5}', null],
    ['{"frequency":"daily","payday":"2025-01-03","daysAfterPeriod":0}', null],
    ['{"frequency":"weekly","payday":"2025-1-3","daysAfterPeriod":0}', null],
    ['{"frequency":"weekly","payday":"2025-01-03","daysAfterPeriod":-1}', null],
    ['not json', null],
    [null, null],
  ])('%s', (text, parsed) => {
    expect(parsePaySchedule(text)).toEqual(parsed);
  });
});

describe('periodForPayDate', () => {
  it.each([
    ['weekly', '2025-03-07', { start: '2025-03-01', end: '2025-03-07' }],
    ['biweekly', '2025-03-14', { start: '2025-03-01', end: '2025-03-14' }],
    ['semimonthly', '2025-02-15', { start: '2025-02-01', end: '2025-02-15' }],
    ['semimonthly', '2025-02-20', { start: '2025-02-16', end: '2025-02-28' }],
    ['monthly', '2024-02-10', { start: '2024-02-01', end: '2024-02-29' }],
  ] as const)('%s %s', (frequency, date, period) => {
    expect(periodForPayDate(frequency, date)).toEqual(period);
  });
});

it('commonSchedule takes the most frequent, the first met among equals, biweekly without any', () => {
  expect(commonSchedule(['weekly', null, 'monthly', 'monthly', 'weekly', ''])).toBe('weekly');
  expect(commonSchedule([null, ''])).toBe('biweekly');
});
