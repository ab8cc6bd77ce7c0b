import { expect, test } from 'vitest';
import { costCheckMonths } from './loadHome';

// Tracked inventory prices its own sales, so product cost reminders stop
// whatever the interval says; "0" (or anything that isn't a positive number)
// turns them off too.
test.each([
  [{}, 6],
  [{ cost_check_months: '12' }, 12],
  [{ cost_check_months: '0' }, 0],
  [{ cost_check_months: 'soon' }, 0],
  [{ inventory: '1', cost_check_months: '3' }, 0],
  [{ inventory: '0', cost_check_months: '3' }, 3],
])('%j checks costs every %i months', (settings, months) => expect(costCheckMonths(settings)).toBe(months));
