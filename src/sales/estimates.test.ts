import { describe, expect, it } from 'vitest';
import { estimateNaming, nextEstimateNumber } from './estimates';

describe('estimate naming and numbers', () => {
  it.each([
    [{}, { name: 'Estimate', plural: 'Estimates', prefix: 'E', expiryDays: 30 }],
    [{ estimate_name: 'Quote', estimate_expiry_days: '14' }, { name: 'Quote', plural: 'Quotes', prefix: 'Q', expiryDays: 14 }],
    [{ estimate_name: 'quote', estimate_expiry_days: '0' }, { name: 'Estimate', expiryDays: 30 }],
    [{ estimate_name: 'Bid', estimate_expiry_days: '7.5' }, { name: 'Bid', prefix: 'B', expiryDays: 30 }],
  ])('%j names them %j', (settings, naming) => {
    expect(estimateNaming(settings)).toMatchObject(naming);
  });

  it('counts on from the largest number with the prefix', () => {
    expect(nextEstimateNumber(['Q-1004', 'q-1010', 'E-2000', 'Q-12a', null], 'Q')).toBe('Q-1011');
    expect(nextEstimateNumber([], 'E')).toBe('E-1001');
    expect(nextEstimateNumber(['E-7'], 'E')).toBe('E-1001');
  });
});
