// Sales-tax rates are kept in parts per million (7.25% is 72,500) and shown
// and typed as percentages.

// Up to four decimals, trailing zeros dropped: 72500 gives "7.25%".
export function formatRatePpm(ppm: number): string {
  return `${(ppm / 10000).toFixed(4).replace(/\.?0+$/, '')}%`;
}

const RATE_PERCENT = /^(\d*)(?:\.(\d{0,4}))?%?$/;

// A typed percentage ("7.25", "7.25%", "0.0625") in parts per million; none
// for more than four decimals, more than 100% or anything else.
export function parseRatePercent(text: string): number | null {
  const match = RATE_PERCENT.exec(text.trim().replace(/\s+%$/, '%'));
  if (!match || (match[1] === '' && (match[2] ?? '') === '')) return null;
  const ppm = Number(match[1] || '0') * 10000 + Number((match[2] ?? '').padEnd(4, '0'));
  return ppm <= 1_000_000 ? ppm : null;
}
