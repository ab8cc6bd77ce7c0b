import { describe, expect, it } from 'vitest';
import { feedLinesByAccount, feedStartDate, isStale, linkDays, merchantFirst, type BankFeedAccount, type ServerTransaction } from './bankFeed';
import { syncAllFeeds, syncMessage } from './bankFeedDownload';

describe('merchantFirst', () => {
  it.each([
    ['ACH PAYMENT; Merchant name: Acme Card', 'Acme Card · ACH PAYMENT'],
    ['Coffee; Merchant name: coffee', 'coffee'],
    ['; Merchant name: ', '; Merchant name: '],
    ['; Merchant name: Acme', 'Acme'],
    ['  POS 1234 ; Merchant name:   ', 'POS 1234'],
    ['PLAIN TEXT', 'PLAIN TEXT'],
  ])('%j gives %j', (text, expected) => expect(merchantFirst(text)).toBe(expected));
});

describe('feedStartDate', () => {
  it.each([
    [null, null, null, null],
    [null, '2024-02-01', '2024-01-01', '2024-02-01'],
    [null, null, '2024-01-01', '2024-01-01'],
    ['2024-03-10', null, '2024-01-01', '2024-03-03'],
    // The floor wins when the week before the last file line is earlier.
    ['2024-01-03', '2024-01-01', null, '2024-01-01'],
  ])('last file line %s, opened %s, books from %s: %s', (last, opened, books, expected) =>
    expect(feedStartDate(last, opened, books)).toBe(expected));
});

describe('linkDays', () => {
  it('asks for at most 730 days and at least 90', () => {
    expect(linkDays('2023-01-01', [], '2026-06-30')).toBe(730);
    expect(linkDays(null, [null], '2026-06-30')).toBe(90);
    expect(linkDays(null, ['2026-06-01'], '2026-06-30')).toBe(90);
    expect(linkDays('2026-01-01', ['2025-12-01'], '2026-06-30')).toBe(212);
  });
});

describe('isStale', () => {
  const now = Date.parse('2026-06-30T12:00:00Z');
  it('is stale when never downloaded or more than 6 hours ago', () => {
    expect(isStale({ last_synced_at: null }, now)).toBe(true);
    expect(isStale({ last_synced_at: '2026-06-30T05:59:59Z' }, now)).toBe(true);
    expect(isStale({ last_synced_at: '2026-06-30T06:00:00Z' }, now)).toBe(false);
  });
});

describe('feedLinesByAccount', () => {
  const feedAccount = (id: string, accountId: number | null, start: string | null = null): BankFeedAccount => ({
    provider_account_id: id, connection_id: 1, account_id: accountId, name: id, mask: null, start_date: start,
  });
  const txn = (id: string, account: string, date: string, extra: Partial<ServerTransaction> = {}): ServerTransaction => ({
    id, account_id: account, date, amount_cents: -500, description: 'SHOP', account_owner: null, merchant: null, check_number: null, pending: false, ...extra,
  });

  it('keeps posted lines of linked accounts from their start date, in download order', () => {
    const groups = feedLinesByAccount(
      {
        added: [
          txn('a', 'chk', '2024-03-02', { description: 'ACH; Merchant name: Acme', account_owner: ' Ann ', merchant: 'Acme', check_number: '101' }),
          txn('pending', 'chk', '2024-03-03', { pending: true }),
          txn('early', 'chk', '2024-02-28'),
          txn('unlinked', 'sav', '2024-03-04'),
          txn('unknown', 'other', '2024-03-04'),
          txn('card', 'card', '2024-03-05'),
          txn('b', 'chk', '2024-03-01'),
        ],
      },
      [feedAccount('chk', 7, '2024-03-01'), feedAccount('sav', null), feedAccount('card', 9)],
    );
    expect([...groups.keys()]).toEqual([7, 9]);
    expect(groups.get(7)).toEqual([
      { date: '2024-03-02', amount: -500, description: 'Acme · ACH', memo: 'Ann', payeeHint: 'Acme', checkNumber: '101', externalId: 'plaid:a' },
      { date: '2024-03-01', amount: -500, description: 'SHOP', payeeHint: null, checkNumber: null, externalId: 'plaid:b' },
    ]);
    expect(groups.get(9)?.map((line) => line.externalId)).toEqual(['plaid:card']);
  });
});

describe('syncMessage', () => {
  it.each([
    [0, 0, [], 'No new transactions.'],
    [1, 0, [], 'Downloaded 1 new transaction to review.'],
    [3, 2, ['Bank: It failed.'], 'Downloaded 3 new transactions to review. Recorded 2 from Stripe. Bank: It failed.'],
  ])('%i added, %i recorded, %j', (added, recorded, failures, expected) => expect(syncMessage(added, recorded, failures)).toBe(expected));
});

describe('syncAllFeeds with the payment processor', () => {
  // No bank feed here: only the processor's run is counted.
  it.each([
    [{ added: 3, handled: 1, recorded: 1, failure: 'The books are closed.' }, 'Downloaded 2 new transactions to review. Recorded 1 from Stripe. Stripe: The books are closed.'],
    [{ added: 1, handled: 2, recorded: 2 }, 'No new transactions. Recorded 2 from Stripe.'],
  ])('%j', async (run, expected) => {
    expect(await syncAllFeeds([], [], async () => run, 'ref')).toBe(expected);
  });

  it('tells a failed processor run and goes on', async () => {
    const failing = async () => {
      throw new Error('Sign in to your Wendrosil account first (Your settings → Wendrosil account).');
    };
    expect(await syncAllFeeds([], [], failing, 'ref')).toBe(
      'No new transactions. Stripe: Sign in to your Wendrosil account first (Your settings → Wendrosil account).',
    );
  });
});
