import { describe, expect, test } from 'vitest';
import { planCreditApplications, planPaymentMoves } from './documentPayments';
import type { TransactionInput } from './types';

// The saved payments, loaded as the ledger would load them.
const loader = (payments: Record<number, TransactionInput>) => async (id: number) => (payments[id] ? structuredClone(payments[id]) : null);

const payment = (date: string, ...applications: [number, number][]): TransactionInput => ({
  kind: 'payment',
  date,
  splits: [],
  applications: applications.map(([invoiceId, amount]) => ({ invoiceId, amount })),
});

const applicationsOf = (saves: { id?: number | null; txn: TransactionInput }[]) => saves.map((s) => [s.id, s.txn.applications]);

describe('moving what was overpaid on an edited invoice', () => {
  test('500.00 paid 300.00 then 200.00, edited to 350.00: the newer payment drops to 50.00', async () => {
    const load = loader({ 1: payment('2025-03-01', [10, 30000]), 2: payment('2025-03-05', [10, 20000]) });
    const plan = await planPaymentMoves(10, 15000, null, load, [
      { payment_id: 1, amount: 30000 },
      { payment_id: 2, amount: 20000 },
    ]);
    expect(applicationsOf(plan.saves)).toEqual([[2, [{ invoiceId: 10, amount: 5000 }]]]);
    expect(plan).toMatchObject({ moved: 0, kept: 15000 });
  });

  test('an excess of 150.00 onto an invoice with 100.00 open moves 100.00 and keeps 50.00 as credit', async () => {
    const load = loader({ 1: payment('2025-03-01', [10, 40000], [11, 1000]) });
    const plan = await planPaymentMoves(10, 15000, { invoiceId: 11, open: 10000 }, load, [{ payment_id: 1, amount: 40000 }]);
    expect(applicationsOf(plan.saves)).toEqual([
      [
        1,
        [
          { invoiceId: 10, amount: 25000 },
          { invoiceId: 11, amount: 11000 },
        ],
      ],
    ]);
    expect(plan).toMatchObject({ moved: 10000, kept: 5000 });
  });

  test('a fully taken application is dropped, the move reaches into the older payment, and a missing one is skipped', async () => {
    const load = loader({ 1: payment('2025-03-01', [10, 30000]), 2: payment('2025-03-05', [10, 20000]) });
    const plan = await planPaymentMoves(10, 25000, null, load, [
      { payment_id: 1, amount: 30000 },
      { payment_id: 9, amount: 1000 },
      { payment_id: 2, amount: 20000 },
    ]);
    // Newest first, in the order the saves go in.
    expect(applicationsOf(plan.saves)).toEqual([
      [2, []],
      [1, [{ invoiceId: 10, amount: 25000 }]],
    ]);
    expect(plan.kept).toBe(25000);
  });
});

describe('applying open credit to a new invoice', () => {
  test('credits are used in order up to the invoice total, each applying to the invoice saved with them', async () => {
    const load = loader({ 1: payment('2025-01-01'), 3: { ...payment('2025-02-01'), kind: 'credit_memo' } });
    const plan = await planCreditApplications(
      [
        { id: 1, open: 15000 },
        { id: 2, open: 5000 },
        { id: 3, open: 10000 },
      ],
      20000,
      0,
      load,
    );
    expect(plan.applied).toBe(20000);
    expect(plan.saves.map((s) => [s.id, s.appliesToSaved])).toEqual([
      [1, [{ save: 0, amount: 15000 }]],
      [3, [{ save: 0, amount: 5000 }]],
    ]);
  });
});
