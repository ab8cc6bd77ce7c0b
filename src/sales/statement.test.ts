import { describe, expect, test } from 'vitest';
import { activityText, buildStatement, statementStart, type StatementItem } from './statement';

const item = (id: number, kind: string, date: string, amount: number, reference: string | null = null): StatementItem => ({
  id, kind, date, amount, reference, due_date: null,
});

describe('customer statements', () => {
  const items = [item(3, 'payment', '2025-03-10', -5000, 'CHK 12'), item(1, 'invoice', '2025-02-01', 10000, '1001'), item(2, 'invoice', '2025-03-02', 2500, '1002')];

  test('with the last 30 days on 2025-03-31, earlier activity sums into the balance brought forward', () => {
    const start = statementStart('30', '2025-03-31');
    expect(start).toBe('2025-03-02');
    const statement = buildStatement(items, start, '2025-03-31');
    expect(statement.opening).toBe(10000);
    expect(statement.rows.map((r) => [r.id, r.balance])).toEqual([[2, 12500], [3, 7500]]);
    expect(statement.closing).toBe(7500);
  });

  test('all activity has nothing brought forward; no activity closes at the opening', () => {
    expect(statementStart('all', '2025-03-31')).toBeNull();
    expect(buildStatement(items, null, '2025-03-31')).toMatchObject({ opening: 0, closing: 7500 });
    expect(buildStatement([], '2025-03-02', '2025-03-31')).toEqual({ opening: 0, rows: [], closing: 0 });
  });

  test('a payment is thanked without its reference; an invoice shows its due date', () => {
    const format = (d: string) => d;
    expect(activityText({ kind: 'payment', reference: 'CHK 12', due_date: null }, format)).toBe('Payment, thank you');
    expect(activityText({ kind: 'invoice', reference: '1001', due_date: '2025-03-03' }, format)).toBe('Invoice 1001 · due 2025-03-03');
    expect(activityText({ kind: 'journal', reference: null, due_date: null }, format)).toBe('Adjustment');
  });
});
