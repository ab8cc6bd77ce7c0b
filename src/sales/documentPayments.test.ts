import { describe, expect, test } from 'vitest';
import { applyCredits, movePayments, type PaymentStore } from './documentPayments';
import type { TransactionInput } from './types';

// An in-memory store of payments standing in for the ledger's saves, with
// one payment id whose save can be made to fail.
function store(payments: Record<number, TransactionInput>, failOn: number | null = null) {
  const saved: number[] = [];
  const live: PaymentStore = {
    load: async (id) => (payments[id] ? structuredClone(payments[id]) : null),
    save: async (txn, id) => {
      if (id === failOn) throw 'The database is locked.';
      saved.push(id);
      payments[id] = structuredClone(txn);
    },
  };
  return { live, saved, payments };
}

const payment = (date: string, ...applications: [number, number][]): TransactionInput => ({
  kind: 'payment',
  date,
  splits: [],
  applications: applications.map(([invoiceId, amount]) => ({ invoiceId, amount })),
});

describe('moving what was overpaid on an edited invoice', () => {
  test('500.00 paid 300.00 then 200.00, edited to 350.00: the newer payment drops to 50.00', async () => {
    const s = store({ 1: payment('2025-03-01', [10, 30000]), 2: payment('2025-03-05', [10, 20000]) });
    const result = await movePayments(10, 15000, null, s.live, [
      { payment_id: 1, amount: 30000 },
      { payment_id: 2, amount: 20000 },
    ]);
    expect(s.payments[1].applications).toEqual([{ invoiceId: 10, amount: 30000 }]);
    expect(s.payments[2].applications).toEqual([{ invoiceId: 10, amount: 5000 }]);
    expect(result).toMatchObject({ moved: 0, kept: 15000 });
    expect(result.changed.map((c) => c.id)).toEqual([2]);
  });

  test('an excess of 150.00 onto an invoice with 100.00 open moves 100.00 and keeps 50.00 as credit', async () => {
    const s = store({ 1: payment('2025-03-01', [10, 40000], [11, 1000]) });
    const result = await movePayments(10, 15000, { invoiceId: 11, open: 10000 }, s.live, [{ payment_id: 1, amount: 40000 }]);
    expect(s.payments[1].applications).toEqual([
      { invoiceId: 10, amount: 25000 },
      { invoiceId: 11, amount: 11000 },
    ]);
    expect(result).toMatchObject({ moved: 10000, kept: 5000 });
  });

  test('a fully taken application is dropped, and the move reaches into the older payment', async () => {
    const s = store({ 1: payment('2025-03-01', [10, 30000]), 2: payment('2025-03-05', [10, 20000]) });
    await movePayments(10, 25000, null, s.live, [
      { payment_id: 1, amount: 30000 },
      { payment_id: 2, amount: 20000 },
    ]);
    expect(s.payments[2].applications).toEqual([]);
    expect(s.payments[1].applications).toEqual([{ invoiceId: 10, amount: 25000 }]);
  });

  test('a failed save of the second of three payments saves the first back before the error', async () => {
    const s = store(
      { 1: payment('2025-03-01', [10, 10000]), 2: payment('2025-03-02', [10, 10000]), 3: payment('2025-03-03', [10, 10000]) },
      2,
    );
    const applied = [1, 2, 3].map((id) => ({ payment_id: id, amount: 10000 }));
    await expect(movePayments(10, 30000, null, s.live, applied)).rejects.toBe('The database is locked.');
    expect(s.saved).toEqual([3, 3]);
    expect(s.payments[3].applications).toEqual([{ invoiceId: 10, amount: 10000 }]);
  });

  test('a payment that no longer exists is skipped', async () => {
    const s = store({ 1: payment('2025-03-01', [10, 30000]) });
    const result = await movePayments(10, 5000, null, s.live, [
      { payment_id: 1, amount: 30000 },
      { payment_id: 9, amount: 20000 },
    ]);
    expect(s.payments[1].applications).toEqual([{ invoiceId: 10, amount: 25000 }]);
    expect(result.kept).toBe(5000);
  });
});

describe('applying open credit to a new invoice', () => {
  test('credits are used in order up to the invoice total, a missing one skipped', async () => {
    const s = store({ 1: payment('2025-01-01'), 3: { ...payment('2025-02-01'), kind: 'credit_memo' } });
    const applied = await applyCredits(
      20,
      [
        { id: 1, open: 15000 },
        { id: 2, open: 5000 },
        { id: 3, open: 10000 },
      ],
      20000,
      s.live,
    );
    expect(applied).toBe(20000);
    expect(s.payments[1].applications).toEqual([{ invoiceId: 20, amount: 15000 }]);
    expect(s.payments[3].applications).toEqual([{ invoiceId: 20, amount: 5000 }]);
  });
});
