import { describe, expect, test } from 'vitest';
import { stripeBankLines, stripeDownloadText, stripePostings, stripeTypeLabel, type StripeItem } from './stripeDownload';

const item = (more: Partial<StripeItem>): StripeItem => ({ id: 'x', type: 'charge', created: 1_747_000_000, currency: 'usd', amount_cents: 0, ...more });
const accounts = { clearing: 50, fee: 60, payout: 70, stripePayee: 80 };

describe('the online payments download', () => {
  test('type labels, known and not', () => {
    expect(['payment', 'payout_failure', 'payment_failure_refund', 'reserve_release'].map(stripeTypeLabel)).toEqual([
      'Payment', 'Payout returned', 'Bank payment failed', 'Reserve release',
    ]);
  });

  test('bank lines: the amount and the fee apart; a fee alone, and other currencies left out', () => {
    const lines = stripeBankLines(
      [
        item({ id: 'a', type: 'refund', amount_cents: -500, fee_cents: 30, description: 'Returned goods' }),
        item({ id: 'b', type: 'stripe_fee', amount_cents: 0, fee_cents: 99 }),
        item({ id: 'c', currency: 'gbp', amount_cents: 100 }),
      ],
      String,
    );
    expect(lines.map((l) => [l.externalId, l.amount, l.description, l.payeeHint])).toEqual([
      ['stripe:a', -500, 'Stripe · Refund · Returned goods', null],
      ['stripe:a:fee', -30, 'Stripe fee · Refund', 'Stripe'],
      ['stripe:b:fee', -99, 'Stripe fee', 'Stripe'],
    ]);
  });

  test('a payout becomes a transfer on its arrival date, unless it has a fee or no payout account', () => {
    const payout = item({ id: 'po', type: 'payout', amount_cents: -9_000, arrival_date: 1_747_200_000 });
    const [transfer] = stripePostings(payout, null, accounts);
    expect(transfer.txn).toMatchObject({ kind: 'transfer', memo: 'Stripe payout', splits: [{ accountId: 50, amount: -9_000 }, { accountId: 70, amount: 9_000 }] });
    expect(transfer.txn.date).not.toBe(stripePostings(item({ type: 'payout', amount_cents: -9_000 }), null, accounts)[0].txn.date);
    expect(stripePostings({ ...payout, fee_cents: 25 }, null, accounts)).toEqual([]);
    expect(stripePostings(payout, null, { ...accounts, payout: null })).toEqual([]);
  });

  test('a payment with nothing open on its invoice is applied to nothing; one without an invoice records nothing', () => {
    const invoice = { id: 9, number: '', payee_id: 4, receivable_id: 3, open: 0 };
    const postings = stripePostings(item({ amount_cents: 1_000, fee_cents: 40, invoice_id: 9 }), invoice, accounts);
    expect(postings.map((p) => [p.externalId, p.txn.memo, p.txn.applications ?? null])).toEqual([
      ['stripe:x', 'Paid online through Stripe', []],
      ['stripe:x:fee', 'Stripe fee', null],
    ]);
    expect(stripePostings(item({ amount_cents: 1_000 }), null, accounts)).toEqual([]);
  });

  test('the result sentence adds the first failure', () => {
    expect(stripeDownloadText({ added: 1, recorded: 0, handled: 0, failure: 'The books are closed.' })).toBe('Stripe: 1 new line, 0 payments recorded. The books are closed.');
  });
});
