import { describe, expect, test } from 'vitest';
import { coveringParts, type DatasetRange } from './queries';

describe('coveringParts', () => {
  const months: DatasetRange[] = [
    { from: '2025-01-01', to: '2025-01-31' },
    { from: '2025-02-01', to: '2025-02-28' },
    { from: '2025-03-01', to: '2025-03-31' },
  ];
  test.each([
    ['a quarter beside its months', [...months, { from: '2025-01-01', to: '2025-03-31' }], 3, [0, 1, 2]],
    ['months in any order', [months[2], months[0], months[1], { from: '2025-01-01', to: '2025-03-31' }], 3, [1, 2, 0]],
    ['a day missed', [months[0], months[2], { from: '2025-01-01', to: '2025-03-31' }], 2, null],
    ['a part running past the end', [...months, { from: '2025-01-01', to: '2025-03-15' }], 3, null],
    ['an open start', [...months, { from: null, to: '2025-03-31' }], 3, null],
    ['the same range twice', [months[0], { ...months[0] }], 1, null],
    ['a month itself', [...months, { from: '2025-01-01', to: '2025-03-31' }], 0, null],
  ])('%s', (_, datasets, k, expected) => {
    expect(coveringParts(datasets as DatasetRange[], k as number)).toEqual(expected);
  });
});
