// The statement model shared by the profit and loss, the balance sheet, the
// statement of cash flows and budget versus actual: accounts with their
// balances become sections of lines that read positive in their usual
// direction, with the derived lines (retained earnings, net income) the
// statements add.
import { isCardAccount } from './accounts';

export interface StatementAccount {
  id: number;
  code: string | null;
  name: string;
  type: string;
  subtype: string | null;
  is_active: number;
  cost_of_sales: number;
  detail: string | null;
  cash_flow?: string | null;
  balance: number;
}

export interface SectionLine {
  key: string;
  accountId: number | null;
  code: string | null;
  name: string;
  amount: number;
  group?: string | null;
}

export interface Section {
  lines: SectionLine[];
  total: number;
}

const nameOrder = new Intl.Collator('en', { sensitivity: 'base', numeric: true });

// Assets and expenses read debit-positive, the rest credit-positive.
export function naturalAmount(account: { type: string; balance: number }): number {
  return account.type === 'asset' || account.type === 'expense' ? account.balance : -account.balance;
}

function sectionOf(accounts: readonly StatementAccount[], keep: (a: StatementAccount) => boolean, showZero: boolean, group?: (a: StatementAccount) => string): Section {
  const lines = accounts
    .filter((a) => keep(a) && (a.balance !== 0 || (showZero && a.is_active === 1)))
    .map((a): SectionLine => ({ key: `a${a.id}`, accountId: a.id, code: a.code, name: a.name, amount: naturalAmount(a), group: group?.(a) ?? null }))
    .sort((x, y) => nameOrder.compare(x.name, y.name));
  return { lines, total: lines.reduce((sum, line) => sum + line.amount, 0) };
}

export interface ProfitLossSections {
  income: Section;
  costOfSales: Section;
  expenses: Section;
  otherIncome: Section;
  otherExpenses: Section;
  grossProfit: number;
  netOperatingIncome: number;
  netIncome: number;
}

const isOther = (a: StatementAccount) => a.detail === 'other_income' || a.detail === 'other_expense';

export function plSections(accounts: readonly StatementAccount[], showZero: boolean): ProfitLossSections {
  const income = sectionOf(accounts, (a) => a.type === 'income' && !isOther(a), showZero);
  const costOfSales = sectionOf(accounts, (a) => a.type === 'expense' && a.cost_of_sales === 1 && !isOther(a), showZero);
  const expenses = sectionOf(accounts, (a) => a.type === 'expense' && a.cost_of_sales !== 1 && !isOther(a), showZero);
  const otherIncome = sectionOf(accounts, (a) => a.type === 'income' && isOther(a), showZero);
  const otherExpenses = sectionOf(accounts, (a) => a.type === 'expense' && isOther(a), showZero);
  const grossProfit = income.total - costOfSales.total;
  const netOperatingIncome = grossProfit - expenses.total;
  return {
    income,
    costOfSales,
    expenses,
    otherIncome,
    otherExpenses,
    grossProfit,
    netOperatingIncome,
    netIncome: netOperatingIncome + otherIncome.total - otherExpenses.total,
  };
}

// --- balance sheet --------------------------------------------------------

export type AssetGroup = 'bank' | 'receivable' | 'other_current' | 'fixed';
export type LiabilityGroup = 'payable' | 'credit_card' | 'line_of_credit' | 'other_current' | 'long_term';

export function assetGroup(account: { subtype: string | null; detail: string | null }): AssetGroup {
  if (account.subtype === 'bank') return 'bank';
  if (account.subtype === 'receivable') return 'receivable';
  if (account.detail === 'fixed_asset') return 'fixed';
  return 'other_current';
}

const LONG_TERM_NAME = /\b(note|notes|loan|loans|mortgage)\b/i;

// Loans and lines of credit are kept on card-like accounts, so their tests
// come before the card test: each shows under its own kind's group.
export function liabilityGroup(account: { name: string; subtype: string | null; detail: string | null }): LiabilityGroup {
  if (account.subtype === 'payable') return 'payable';
  if (account.detail === 'loan' || LONG_TERM_NAME.test(account.name)) return 'long_term';
  if (account.detail === 'line_of_credit') return 'line_of_credit';
  if (isCardAccount(account)) return 'credit_card';
  return 'other_current';
}

export interface BalanceSheet {
  assets: Section;
  liabilities: Section;
  equity: Section;
  earlierEarnings: number;
  netIncomeThisYear: number;
  totalLiabilitiesAndEquity: number;
  balanced: boolean;
}

const resultOf = (accounts: readonly StatementAccount[]) =>
  accounts.reduce((sum, a) => (a.type === 'income' || a.type === 'expense' ? sum - a.balance : sum), 0);

const RETAINED_EARNINGS = 'Retained earnings';

export function balanceSheet(balances: readonly StatementAccount[], thisYear: readonly StatementAccount[], showZero: boolean): BalanceSheet {
  const assets = sectionOf(balances, (a) => a.type === 'asset', showZero, assetGroup);
  const liabilities = sectionOf(balances, (a) => a.type === 'liability', showZero, liabilityGroup);
  const equity = sectionOf(balances, (a) => a.type === 'equity', showZero);
  const netIncomeThisYear = resultOf(thisYear);
  const earlierEarnings = resultOf(balances) - netIncomeThisYear;
  if (earlierEarnings !== 0) {
    const retained = equity.lines.find((line) => line.name.trim().toLowerCase() === RETAINED_EARNINGS.toLowerCase());
    if (retained) retained.amount += earlierEarnings;
    else equity.lines.push({ key: 'retained-earnings', accountId: null, code: null, name: RETAINED_EARNINGS, amount: earlierEarnings });
  }
  if (netIncomeThisYear !== 0) {
    equity.lines.push({ key: 'net-income', accountId: null, code: null, name: 'Net income (this year)', amount: netIncomeThisYear });
  }
  equity.total += earlierEarnings + netIncomeThisYear;
  const totalLiabilitiesAndEquity = liabilities.total + equity.total;
  return {
    assets,
    liabilities,
    equity,
    earlierEarnings,
    netIncomeThisYear,
    totalLiabilitiesAndEquity,
    balanced: assets.total === totalLiabilitiesAndEquity,
  };
}

// --- statement of cash flows ----------------------------------------------

export type CashFlowActivity = 'operating' | 'investing' | 'financing';

const OPERATING_ASSET_NAME = /depreciation|amortization|amortisation|prepaid|tax|impound|refund|undeposited|clearing/i;
const OPERATING_LIABILITY_NAME = /tax|payroll|accrued|wages/i;

// Where a balance-sheet account's change belongs; null for cash itself and
// for income and expense (they are inside net income). Loans (a liability
// of detail loan or line of credit, kept on card-like accounts) are
// financing, tested before the card rule; the account's own choice wins.
export function cashFlowActivity(
  account: { type: string; subtype: string | null; detail: string | null; name: string; cash_flow?: string | null; id?: number },
  taxAccountIds: ReadonlySet<number> = new Set(),
): CashFlowActivity | null {
  if (account.type === 'asset' && account.subtype === 'bank') return null;
  if (account.type === 'income' || account.type === 'expense') return null;
  if (account.cash_flow === 'operating' || account.cash_flow === 'investing' || account.cash_flow === 'financing') return account.cash_flow;
  if (account.type === 'asset') {
    const operating = account.subtype === 'receivable' || account.detail === 'inventory' || OPERATING_ASSET_NAME.test(account.name);
    return operating ? 'operating' : 'investing';
  }
  if (account.type === 'liability') {
    if (account.detail === 'loan' || account.detail === 'line_of_credit') return 'financing';
    const operating =
      account.subtype === 'payable' ||
      account.subtype === 'credit_card' ||
      (account.id !== undefined && taxAccountIds.has(account.id)) ||
      OPERATING_LIABILITY_NAME.test(account.name);
    return operating ? 'operating' : 'financing';
  }
  if (account.type === 'equity') return 'financing';
  return null;
}

export interface CashFlowStatement {
  operating: Section;
  investing: Section;
  financing: Section;
  netChange: number;
  beginningCash: number;
  endingCash: number;
}

export function cashFlowStatement(periodTotals: readonly StatementAccount[], taxAccountIds: ReadonlySet<number>, beginningCash: number): CashFlowStatement {
  const sections: Record<CashFlowActivity, Section> = {
    operating: { lines: [], total: 0 },
    investing: { lines: [], total: 0 },
    financing: { lines: [], total: 0 },
  };
  let netChange = 0;
  for (const account of periodTotals) {
    if (account.balance === 0) continue;
    if (account.type === 'asset' && account.subtype === 'bank') {
      netChange += account.balance;
      continue;
    }
    const activity = cashFlowActivity(account, taxAccountIds);
    if (activity) {
      sections[activity].lines.push({ key: `a${account.id}`, accountId: account.id, code: account.code, name: account.name, amount: -account.balance });
    }
  }
  for (const section of Object.values(sections)) section.lines.sort((x, y) => nameOrder.compare(x.name, y.name));
  const netIncome = resultOf(periodTotals);
  if (netIncome !== 0) sections.operating.lines.push({ key: 'net-income', accountId: null, code: null, name: 'Net income', amount: netIncome });
  for (const section of Object.values(sections)) section.total = section.lines.reduce((sum, line) => sum + line.amount, 0);
  return { ...sections, netChange, beginningCash, endingCash: beginningCash + netChange };
}

// --- trial balance ----------------------------------------------------------

export interface TrialBalanceRow {
  id: number;
  code: string | null;
  name: string;
  debit: number;
  credit: number;
}

export function trialBalanceRows(accounts: readonly StatementAccount[], showZero: boolean): { rows: TrialBalanceRow[]; totalDebit: number; totalCredit: number; balanced: boolean } {
  const rows = accounts
    .filter((a) => a.balance !== 0 || (showZero && a.is_active === 1))
    .map((a) => ({ id: a.id, code: a.code, name: a.name, debit: a.balance > 0 ? a.balance : 0, credit: a.balance < 0 ? -a.balance : 0 }));
  const totalDebit = rows.reduce((sum, r) => sum + r.debit, 0);
  const totalCredit = rows.reduce((sum, r) => sum + r.credit, 0);
  return { rows, totalDebit, totalCredit, balanced: totalDebit === totalCredit };
}
