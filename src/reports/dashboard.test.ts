import { describe, expect, test } from 'vitest';
import { driftShare, percentChange } from './dashboard';

test.each([
  [150, 100, 50],
  [50, -100, 150],
  [0, 0, null],
])('percent change from %i to %i', (now, before, expected) => expect(percentChange(now, before)).toBe(expected));

describe('materials drift', () => {
  const months = (...pairs: [number, number][]) => pairs.map(([estimate, materials]) => ({ estimate, materials }));
  test.each([
    ['10% over every month', months([1000, 1100], [2000, 2200], [1000, 1100]), 0.1],
    ['4% is no drift', months([1000, 1040], [1000, 1040], [1000, 1040]), null],
    ['one way then the other is no drift', months([1000, 1100], [1000, 900], [1000, 1100]), null],
    ['under the estimate reads negative', months([1000, 900], [1000, 900], [1000, 900]), -0.1],
    ['a month without an estimate gives none', months([0, 100], [1000, 1200], [1000, 1200]), null],
  ])('%s', (_name, input, share) => {
    const result = driftShare(input);
    if (share === null) expect(result).toBeNull();
    else expect(result).toBeCloseTo(share, 10);
  });
});
