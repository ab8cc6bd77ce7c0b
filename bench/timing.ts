// What the front-end benchmarks share: a bridge call that must succeed, a
// recursive series for writing many rows in one statement, and the median of
// a few timed runs printed beside a floor.
import { resetDatabaseForTests } from '../src/db/database';
import type { RunningApp } from '../tests/e2e/harness';

export const series = (n: number) => `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ${n - 1})`;

export function caller(app: RunningApp) {
  return async (name: string, args: unknown = {}) => {
    const answer = await app.call(name, args);
    if (answer.status !== 200) throw new Error(`${name}: ${JSON.stringify(answer.body)}`);
    return answer.body;
  };
}

function median(times: number[]): number {
  const sorted = [...times].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

export interface Floor {
  label: string;
  ms: number;
}

// Each run starts with a fresh database handle, as a page load would.
export async function timed(label: string, run: () => unknown, runs: number, floor?: Floor): Promise<number> {
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    resetDatabaseForTests();
    const start = performance.now();
    await run();
    times.push(performance.now() - start);
  }
  const ms = median(times);
  const beside = floor === undefined ? '' : `   (${floor.label} ${floor.ms.toFixed(1)} ms)`;
  console.log(`${label.padEnd(46)} ${ms.toFixed(1).padStart(8)} ms${beside}`);
  return ms;
}
