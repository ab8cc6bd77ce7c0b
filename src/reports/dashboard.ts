// Whether booked materials drift from the sales' estimates, and the change
// from one figure to another.
import { percentChange } from './charts/chartMath';

export { percentChange };

export interface MonthDrift {
  estimate: number;
  materials: number;
}

// How far booked materials run from the estimates over a few months: only
// when every month has an estimate, every difference points the same way,
// and together they come to at least 5%.
export function driftShare(months: readonly MonthDrift[]): number | null {
  if (months.length === 0 || months.some((m) => m.estimate <= 0)) return null;
  const differences = months.map((m) => m.materials - m.estimate);
  if (!(differences.every((d) => d > 0) || differences.every((d) => d < 0))) return null;
  const share = differences.reduce((a, b) => a + b, 0) / months.reduce((a, m) => a + m.estimate, 0);
  return Math.abs(share) >= 0.05 ? share : null;
}
