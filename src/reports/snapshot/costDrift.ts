// Whether booked materials drift from what the sales' estimates say they
// should have cost, over the last few full months: the dashboard's nudge to
// check product costs.
import { selectRow, selectRows } from '../../db';
import { lastDayOfMonth, lastMonths } from '../charts/chartMath';
import { driftShare } from '../dashboard';
import type { Basis } from '../ledgerLines';
import { beforeBooksTotals, datasetTotals, inventoryAdjustmentAccounts, salesLines } from '../queries';
import { summarizeSales } from '../salesModel';
import { lessBeforeBooks, snapshotFigures } from './snapshotFigures';

export async function costDrift(today: string, basis: Basis, months = 3): Promise<{ months: string[]; share: number } | null> {
  const [facts, products, counter] = await Promise.all([
    selectRow<{ inventory: number; books_start: string | null }>(
      `SELECT EXISTS (SELECT 1 FROM accounts WHERE detail = 'inventory') AS inventory,
              (SELECT value FROM settings WHERE key = 'books_start') AS books_start`,
    ),
    selectRows<{ cost_account_id: number | null; no_material_cost: number }>('SELECT cost_account_id, no_material_cost FROM products'),
    inventoryAdjustmentAccounts(),
  ]);
  if (!facts?.inventory) return null;
  // The full months before today's month.
  const monthList = lastMonths(today, months + 1).slice(0, months);
  const first = `${monthList[0]}-01`;
  if (facts.books_start && facts.books_start > first) return null;
  const ranges = monthList.map((m) => ({ from: `${m}-01`, to: lastDayOfMonth(m) }));
  const serviceAccounts = new Set(products.filter((p) => p.no_material_cost === 1 && p.cost_account_id !== null).map((p) => p.cost_account_id as number));
  const [totals, lines, ...beforeBooks] = await Promise.all([
    datasetTotals(ranges, basis),
    salesLines(first, ranges.at(-1)?.to ?? first, basis),
    ...ranges.map((r) => beforeBooksTotals(r.from, r.to, facts.books_start)),
  ]);
  const otherIncome = new Set(totals[0].filter((a) => a.detail === 'other_income').map((a) => a.id));
  const drift = ranges.map((r, i) => {
    const sold = lines.filter((l) => l.date >= r.from && l.date <= r.to && !otherIncome.has(l.account_id));
    const estimate = summarizeSales(sold, 'product').cost;
    const figures = snapshotFigures({
      period: lessBeforeBooks(totals[i], beforeBooks[i]),
      before: [],
      atEnd: [],
      inventoryCounter: counter,
      estimatedCost: estimate,
      serviceAccounts,
      noEstimates: false,
    });
    return { estimate, materials: figures.materials };
  });
  const share = driftShare(drift);
  return share === null ? null : { months: monthList, share };
}
