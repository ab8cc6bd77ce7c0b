import { describe, expect, it } from 'vitest';
import { fuzzReaders } from './readerFuzz';

// A short, fixed run of the seed-mutation fuzzing (the long one is `make
// fuzz`): whatever the readers are given, they neither throw nor break their
// promises about dates, amounts and ids.
describe('statement readers under mutated input', () => {
  it('keep their promises over a few thousand mutations', () => {
    const report = fuzzReaders({ seed: 20250105, budgetMs: 60_000, maxRuns: 4000 });
    expect(report.findings.slice(0, 3)).toEqual([]);
    expect(report.executions).toBe(4000);
  });
});
