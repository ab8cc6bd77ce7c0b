import { describe, expect, test } from 'vitest';
import type { RecurringRow } from '../ledger';
import type { ScheduledGroup, ScheduledPayment } from '../purchases';
import { attentionGroups, type AttentionGroup } from './attention';
import type { HomeData, OpenDocument } from './loadHome';

const TODAY = '2026-03-15';

// Home's load with nothing to report; each case adds what it tests.
function home(change: Partial<HomeData> = {}): HomeData {
  return {
    today: TODAY, basis: 'accrual', settings: {}, snapshot: { cash: 0, receivable: 0, payable: 0, cards: null },
    bankIds: [], cardIds: [], incomeIds: [], expenseIds: [], overdueTotal: 0, billsDueSoon: 0,
    mtd: { from: '2026-03-01', to: TODAY, previousFrom: '2026-02-01', previousTo: '2026-02-15', label: 'Mar 1–15', previousLabel: 'Feb 1–15', whole: false },
    current: { income: 0, expenses: 0, net: 0 }, previous: { income: 0, expenses: 0, net: 0 }, inventoryLeftOut: false,
    cashFlow: [], pastMonths: 1, bills: [], overdue: [], toReview: 0, achWaiting: { count: 0, total: 0 }, staleTaxes: null,
    unbilledTime: { minutes: 0, value: 0, customers: 0 }, recurring: { created: [], due: [], problems: [] },
    costs: { stale: [], months: 6, drift: null },
    progress: { company_name: 'My Company', has_address: 0, bank_accounts: 0, imported: 0, to_review: 0, contacts: 0 }, steps: [],
    ...change,
  };
}

function payment(id: number, pay_date: string, amount: number, change: Partial<ScheduledPayment> = {}): ScheduledPayment {
  return {
    id, bill_id: 100 + id, vendor_id: 7, vendor: 'Acme Supply', bill_number: `B-${id}`, due_date: pay_date, pay_from_account_id: 1,
    pay_date, amount, method: 'check', memo: null, group_id: id, open: amount, vendor_has_bank: 0, ...change,
  };
}

const group = (...items: ScheduledPayment[]): ScheduledGroup => ({ key: items[0].group_id, items, first: items[0], amount: items.reduce((s, p) => s + p.amount, 0) });

const invoice = (id: number, due_date: string, total: number, paid = 0): OpenDocument => ({
  id, kind: 'invoice', payee_id: 3, party: 'Ann Lee', number: String(1000 + id), date: '2026-01-02', due_date, total, paid,
});

const template = JSON.stringify({ kind: 'expense', payeeId: null, splits: [{ accountId: 1, amount: -6000 }, { accountId: 2, amount: 6000 }], dueDays: null });
const reminder = (id: number, name: string, next_date: string): RecurringRow => ({
  id, name, kind: 'expense', template, frequency: 'monthly', interval_count: 1, start_date: next_date, next_date,
  end_date: null, remaining: null, mode: 'remind', is_active: 1,
});

// What a reader sees of the groups: the summary or the row, its amount,
// and each row with its actions.
const seen = (groups: AttentionGroup[]) =>
  groups.map((g) => ({
    summary: g.summary,
    amount: g.amount ?? g.items[0].amount ?? null,
    link: g.link?.label ?? null,
    rows: g.items.map((i) => [i.text, ...(i.detail ? [i.detail] : []), ...(i.amount ? [i.amount] : []), i.actions.map((a) => a.label).join('/')].join(' | ')),
  }));

describe('needs attention', () => {
  test('nothing to do shows no card', () => expect(attentionGroups(home())).toEqual([]));

  test.each([
    [
      'one bill payment due this week opens Bills',
      { bills: [group(payment(1, '2026-03-18', 250_00))] },
      [{ summary: '1 bill payments due this week', amount: '$250.00', link: 'Bills', rows: ['Bill payment 03/18/2026 · Acme Supply · B-1 | $250.00 | Bills'] }],
    ],
    [
      'a late and a today payment are both to record; a bill without a number says so',
      {
        bills: [
          group(payment(1, '2026-03-10', 100_00), payment(2, '2026-03-10', 50_00, { group_id: 1, bill_number: null })),
          group(payment(3, TODAY, 75_00, { vendor: 'Bay Power', bill_number: null })),
        ],
      },
      [
        {
          summary: '1 late · 2 bill payments to record',
          amount: '$225.00',
          link: 'Bills',
          rows: ['Bill payment late · 03/10/2026 · Acme Supply · B-1, no number | $150.00 | Open', 'Bill payment today · Bay Power | $75.00 | Open'],
        },
      ],
    ],
    [
      'overdue invoices, oldest first as loaded, with their open amounts',
      { overdue: [invoice(1, '2026-01-31', 500_00, 200_00), invoice(2, '2026-03-01', 120_00)], overdueTotal: 420_00 },
      [
        {
          summary: '2 overdue invoices',
          amount: '$420.00',
          link: 'Invoices',
          rows: ['Overdue since 01/31/2026 · Ann Lee · invoice 1001 | $300.00 | Remind/Open', 'Overdue since 03/01/2026 · Ann Lee · invoice 1002 | $120.00 | Remind/Open'],
        },
      ],
    ],
    ['one bank line', { toReview: 1 }, [{ summary: '1 bank line to review', amount: null, link: null, rows: ['1 bank line to review | Banking'] }]],
    ['ACH payments', { achWaiting: { count: 3, total: 900_00 } }, [{ summary: '3 ACH payments waiting for a bank file', amount: '$900.00', link: null, rows: ['3 ACH payments waiting for a bank file | $900.00 | Bills'] }]],
    [
      'payroll taxes owed for more than 45 days',
      { staleTaxes: { amount: 1_234_00, oldest: '2026-01-15' } },
      [{ summary: 'Payroll taxes owed from the 01/15/2026 payroll', amount: '$1,234.00', link: null, rows: ['Payroll taxes owed from the 01/15/2026 payroll | $1,234.00 | Payroll taxes'] }],
    ],
    [
      'unbilled time for two customers',
      { unbilledTime: { minutes: 150, value: 312_50, customers: 2 } },
      [{ summary: '2.5 hours of billable time not invoiced · 2 customers', amount: '$312.50', link: null, rows: ['2.5 hours of billable time not invoiced · 2 customers | $312.50 | Time report'] }],
    ],
    [
      'unbilled time with no price for one customer shows no amount',
      { unbilledTime: { minutes: 100, value: 0, customers: 1 } },
      [{ summary: '1.67 hours of billable time not invoiced', amount: null, link: null, rows: ['1.67 hours of billable time not invoiced | Time report'] }],
    ],
    [
      'recurring transactions to create, one past due',
      { recurring: { created: [], due: [reminder(1, 'Internet', TODAY), reminder(2, 'Rent', '2026-03-01')], problems: [] } },
      [
        {
          summary: 'Past due · 2 recurring transactions to create',
          amount: null,
          link: 'Recurring',
          rows: ['Due today · Internet · Expense for $60.00 | Create/Skip', 'Due 03/01/2026 · Rent · Expense for $60.00 | Create/Skip'],
        },
      ],
    ],
    [
      'created automatically, and a creation that failed',
      { recurring: { created: [{ name: 'Rent', date: '2026-03-01', id: 9, kind: 'expense' }], due: [], problems: ['Rent (2026-03-01): The books are closed through 03/31/2026.'] } },
      [
        { summary: '1 recurring transactions created automatically', amount: null, link: null, rows: ['Created automatically · Rent · 03/01/2026 | Open'] },
        {
          summary: "Couldn't create Rent (2026-03-01): The books are closed through 03/31/2026.",
          amount: null,
          link: null,
          rows: ["Couldn't create Rent (2026-03-01): The books are closed through 03/31/2026. | "],
        },
      ],
    ],
    [
      'stale costs: one to add, one to check',
      {
        costs: {
          months: 6,
          drift: null,
          stale: [
            { id: 1, name: 'Widget', cost: null, cost_checked_on: null, sales: 900_00 },
            { id: 2, name: 'Gadget', cost: 12_50, cost_checked_on: null, sales: 300_00 },
          ],
        },
      },
      [
        {
          summary: '2 products need a cost estimate added or checked',
          amount: null,
          link: 'Products',
          rows: [
            'Add a cost estimate for Widget | Lets reports show what each sale earned | Add cost/Costs nothing',
            'Check the cost estimate for Gadget | $12.50 each · never checked | Update/Still right',
          ],
        },
      ],
    ],
    [
      'materials running over the estimates',
      { costs: { months: 6, stale: [], drift: { months: 3, share: 0.124 } } },
      [
        {
          summary: "For the last 3 months, materials ran 12% over the products' estimated costs · their costs may be out of date",
          amount: null,
          link: null,
          rows: ["For the last 3 months, materials ran 12% over the products' estimated costs · their costs may be out of date | Snapshot/Products"],
        },
      ],
    ],
  ] as [string, Partial<HomeData>, ReturnType<typeof seen>][])('%s', (_name, change, expected) => expect(seen(attentionGroups(home(change)))).toEqual(expected));

  test('the groups come in their fixed order', () => {
    const all = home({
      bills: [group(payment(1, TODAY, 1))],
      overdue: [invoice(1, '2026-03-01', 100)],
      toReview: 2,
      achWaiting: { count: 1, total: 1 },
      staleTaxes: { amount: 1, oldest: '2026-01-01' },
      unbilledTime: { minutes: 60, value: 0, customers: 1 },
      recurring: { created: [{ name: 'Rent', date: TODAY, id: 9, kind: 'expense' }], due: [reminder(1, 'Internet', TODAY)], problems: ['x'] },
      costs: { months: 6, stale: [{ id: 1, name: 'Widget', cost: 5, cost_checked_on: '2025-01-01', sales: 1 }], drift: { months: 3, share: -0.2 } },
    });
    expect(attentionGroups(all).map((g) => g.key)).toEqual([
      'bill-payments', 'overdue', 'bank-lines', 'ach', 'payroll-taxes', 'unbilled-time', 'recurring-due', 'recurring-created', 'stale-costs', 'drift', 'problem-0',
    ]);
    expect(attentionGroups(all).find((g) => g.key === 'stale-costs')?.summary).toBe('1 products need their cost estimate checked');
    expect(attentionGroups(all).find((g) => g.key === 'drift')?.summary).toMatch(/ran 20% under/);
    expect(attentionGroups(all, ['Cy'])[0].key).toBe('waiting-for-access');
  });

  test.each([
    [['Cy Viewer'], { summary: '1 person is waiting for you to give them access', rows: ['Cy Viewer is waiting for you to give them access · check their key with them | People'] }],
    [
      ['Cy Viewer', 'dee@example.com'],
      {
        summary: '2 people are waiting for you to give them access',
        rows: [
          'Cy Viewer is waiting for you to give them access · check their key with them | People',
          'dee@example.com is waiting for you to give them access · check their key with them | People',
        ],
      },
    ],
  ])('people waiting for the owner to check their key and give access: %j', (names, expected) =>
    expect(seen(attentionGroups(home(), names))).toEqual([{ ...expected, amount: null, link: 'People' }]),
  );
});
