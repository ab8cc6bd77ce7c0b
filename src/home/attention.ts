// "Needs attention": what Home's load found that wants doing, in a fixed
// order, as groups of rows with their words, amounts and actions. The
// actions are plain values; the page turns them into navigation and writes.
import { formatDate, formatDollars } from '../format';
import { describeTemplate, parseTemplate, type RecurringRow } from '../ledger';
import { hoursText } from './figures';
import type { HomeData } from './loadHome';

export type HomeAction =
  | { kind: 'bills' }
  | { kind: 'invoices' }
  | { kind: 'banking' }
  | { kind: 'payroll-taxes' }
  | { kind: 'time-report' }
  | { kind: 'recurring' }
  | { kind: 'products' }
  | { kind: 'snapshot' }
  | { kind: 'people' }
  | { kind: 'open-transaction'; id: number }
  | { kind: 'remind'; id: number }
  | { kind: 'create'; row: RecurringRow }
  | { kind: 'skip'; row: RecurringRow }
  | { kind: 'edit-product'; id: number }
  | { kind: 'no-material-cost'; id: number }
  | { kind: 'cost-still-right'; id: number };

export interface AttentionAction {
  label: string;
  action: HomeAction;
  title?: string;
}

export interface AttentionItem {
  key: string;
  text: string;
  detail?: string;
  amount?: string;
  actions: AttentionAction[];
  help?: { guide: string; section: string };
  error?: boolean;
}

export interface AttentionGroup {
  key: string;
  summary: string;
  amount?: string;
  link?: AttentionAction;
  items: AttentionItem[];
}

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;
const dayText = (date: string, today: string) => (date === today ? 'today' : formatDate(date));

function billPayments(data: HomeData): AttentionGroup | null {
  const groups = data.bills;
  if (groups.length === 0) return null;
  const { today } = data;
  const late = groups.filter((g) => g.first.pay_date < today).length;
  const allDue = groups.every((g) => g.first.pay_date <= today);
  const single = groups.length === 1;
  return {
    key: 'bill-payments',
    summary: `${late > 0 ? `${late} late · ` : ''}${groups.length} bill payments ${allDue ? 'to record' : 'due this week'}`,
    amount: formatDollars(groups.reduce((sum, g) => sum + g.amount, 0)),
    link: { label: 'Bills', action: { kind: 'bills' } },
    items: groups.map((g) => {
      const date = g.first.pay_date;
      const when = date < today ? `Bill payment late · ${formatDate(date)}` : `Bill payment ${dayText(date, today)}`;
      const numbered = g.items.some((p) => p.bill_number);
      const numbers = numbered ? ` · ${g.items.map((p) => p.bill_number || 'no number').join(', ')}` : '';
      return {
        key: `bill-payment-${g.key}`,
        text: `${when} · ${g.first.vendor ?? 'No vendor'}${numbers}`,
        amount: formatDollars(g.amount),
        actions: [single ? { label: 'Bills', action: { kind: 'bills' } } : { label: 'Open', action: { kind: 'open-transaction', id: g.first.bill_id } }],
      };
    }),
  };
}

function overdueInvoices(data: HomeData): AttentionGroup | null {
  if (data.overdue.length === 0) return null;
  return {
    key: 'overdue',
    summary: `${data.overdue.length} overdue invoices`,
    amount: formatDollars(data.overdueTotal),
    link: { label: 'Invoices', action: { kind: 'invoices' } },
    items: data.overdue.map((d) => ({
      key: `overdue-${d.id}`,
      text: `Overdue since ${formatDate(d.due_date ?? d.date)} · ${d.party ?? 'No customer'} · invoice ${d.number ?? ''}`.trimEnd(),
      amount: formatDollars(d.total - d.paid),
      actions: [
        { label: 'Remind', action: { kind: 'remind', id: d.id } },
        { label: 'Open', action: { kind: 'open-transaction', id: d.id } },
      ],
    })),
  };
}

// A group of one row: the row is the whole item.
function single(key: string, item: Omit<AttentionItem, 'key'>): AttentionGroup {
  return { key, summary: item.text, items: [{ key, ...item }] };
}

function bankLines(data: HomeData): AttentionGroup | null {
  if (data.toReview === 0) return null;
  return single('bank-lines', { text: `${plural(data.toReview, 'bank line')} to review`, actions: [{ label: 'Banking', action: { kind: 'banking' } }] });
}

function achPayments(data: HomeData): AttentionGroup | null {
  const { count, total } = data.achWaiting;
  if (count === 0) return null;
  return single('ach', {
    text: `${plural(count, 'ACH payment')} waiting for a bank file`,
    amount: formatDollars(total),
    actions: [{ label: 'Bills', action: { kind: 'bills' } }],
  });
}

function payrollTaxes(data: HomeData): AttentionGroup | null {
  if (!data.staleTaxes) return null;
  return single('payroll-taxes', {
    text: `Payroll taxes owed from the ${formatDate(data.staleTaxes.oldest)} payroll`,
    amount: formatDollars(data.staleTaxes.amount),
    actions: [{ label: 'Payroll taxes', action: { kind: 'payroll-taxes' } }],
  });
}

function unbilledTime(data: HomeData): AttentionGroup | null {
  const { minutes, value, customers } = data.unbilledTime;
  if (minutes <= 0) return null;
  return single('unbilled-time', {
    text: `${hoursText(minutes)} hours of billable time not invoiced${customers > 1 ? ` · ${customers} customers` : ''}`,
    amount: value !== 0 ? formatDollars(value) : undefined,
    actions: [{ label: 'Time report', action: { kind: 'time-report' } }],
  });
}

function recurringToCreate(data: HomeData): AttentionGroup | null {
  const due = data.recurring.due;
  if (due.length === 0) return null;
  const { today } = data;
  return {
    key: 'recurring-due',
    summary: `${due.some((row) => row.next_date < today) ? 'Past due · ' : ''}${due.length} recurring transactions to create`,
    link: { label: 'Recurring', action: { kind: 'recurring' } },
    items: due.map((row) => ({
      key: `due-${row.id}`,
      text: `${row.next_date === today ? 'Due today' : `Due ${formatDate(row.next_date)}`} · ${row.name} · ${describeTemplate(parseTemplate(row.template))}`,
      actions: [
        { label: 'Create', action: { kind: 'create', row } },
        { label: 'Skip', action: { kind: 'skip', row } },
      ],
    })),
  };
}

function recurringCreated(data: HomeData): AttentionGroup | null {
  const created = data.recurring.created;
  if (created.length === 0) return null;
  return {
    key: 'recurring-created',
    summary: `${created.length} recurring transactions created automatically`,
    items: created.map((made) => ({
      key: `made-${made.id}`,
      text: `Created automatically · ${made.name} · ${formatDate(made.date)}`,
      actions: [{ label: 'Open', action: { kind: 'open-transaction', id: made.id } }],
    })),
  };
}

function staleCosts(data: HomeData): AttentionGroup | null {
  const stale = data.costs.stale;
  if (stale.length === 0) return null;
  const lacking = stale.filter((p) => p.cost === null).length;
  const need = lacking === stale.length ? 'a cost estimate' : lacking === 0 ? 'their cost estimate checked' : 'a cost estimate added or checked';
  return {
    key: 'stale-costs',
    summary: `${stale.length} products need ${need}`,
    link: { label: 'Products', action: { kind: 'products' } },
    items: stale.map((p) =>
      p.cost === null
        ? {
            key: `cost-${p.id}`,
            text: `Add a cost estimate for ${p.name}`,
            detail: 'Lets reports show what each sale earned',
            actions: [
              { label: 'Add cost', action: { kind: 'edit-product', id: p.id } },
              { label: 'Costs nothing', action: { kind: 'no-material-cost', id: p.id }, title: 'Nothing to buy for this product, so its cost is $0' },
            ],
          }
        : {
            key: `cost-${p.id}`,
            text: `Check the cost estimate for ${p.name}`,
            detail: `${formatDollars(p.cost)} each · ${p.cost_checked_on ? `last updated ${formatDate(p.cost_checked_on)}` : 'never checked'}`,
            actions: [
              { label: 'Update', action: { kind: 'edit-product', id: p.id } },
              { label: 'Still right', action: { kind: 'cost-still-right', id: p.id } },
            ],
          },
    ),
  };
}

function materialDrift(data: HomeData): AttentionGroup | null {
  const drift = data.costs.drift;
  if (!drift) return null;
  const p = Math.round(Math.abs(drift.share) * 100);
  return single('drift', {
    text: `For the last ${drift.months} months, materials ran ${p}% ${drift.share > 0 ? 'over' : 'under'} the products' estimated costs · their costs may be out of date`,
    help: { guide: 'inventory-monthly', section: 'snapshot' },
    actions: [
      { label: 'Snapshot', action: { kind: 'snapshot' } },
      { label: 'Products', action: { kind: 'products' } },
    ],
  });
}

function recurringProblems(data: HomeData): AttentionGroup[] {
  return data.recurring.problems.map((problem, i) => single(`problem-${i}`, { text: `Couldn't create ${problem}`, actions: [], error: true }));
}

// People who joined a shared company and wait for the owner or an admin to
// check their key and give them access (their names, from the server).
function waitingForAccess(names: string[]): AttentionGroup | null {
  if (names.length === 0) return null;
  const people = { label: 'People', action: { kind: 'people' } } as const;
  return {
    key: 'waiting-for-access',
    summary: `${names.length === 1 ? '1 person is' : `${names.length} people are`} waiting for you to give them access`,
    link: people,
    items: names.map((name, i) => ({
      key: `waiting-for-access-${i}`,
      text: `${name} is waiting for you to give them access · check their key with them`,
      actions: [people],
    })),
  };
}

// The groups that apply, in Home's order; none means no card. `waiting` are
// the people waiting for access: someone is held up until it's done.
export function attentionGroups(data: HomeData, waiting: string[] = []): AttentionGroup[] {
  const groups = [
    waitingForAccess(waiting),
    billPayments(data),
    overdueInvoices(data),
    bankLines(data),
    achPayments(data),
    payrollTaxes(data),
    unbilledTime(data),
    recurringToCreate(data),
    recurringCreated(data),
    staleCosts(data),
    materialDrift(data),
    ...recurringProblems(data),
  ];
  return groups.filter((g): g is AttentionGroup => g !== null);
}
