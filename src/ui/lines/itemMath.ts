import { formatMoney } from '../../format';

// Quantity × unit cost arithmetic of item lines. Unit costs carry two more
// decimals than money (a unit may cost 2.3333), amounts are whole cents.

export function parseQuantity(text: string): number | null {
  const cleaned = text.replace(/,/g, '').trim();
  if (cleaned === '') return 1;
  if (!/^[-+]?(\d+\.?\d*|\.\d+)(e[-+]?\d+)?$/i.test(cleaned)) return null;
  const value = Number(cleaned);
  return Number.isFinite(value) ? value : null;
}

// Cents with two further decimals, or null.
export function parseUnitCost(text: string): number | null {
  const cleaned = text.replace(/[$,\s]/g, '');
  if (!/^-?(\d+\.?\d*|\.\d+)$/.test(cleaned)) return null;
  return Math.round(Number(cleaned) * 10000) / 100;
}

export function formatUnitCost(cents: number): string {
  return (cents / 100).toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 4 });
}

export function lineAmount(quantity: string, unitCost: string): string {
  const q = parseQuantity(quantity);
  const cost = parseUnitCost(unitCost);
  if (q === null || cost === null) return '';
  return formatMoney(Math.round(q * cost), false);
}
