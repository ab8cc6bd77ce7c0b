import { describe, expect, it } from 'vitest';
import { fuzzReaders } from './readerFuzz';

// The seed-mutation fuzzing of the statement readers. In the test suite a
// short fixed run; with FUZZ_SECONDS set (the fuzz make target) a bounded run
// that also reads megabyte inputs and reports its executions and speed.
const seconds = Number(process.env.FUZZ_SECONDS ?? 0);

describe('statement readers under mutated input', () => {
  it.runIf(seconds === 0)('keep their promises over a few thousand mutations', () => {
    const report = fuzzReaders({ seed: 20250105, budgetMs: 60_000, maxRuns: 4000 });
    expect(report.findings.slice(0, 3)).toEqual([]);
    expect(report.executions).toBe(4000);
  });

  it.runIf(seconds > 0)(
    'keep their promises, and read a megabyte in under a second, for the time given',
    () => {
      const report = fuzzReaders({ seed: Date.now() % 1_000_000, budgetMs: seconds * 1000, bigInputs: true });
      console.log(
        `statement readers: ${report.executions} executions, ${report.findings.length} findings, slowest ${report.slowestMsPerMb.toFixed(0)} ms per MB`,
      );
      for (const finding of report.findings.slice(0, 5)) console.log(JSON.stringify(finding).slice(0, 2000));
      expect(report.findings).toEqual([]);
      expect(report.slowestMsPerMb).toBeLessThan(1000);
    },
    seconds * 1000 + 120_000,
  );
});
