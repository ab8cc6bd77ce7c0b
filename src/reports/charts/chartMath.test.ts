import { describe, expect, test } from 'vitest';
import { compactDollars, niceTicks, percentChange } from './chartMath';

describe('chart scales and labels', () => {
  test.each([
    [0, [0, 2500, 5000, 7500, 10000]],
    [9_000, [0, 2500, 5000, 7500, 10000]],
    [123_456, [0, 50_000, 100_000, 150_000]],
    [1_000_000, [0, 250_000, 500_000, 750_000, 1_000_000]],
  ])('ticks up to %i', (max, ticks) => {
    expect(niceTicks(max)).toEqual(ticks);
  });

  test.each([
    [120_000_000, '$1.2M'],
    [1_230_000, '$12.3k'],
    [1_000_000, '$10k'],
    [1_249, '$12'],
    [-1_230_000, '-$12.3k'],
    [0, '$0'],
  ])('%i cents reads %s', (cents, text) => {
    expect(compactDollars(cents)).toBe(text);
  });

  test('percent change needs a base', () => {
    expect(percentChange(150, -100)).toBe(250);
    expect(percentChange(5, 0)).toBeNull();
  });
});
