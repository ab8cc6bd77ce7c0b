import { getDatabase } from '../db';

export interface TaxRateRow {
  id: number;
  name: string;
  rate_ppm: number;
  account_id: number | null;
  is_active: number;
  is_auto: number;
}

export async function loadTaxRates(): Promise<TaxRateRow[]> {
  const db = await getDatabase();
  return db.select<TaxRateRow>('SELECT id, name, rate_ppm, account_id, is_active, is_auto FROM tax_rates ORDER BY name COLLATE NOCASE');
}

// A rate in parts per million as a percent: 72500 is "7.25%".
export function formatRatePpm(ppm: number): string {
  return `${(ppm / 10000).toFixed(4).replace(/\.?0+$/, '')}%`;
}
