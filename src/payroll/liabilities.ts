// What is owed for payroll taxes and withholdings, worked out from the ledger
// alone: every credit to a payroll liability account is owed, split by its
// paycheck's stub into groups, and every debit pays some of it. Payments are
// matched to what they paid without the user assigning them.
import { addDays, formatDate } from '../format';

export type LiabilityGroup = 'federal' | 'state' | 'local' | 'unemployment' | 'deductions' | 'other';

export const LIABILITY_GROUPS: readonly { id: LiabilityGroup; label: string }[] = [
  { id: 'federal', label: 'Federal income tax, Social Security, Medicare' },
  { id: 'state', label: 'State taxes' },
  { id: 'local', label: 'Local tax' },
  { id: 'unemployment', label: 'Unemployment (FUTA, SUTA)' },
  { id: 'deductions', label: 'Deductions' },
  { id: 'other', label: 'Other payroll liabilities' },
];

const GROUP_ORDER = LIABILITY_GROUPS.map((g) => g.id);
const TAX_GROUPS: readonly LiabilityGroup[] = ['federal', 'state', 'local', 'unemployment'];

export function liabilityGroupLabel(id: string): string {
  return LIABILITY_GROUPS.find((g) => g.id === id)?.label ?? id;
}

export function isTaxGroup(id: string): boolean {
  return (TAX_GROUPS as readonly string[]).includes(id);
}

export function isLiabilityGroup(value: unknown): value is LiabilityGroup {
  return (GROUP_ORDER as readonly unknown[]).includes(value);
}

// Something owed: from a paycheck's stub, or a credit to a liability
// account that no stub explains (notPayroll).
export interface OwedItem {
  date: string;
  group: LiabilityGroup;
  amount: number;
  transactionId: number | null;
  text: string;
  notPayroll: boolean;
}

// An item owed from a paycheck's stub, unless the extra fields say otherwise.
export function owedItem(date: string, group: LiabilityGroup, amount: number, extra: Partial<OwedItem> = {}): OwedItem {
  return { date, group, amount, transactionId: null, text: 'Payroll', notPayroll: false, ...extra };
}

export interface LiabilityPayment {
  date: string;
  amount: number;
  group: LiabilityGroup | null;
}

export interface AppliedPart {
  item: OwedItem;
  amount: number;
}

export interface GroupOwed {
  group: LiabilityGroup;
  owed: number;
  oldest: string;
}

export interface Allocation {
  // Owed items with what is left unpaid of each, in date order.
  open: OwedItem[];
  rows: GroupOwed[];
  paidAhead: number;
  total: number;
  // Per payment, in the order given: the parts of owed items it paid.
  applied: AppliedPart[][];
}

export function lineGroup(type: string, code: string): LiabilityGroup | null {
  if (type === 'deduction') return 'deductions';
  if (type !== 'employee_tax' && type !== 'employer_tax') return null;
  if (code === 'futa' || code === 'suta') return 'unemployment';
  if (code === 'state_income' || code === 'other_state') return 'state';
  if (code === 'local') return 'local';
  return 'federal';
}

// A paycheck's liability credit split by its stub: one item per group when
// the stub's withholding, deductions and employer taxes add up to the credit,
// else one "other" item of the whole credit (the entry was edited by hand).
export function paycheckAccruals(
  date: string,
  credit: number,
  lines: { type: string; code: string; amount: number }[],
): OwedItem[] {
  const sums = new Map<LiabilityGroup, number>();
  for (const line of lines) {
    const group = lineGroup(line.type, line.code);
    if (group) sums.set(group, (sums.get(group) ?? 0) + line.amount);
  }
  const total = [...sums.values()].reduce((a, b) => a + b, 0);
  if (sums.size > 0 && total === credit) return [...sums].map(([group, amount]) => owedItem(date, group, amount));
  return [owedItem(date, 'other', credit)];
}

// One group's open items, merged by date and text for the "What's owed" list.
export function openItemsOfGroup(open: OwedItem[], group: LiabilityGroup): OwedItem[] {
  const merged: OwedItem[] = [];
  for (const item of open) {
    if (item.group !== group) continue;
    const text = item.text || liabilityGroupLabel(group);
    const same = merged.find((m) => m.date === item.date && m.text === text);
    if (same) same.amount += item.amount;
    else merged.push({ ...item, text });
  }
  return merged;
}

type ItemTest = (item: OwedItem) => boolean;

const inGroups = (groups: readonly LiabilityGroup[]): ItemTest => (item) => groups.includes(item.group);

// Items by date, in item order; made once per allocation so that matching a
// payment looks at each date's few items instead of every item per date.
export function itemsByDate(items: OwedItem[]): Map<string, OwedItem[]> {
  const byDate = new Map<string, OwedItem[]>();
  for (const item of items) {
    const list = byDate.get(item.date);
    if (list) list.push(item);
    else byDate.set(item.date, [item]);
  }
  return byDate;
}

const openSum = (items: OwedItem[], test: ItemTest) => {
  let any = false;
  let sum = 0;
  for (const item of items) {
    if (item.amount > 0 && test(item)) {
      any = true;
      sum += item.amount;
    }
  }
  return any ? sum : null;
};

// Which open items a payment of exactly this amount paid, when some natural
// set of them adds up to it: one payroll's taxes, its taxes and deductions,
// its deductions, one group of it; else everything of one group owed by the
// payment date. Answers a test for the items, or null.
export function findPaidSelection(
  items: OwedItem[],
  amount: number,
  date: string,
  byDate: Map<string, OwedItem[]> = itemsByDate(items),
): ItemTest | null {
  const tests: ItemTest[] = [
    inGroups(TAX_GROUPS),
    inGroups([...TAX_GROUPS, 'deductions']),
    inGroups(['deductions']),
    ...GROUP_ORDER.map((g) => inGroups([g])),
  ];
  for (const test of tests) {
    for (const [day, dayItems] of byDate) {
      if (openSum(dayItems, test) === amount) return (i) => i.date === day && test(i);
    }
  }
  for (const group of GROUP_ORDER) {
    const selection: ItemTest = (i) => i.group === group && i.date <= date;
    if (openSum(items, selection) === amount) return selection;
  }
  return null;
}

const byDateThenGroup = (a: OwedItem, b: OwedItem) =>
  a.date < b.date ? -1 : a.date > b.date ? 1 : GROUP_ORDER.indexOf(a.group) - GROUP_ORDER.indexOf(b.group);

// Matches payments to what is owed in three passes: a payment that names its
// group pays that group; one that names none pays the set of items it adds
// up to exactly, when there is one; whatever is left of any payment then pays
// the oldest taxes, unemployment, other liabilities and deductions, in that
// order. What no item takes is paid ahead.
export function allocatePayments(owed: OwedItem[], payments: LiabilityPayment[]): Allocation {
  const open = owed.filter((i) => i.amount > 0).map((i) => ({ ...i }));
  open.sort(byDateThenGroup);
  const left = payments.map((p) => p.amount);
  const applied: AppliedPart[][] = payments.map(() => []);
  const order = payments.map((_, i) => i).sort((a, b) => (payments[a].date < payments[b].date ? -1 : payments[a].date > payments[b].date ? 1 : a - b));

  const byDate = itemsByDate(open);
  const pay = (index: number, test: ItemTest) => {
    for (const item of open) {
      if (left[index] <= 0) return;
      if (item.amount <= 0 || !test(item)) continue;
      const part = Math.min(item.amount, left[index]);
      item.amount -= part;
      left[index] -= part;
      applied[index].push({ item, amount: part });
    }
  };

  for (const i of order) {
    const group = payments[i].group;
    if (group) pay(i, (item) => item.group === group);
  }
  for (const i of order) {
    if (payments[i].group || left[i] <= 0) continue;
    const selection = findPaidSelection(open, left[i], payments[i].date, byDate);
    if (selection) pay(i, selection);
  }
  const lastSteps: ItemTest[] = [
    (item) => isTaxGroup(item.group) && item.group !== 'unemployment',
    (item) => item.group === 'unemployment',
    (item) => item.group === 'other',
    (item) => item.group === 'deductions',
  ];
  for (const i of order) for (const step of lastSteps) pay(i, step);

  const stillOpen = open.filter((i) => i.amount > 0);
  const rows: GroupOwed[] = [];
  for (const group of GROUP_ORDER) {
    const items = stillOpen.filter((i) => i.group === group);
    if (items.length > 0) rows.push({ group, owed: items.reduce((t, i) => t + i.amount, 0), oldest: items[0].date });
  }
  const paidAhead = left.reduce((t, l) => t + Math.max(0, l), 0);
  const owedSum = rows.reduce((t, r) => t + r.owed, 0);
  return { open: stillOpen, rows, paidAhead, total: owedSum - paidAhead, applied };
}

// What a payment paid, in words.
export function paidForText(parts: { item: Pick<OwedItem, 'group' | 'date' | 'notPayroll'> }[]): string {
  if (parts.length === 0) return "Beyond what's owed";
  const groups = new Set(parts.map((p) => p.item.group));
  if (groups.size === 1 && groups.has('other')) return 'Other payroll liabilities';
  let base = 'Taxes';
  if (groups.size === 1 && groups.has('deductions')) base = 'Deductions';
  else if (groups.size === 1 && groups.has('unemployment')) base = 'Unemployment';
  else if (groups.has('deductions')) base = 'Taxes and deductions';
  if (parts.some((p) => p.item.notPayroll)) return base;
  const dates = new Set(parts.map((p) => p.item.date));
  if (dates.size === 1) return `${base}, ${formatDate([...dates][0])} payroll`;
  return `${base}, ${dates.size} payrolls`;
}

// The group a liability account's own name gives, if any ("SUTA payable",
// "941 taxes", "CA Income Tax").
export function groupFromAccountName(name: string): LiabilityGroup | null {
  if (/\b(940|futa|suta|sui|unemployment)\b/i.test(name)) return 'unemployment';
  if (/\b(941|942|943|944|fica|social security|medicare)\b/i.test(name)) return 'federal';
  if (/^[A-Z]{2} /.test(name) && name.slice(3, 13).toLowerCase() === 'income tax') return 'state';
  if (/state withholding/i.test(name)) return 'state';
  return null;
}

// Money a payroll service has collected to pay taxes with.
export function isTaxHoldingAccount(account: { type: string; name: string }): boolean {
  return account.type === 'asset' && /\btax (holding|impound)\b/i.test(account.name);
}

const STALE_AFTER_DAYS = 45;

// Federal, state and local taxes still open more than 45 days after their
// payroll, or null.
export function staleTaxes(allocation: Pick<Allocation, 'open'>, today: string): { amount: number; oldest: string } | null {
  const cutoff = addDays(today, -STALE_AFTER_DAYS);
  const stale = allocation.open.filter((i) => ['federal', 'state', 'local'].includes(i.group) && i.date < cutoff);
  if (stale.length === 0) return null;
  return {
    amount: stale.reduce((t, i) => t + i.amount, 0),
    oldest: stale.reduce((oldest, i) => (i.date < oldest ? i.date : oldest), stale[0].date),
  };
}

export const PAYROLL_SERVICE_NAMES: readonly string[] = [
  'INTUIT',
  'QUICKBOOKS',
  'QBOOKS',
  'GUSTO',
  'ADP',
  'PAYCHEX',
  'PAYLOCITY',
  'RIPPLING',
  'ONPAY',
  'PATRIOT',
];

const hasWord = (text: string, word: string) => new RegExp(`\\b${word}\\b`).test(text);

export function isFederalTaxDeposit(text: string): boolean {
  const upper = text.toUpperCase();
  return hasWord(upper, 'USATAXPYMT') || hasWord(upper, 'EFTPS');
}

// Bank text that reads like a payroll tax payment.
export function looksLikePayrollTax(text: string): boolean {
  const upper = text.toUpperCase();
  if (isFederalTaxDeposit(upper)) return true;
  if (['PAYROLL TAX', 'PAYROLL TAXES', 'WITHHOLDING'].some((w) => hasWord(upper, w))) return true;
  return PAYROLL_SERVICE_NAMES.some((n) => hasWord(upper, n)) && (hasWord(upper, 'TAX') || hasWord(upper, 'TAXES'));
}

// Whether a bank line paying this amount should be suggested for the payroll
// liabilities account.
export function suggestsPayrollTax(text: string, amount: number, owedTotal: number): boolean {
  return amount > 0 && amount <= owedTotal && looksLikePayrollTax(text);
}

// What a payment of this amount on this date would pay, in words, when it
// matches a natural set of what is owed exactly; else null.
export function paymentCoverText(amount: number, date: string, allocation: Pick<Allocation, 'open' | 'total'>): string | null {
  if (amount <= 0 || amount > allocation.total) return null;
  const selection = findPaidSelection(allocation.open, amount, date);
  if (!selection) return null;
  return paidForText(allocation.open.filter((i) => i.amount > 0 && selection(i)).map((item) => ({ item })));
}

export interface LiabilityReportRow {
  group: LiabilityGroup | 'paid_ahead' | 'total';
  label: string;
  start: number;
  added: number;
  paid: number;
  end: number;
}

// Per group, what was owed at the start of the period, added in it, paid in
// it and owed at its end, with a total row; none when nothing moved.
export function liabilityReport(items: OwedItem[], payments: LiabilityPayment[], from: string, to: string): LiabilityReportRow[] {
  const through = (day: string) =>
    allocatePayments(
      items.filter((i) => i.date <= day),
      payments.filter((p) => p.date <= day),
    );
  const before = through(addDays(from, -1));
  const after = through(to);
  const owedOf = (a: Allocation, group: LiabilityGroup) => a.rows.find((r) => r.group === group)?.owed ?? 0;
  const rows: LiabilityReportRow[] = GROUP_ORDER.map((group) => {
    const start = owedOf(before, group);
    const end = owedOf(after, group);
    const added = items.filter((i) => i.group === group && i.date >= from && i.date <= to).reduce((t, i) => t + i.amount, 0);
    return { group, label: liabilityGroupLabel(group), start, added, paid: start + added - end, end };
  });
  if (before.paidAhead > 0 || after.paidAhead > 0) {
    rows.push({
      group: 'paid_ahead',
      label: 'Paid ahead',
      start: 0 - before.paidAhead,
      added: 0,
      paid: after.paidAhead - before.paidAhead,
      end: 0 - after.paidAhead,
    });
  }
  const shown = rows.filter((r) => r.start !== 0 || r.added !== 0 || r.paid !== 0 || r.end !== 0);
  if (shown.length === 0) return [];
  const total = shown.reduce(
    (t, r) => ({ ...t, start: t.start + r.start, added: t.added + r.added, paid: t.paid + r.paid, end: t.end + r.end }),
    { group: 'total' as const, label: 'Total', start: 0, added: 0, paid: 0, end: 0 },
  );
  return [...shown, total];
}
