// The sales-tax returns of a large company: 100,000 taxed lines over the 600
// monthly periods the list goes back. Prints figures; run with `make bench`.
import { bench, describe } from 'vitest';
import { buildReturns, type FilingSettings, type TaxActivityRow } from './returns';

const settings: FilingSettings = { frequency: 'monthly', dueDay: 20, basis: 'accrual', agency: '', start: null };
const today = '2025-12-31';
const firstYear = 1976; // 600 months before the end of 2025

const activity: TaxActivityRow[] = Array.from({ length: 100_000 }, (_, i) => {
  const month = i % 600;
  const year = firstYear + Math.floor(month / 12);
  const date = `${year}-${String((month % 12) + 1).padStart(2, '0')}-${String((i % 28) + 1).padStart(2, '0')}`;
  return { date, rate_id: (i % 3) + 1, state: i % 2 ? 'VA' : 'TX', taxable: 10_000 + i, tax: 725 + (i % 100) };
}).sort((a, b) => a.date.localeCompare(b.date));

describe('sales-tax returns', () => {
  bench('600 monthly periods over 100,000 taxed lines', () => {
    buildReturns(settings, activity, [], today);
  });
});
