// Everything Home shows, read in one go. The due recurring transactions run
// first (creating them is one of Home's few writes), then the settings, then
// every other read at once. The figures are sums in SQL over the indexed
// date ranges and one read of the open invoices and bills, so the load costs
// the same few queries on books of any size.
import { loadSettings, settingWrite, type CompanySettings } from '../companyData';
import { saveTogether, selectRow, selectRows } from '../db';
import { addDays, today as localToday } from '../format';
import { isCardAccount, runDueRecurring, type RecurringRun } from '../ledger';
import { bankLinesToReview } from '../banking';
import { staleProductCosts, type CostCheckRow } from '../inventory';
import { payrollLiabilities, stalePayrollTaxes } from '../payroll';
import { ACH_WAITING_SQL, groupScheduledPayments, scheduledPayments, type ScheduledGroup } from '../purchases';
import {
  datasetTotals,
  materialCostDrift,
  monthEndInventoryAccounts,
  monthlyBankFlows,
  subtypeBalances,
  type Basis,
  type CashFlowMonth,
} from '../reports';
import { documentStatus, unbilledTime, type UnbilledTime } from '../sales';
import { cashFlowMonths, cashFlowSeries, dueWithinAWeek, expectedBillOutflows } from './cashFlow';
import { balanceSnapshot, monthToDate, profitTotals, type BalanceSnapshot, type MonthToDate, type ProfitTotals } from './figures';
import { newlyCompleted, setupProgress, setupState, setupSteps, type SetupProgress, type SetupStep } from './setup';

export interface OpenDocument {
  id: number;
  kind: 'invoice' | 'bill';
  payee_id: number | null;
  party: string | null;
  number: string | null;
  date: string;
  due_date: string | null;
  total: number;
  paid: number;
}

export interface HomeData {
  today: string;
  basis: Basis;
  settings: CompanySettings;
  snapshot: BalanceSnapshot;
  bankIds: number[];
  cardIds: number[];
  incomeIds: number[];
  expenseIds: number[];
  overdueTotal: number;
  billsDueSoon: number;
  mtd: MonthToDate;
  current: ProfitTotals;
  previous: ProfitTotals;
  inventoryLeftOut: boolean;
  cashFlow: CashFlowMonth[];
  pastMonths: number;
  bills: ScheduledGroup[];
  overdue: OpenDocument[];
  toReview: number;
  achWaiting: { count: number; total: number };
  staleTaxes: { amount: number; oldest: string } | null;
  unbilledTime: UnbilledTime;
  recurring: RecurringRun;
  costs: { stale: CostCheckRow[]; months: number; drift: { months: number; share: number } | null };
  progress: SetupProgress;
  steps: SetupStep[];
}

// The open invoices and bills (something left to pay), voided ones aside,
// in one pass over the documents through the kind index: a document's total
// is its lines on receivable and payable accounts, what was paid the sum of
// its applications, each summed from a covering index within the one query.
export function openDocuments(): Promise<OpenDocument[]> {
  return selectRows<OpenDocument>(
    `SELECT * FROM (
       SELECT t.id, t.kind, t.payee_id, p.name AS party, t.reference AS number, t.date, t.due_date,
              COALESCE((SELECT ABS(SUM(s.amount)) FROM splits s JOIN accounts a ON a.id = s.account_id
                         WHERE s.transaction_id = t.id AND a.subtype IN ('receivable', 'payable')), 0) AS total,
              COALESCE((SELECT SUM(pa.amount) FROM payment_applications pa WHERE pa.invoice_id = t.id), 0) AS paid
         FROM transactions t LEFT JOIN payees p ON p.id = t.payee_id
        WHERE t.kind IN ('invoice', 'bill') AND t.voided_at IS NULL)
      WHERE total - paid > 0`,
  );
}

interface AccountKind {
  id: number;
  type: string;
  subtype: string | null;
  detail: string | null;
}

const accountKinds = () => selectRows<AccountKind>('SELECT id, type, subtype, detail FROM accounts');

async function achSummary(): Promise<{ count: number; total: number }> {
  const row = await selectRow<{ count: number; total: number }>(`SELECT COUNT(*) AS count, COALESCE(SUM(amount), 0) AS total FROM (${ACH_WAITING_SQL})`);
  return { count: Number(row?.count ?? 0), total: Number(row?.total ?? 0) };
}

async function payrollTaxesOwed(today: string): Promise<{ amount: number; oldest: string } | null> {
  const liabilities = await payrollLiabilities();
  return stalePayrollTaxes(liabilities.owed, today);
}

// Products' cost checks: none when inventory is tracked (its stock costs
// speak for themselves), else every `cost_check_months` months (6 when not
// set; 0 turns the reminders off).
export function costCheckMonths(settings: CompanySettings): number {
  if (settings.inventory === '1') return 0;
  const months = Number(settings.cost_check_months ?? 6);
  return Number.isFinite(months) && months > 0 ? months : 0;
}


// A step once done stays done: the newly done ones join the saved list. A
// company that can't be written to (read-only, View only) just shows them.
async function rememberCompleted(steps: SetupStep[], settings: CompanySettings): Promise<void> {
  const completed = newlyCompleted(steps, setupState(settings).completed);
  if (completed === null) return;
  try {
    await saveTogether([settingWrite('setup_completed', JSON.stringify(completed))]);
  } catch {
    // Worked out again on the next load.
  }
}

export async function loadHome(basis: Basis, today: string = localToday()): Promise<HomeData> {
  const recurring = await runDueRecurring(today);
  const settings = await loadSettings();
  const { months: pastMonths, start } = cashFlowMonths(today, settings.books_start ?? null);
  const costMonths = costCheckMonths(settings);
  const mtd = monthToDate(today);
  const [accounts, bySubtype, [current, previous], monthEnd, flows, scheduled, documents, toReview, ach, stale, drift, taxes, time, progress] =
    await Promise.all([
      accountKinds(),
      subtypeBalances(),
      datasetTotals(
        [
          { from: mtd.from, to: mtd.to },
          { from: mtd.previousFrom, to: mtd.previousTo },
        ],
        basis,
      ),
      // On a month's last day its month-end entries are in; nothing is left out.
      mtd.whole ? Promise.resolve(new Set<number>()) : monthEndInventoryAccounts(),
      monthlyBankFlows(start, today),
      scheduledPayments(),
      openDocuments(),
      bankLinesToReview(),
      achSummary(),
      costMonths > 0 ? staleProductCosts(costMonths) : Promise.resolve([]),
      costMonths > 0 ? materialCostDrift(today, basis, 3) : Promise.resolve(null),
      payrollTaxesOwed(today),
      unbilledTime(),
      setupProgress(),
    ]);

  const invoices = documents.filter((d) => d.kind === 'invoice');
  const bills = documents.filter((d) => d.kind === 'bill');
  const overdue = invoices.filter((d) => documentStatus(d.total, d.paid, d.due_date, today) === 'overdue');
  overdue.sort((a, b) => (a.due_date ?? '').localeCompare(b.due_date ?? '') || a.id - b.id);
  const open = (d: OpenDocument) => d.total - d.paid;
  const leftOut = (id: number) => monthEnd.has(id);
  const moved = (rows: typeof current) => rows.some((a) => leftOut(a.id) && a.balance !== 0);

  const steps = setupSteps(progress, setupState(settings));
  await rememberCompleted(steps, settings);

  return {
    today,
    basis,
    settings,
    snapshot: balanceSnapshot(bySubtype),
    bankIds: accounts.filter((a) => a.subtype === 'bank').map((a) => a.id),
    cardIds: accounts.filter(isCardAccount).map((a) => a.id),
    incomeIds: accounts.filter((a) => a.type === 'income').map((a) => a.id),
    expenseIds: accounts.filter((a) => a.type === 'expense' && !leftOut(a.id)).map((a) => a.id),
    overdueTotal: overdue.reduce((sum, d) => sum + open(d), 0),
    billsDueSoon: bills.filter((d) => dueWithinAWeek(d.due_date, today)).reduce((sum, d) => sum + open(d), 0),
    mtd,
    current: profitTotals(current, monthEnd),
    previous: profitTotals(previous, monthEnd),
    inventoryLeftOut: moved(current) || moved(previous),
    cashFlow: cashFlowSeries(pastMonths, flows, {
      today,
      in: invoices.map((d) => ({ date: d.due_date ?? d.date, amount: open(d) })),
      out: expectedBillOutflows(bills, scheduled),
    }),
    pastMonths: pastMonths.length,
    bills: groupScheduledPayments(scheduled.filter((p) => p.pay_date <= addDays(today, 7))),
    overdue,
    toReview,
    achWaiting: ach,
    staleTaxes: taxes,
    unbilledTime: time,
    recurring,
    costs: { stale, months: costMonths, drift: drift ? { months: drift.months.length, share: drift.share } : null },
    progress,
    steps,
  };
}
