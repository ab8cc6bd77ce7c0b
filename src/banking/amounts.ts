// Amounts as statement files write them, read into cents.
import { parseMoney } from '../format';

// No statement writes an amount this long; a longer cell is not one, and the
// money parser's calculator is never handed a whole file's worth of text.
const LONGEST_AMOUNT = 64;

// Cents read with the money parser ("$1,234.50", "(12.00)", "-5"), or null.
export function readAmount(text: string): number | null {
  if (text.length > LONGEST_AMOUNT) return null;
  return parseMoney(text);
}

// An OFX amount: the format allows a comma as the decimal point ("-12,50"),
// and has no thousands separator of its own. When both a point and a comma
// appear, the later one is the decimal point.
export function readOfxAmount(text: string): number | null {
  const t = text.trim();
  const comma = t.lastIndexOf(',');
  const point = t.lastIndexOf('.');
  if (comma < 0) return readAmount(t);
  const normal = comma > point ? t.replace(/\./g, '').replace(',', '.') : t.replace(/,/g, '');
  // A decimal comma that leaves a second comma behind is no amount.
  return normal.includes(',') ? null : readAmount(normal);
}
