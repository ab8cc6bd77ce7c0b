import { describe, expect, it } from 'vitest';
import {
  applicationsForAmount, closestSameAmount, depositGroup, documentsForAmount, duplicateCandidates, findDepositGroup, matchCandidates, matchLines, matchTargets,
  OpenDocumentIndex, openDocumentOfAmount, singleOpenDocument,
} from './candidates';
import { addBankLine, addSplitBankLine, recordBankLine, recordSplitBankLine } from './recording';
import { describeRule, ruleSummary } from './rules';
import type { Candidate, OpenDocument } from './types';

let nextSplit = 1;
const candidate = (date: string, amount: number, kind = 'expense', label = `T${nextSplit}`): Candidate => {
  const id = nextSplit++;
  return { splitId: id, transactionId: 1000 + id, date, amount, label, kind };
};
const line = (id: number, date: string, amount: number, description = 'LINE', external_id = `csv:${id}`) => ({ id, date, amount, description, external_id });
const doc = (id: number, open: number, payee_id = 1, date = '2025-05-01'): OpenDocument => ({ id, payee_id, payee: `P${payee_id}`, number: String(id), date, open, control_id: 3 });

describe('closestSameAmount', () => {
  it.each([
    ['2025-06-01', '2025-06-19', '2025-06-01'],
    ['2025-05-30', '2025-06-21', null],
  ])('a line on June 10 against %s and %s finds %s', (a, b, found) => {
    const candidates = [candidate(a, -4500), candidate(b, -4500)];
    expect(closestSameAmount({ date: '2025-06-10', amount: -4500 }, candidates)?.date ?? null).toBe(found);
    expect(matchCandidates([line(1, '2025-06-10', -4500)], candidates).get(1)?.date ?? null).toBe(found);
  });

  it('prefers the earlier in the list at equal distance, and never the other amount', () => {
    const [before, after] = [candidate('2025-06-08', -100), candidate('2025-06-12', -100)];
    expect(closestSameAmount({ date: '2025-06-10', amount: -100 }, [before, after])).toBe(before);
    expect(matchCandidates([line(1, '2025-06-10', -100)], [before, after]).get(1)).toBe(before);
    expect(closestSameAmount({ date: '2025-06-10', amount: 100 }, [before, after])).toBeNull();
  });
});

describe('matchCandidates', () => {
  it('gives each candidate to one line, nearest lines first', () => {
    const [a, b] = [candidate('2025-03-01', -500), candidate('2025-03-20', -500)];
    const found = matchCandidates([line(2, '2025-03-18', -500), line(1, '2025-03-02', -500), line(3, '2025-03-05', -500)], [a, b]);
    expect([found.get(1), found.get(2), found.get(3)]).toEqual([a, b, undefined]);
  });

  it('pairs two lines of one day with the same text that add up to one transaction', () => {
    const deposit = candidate('2025-04-03', 100000, 'deposit');
    const found = matchCandidates([line(1, '2025-04-01', 60000, 'PAYROLL ACME 123'), line(2, '2025-04-01', 40000, 'PAYROLL ACME 456')], [deposit]);
    expect(found.get(1)).toEqual({ ...deposit, lines: [1, 2] });
    expect(found.get(2)).toBe(found.get(1));
  });

  it.each([
    ['a single payment of the whole amount first', [10000, 20000, 30000], 'single'],
    ['one set of payments that adds up', [10000, 20000, 5000], [20000, 10000]],
    ['nothing when two sets add up', [10000, 20000, 15000, 15000], null],
  ])('a deposit of 300.00: %s', (_, amounts, expected) => {
    const payments = (amounts as number[]).map((amount, i) => candidate(`2025-06-0${i + 1}`, amount, 'payment', `Payment ${amount / 100}`));
    const found = matchCandidates([line(1, '2025-06-09', 30000)], payments).get(1);
    if (expected === 'single') expect(found?.group).toBeUndefined();
    else if (expected === null) expect(found).toBeUndefined();
    else {
      expect(found?.group?.map((m) => m.amount)).toEqual(expected);
      expect(found?.label).toBe(`Payment ${(expected as number[])[0] / 100}, Payment ${(expected as number[])[1] / 100}`);
    }
  });

  it('leaves payments dated after the deposit, or more than 10 days before it, out of a group', () => {
    const payments = [candidate('2025-06-10', 10000, 'payment'), candidate('2025-06-08', 20000, 'payment'), candidate('2025-05-29', 10000, 'payment')];
    expect(depositGroup(line(1, '2025-06-09', 30000), payments)).toBeNull();
    expect(depositGroup(line(1, '2025-06-10', 30000), payments)?.map((c) => c.date)).toEqual(['2025-06-08', '2025-06-10']);
  });

  it('handles thousands of lines of one amount without slowing to a crawl', () => {
    const candidates = Array.from({ length: 5000 }, (_, i) => candidate(`2025-${String(1 + (i % 12)).padStart(2, '0')}-10`, -999));
    const lines = Array.from({ length: 5000 }, (_, i) => line(i + 1, `2025-${String(1 + (i % 12)).padStart(2, '0')}-12`, -999));
    expect(matchCandidates(lines, candidates).size).toBe(5000);
  });
});

describe('duplicateCandidates', () => {
  it('pairs a download with a file line of the same amount up to 5 days apart, never two file lines', () => {
    const waiting = [line(1, '2025-03-10', -700, 'CAFE', 'plaid:x'), line(2, '2025-03-10', -800, 'SHOP', 'csv:y')];
    const handled = [line(10, '2025-03-07', -700, 'CAFE', 'csv:a'), line(11, '2025-03-09', -800, 'SHOP', 'csv:b'), line(12, '2025-03-04', -700, 'CAFE', 'ofx:c')];
    const found = duplicateCandidates(waiting, handled);
    expect(found.get(1)?.id).toBe(10);
    expect(found.has(2)).toBe(false);
  });

  it('counts a line of the online payments download as a download, never as a file', () => {
    const waiting = [line(1, '2025-03-10', 9710, 'Stripe · Payment', 'stripe:ch_1')];
    expect(duplicateCandidates(waiting, [line(10, '2025-03-09', 9710, 'DEPOSIT', 'csv:a')]).get(1)?.id).toBe(10);
    expect(duplicateCandidates(waiting, [line(11, '2025-03-09', 9710, 'DEPOSIT', 'plaid:b')]).has(1)).toBe(false);
  });

  it('takes the closest pairs first, each line once', () => {
    const waiting = [line(1, '2025-03-10', -5, 'A', 'plaid:1'), line(2, '2025-03-12', -5, 'A', 'plaid:2')];
    const handled = [line(10, '2025-03-12', -5, 'A', 'csv:1')];
    expect([...duplicateCandidates(waiting, handled)].map(([w, h]) => [w, h.id])).toEqual([[2, 10]]);
  });
});

describe('documentsForAmount', () => {
  it.each([
    [50000, [30000, 20000, 25000, 25000], [1, 2]],
    [25000, [30000, 20000, 25000, 25000], [3]],
    [70000, [30000, 20000, 25000, 25000], [2, 3, 4]],
    [1, [30000], null],
  ])('pays %i from %j', (amount, opens, ids) => {
    const documents = opens.map((open, i) => doc(i + 1, open));
    expect(documentsForAmount(amount, documents)?.map((d) => d.invoiceId) ?? null).toEqual(ids);
  });

  it('finds the one document of any payee owing exactly the amount, dated on or before the line', () => {
    const index = new OpenDocumentIndex([doc(1, 5000, 1, '2025-05-01'), doc(2, 5000, 2, '2025-06-02'), doc(3, 7000, 2)]);
    expect(index.ofAmount({ date: '2025-06-01', amount: -5000 })?.id).toBe(1);
    expect(index.ofAmount({ date: '2025-06-03', amount: -5000 })).toBeNull();
    expect(index.paying(2, 12000)?.map((d) => d.invoiceId)).toEqual([2, 3]);
  });
});

describe('the same operations under the importers’ names', () => {
  it.each([
    ['pays the one document of the whole amount', 30000, [10000, 20000, 30000], [3]],
    ['pays two documents rather than three', 30000, [10000, 12000, 8000, 20000], [1, 4]],
  ])('applicationsForAmount %s', (_, amount, opens, ids) => {
    expect(applicationsForAmount(amount, opens.map((open, i) => doc(i + 1, open)))?.map((d) => d.invoiceId)).toEqual(ids);
  });

  it('matchLines: two card lines of one day and text match one transaction; a deposit matches payments 3 days before it', () => {
    const charge = candidate('2025-06-02', -4000, 'expense');
    const [first, second] = [candidate('2025-06-07', 30000, 'payment'), candidate('2025-06-07', 20000, 'payment')];
    const found = matchLines(
      [line(1, '2025-06-02', -2000, 'CAFE  LUNA'), line(2, '2025-06-02', -2000, 'cafe luna'), line(3, '2025-06-10', 50000, 'DEPOSIT')],
      [charge, first, second],
    );
    expect([found.get(1)?.lines, found.get(2)?.lines, found.get(1)?.transactionId]).toEqual([[1, 2], [1, 2], charge.transactionId]);
    expect(matchTargets(found.get(3) as Candidate)).toEqual([first.transactionId, second.transactionId]);
    expect(matchTargets(found.get(1) as Candidate)).toEqual([charge.transactionId]);
    // With 250.00 and 250.00 there as well, two sets add up and none is proposed.
    const more = [first, second, candidate('2025-06-08', 25000, 'payment'), candidate('2025-06-08', 25000, 'payment')];
    expect(findDepositGroup(line(3, '2025-06-10', 50000), more)).toBeNull();
  });

  it('are the very same functions', () => {
    expect([applicationsForAmount, findDepositGroup, matchLines, singleOpenDocument]).toEqual([documentsForAmount, depositGroup, matchCandidates, openDocumentOfAmount]);
    expect([addBankLine, addSplitBankLine, describeRule]).toEqual([recordBankLine, recordSplitBankLine, ruleSummary]);
  });
});
