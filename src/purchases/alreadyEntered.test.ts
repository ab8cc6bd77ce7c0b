import { describe, expect, it } from 'vitest';
import { alreadyEnteredNotice, alreadyEnteredPrompt, describeMatch, findAlreadyEntered, type CandidateDocument, type DocumentBeingEntered } from './alreadyEntered';
import { applyFill, clearFill, conflictText, fillSummary, markTouched, startFill, takeFound, undoFill, type FillField } from './documentFill';

const A = 1;
const B = 2;
const doc = (fields: Partial<DocumentBeingEntered>): DocumentBeingEntered => ({ kind: 'bill', payeeId: A, reference: null, date: '2025-03-10', total: null, id: null, ...fields });
const cand = (id: number, fields: Partial<CandidateDocument>): CandidateDocument => ({ id, kind: 'bill', payee_id: A, reference: null, date: '2025-03-01', total: 4500, ...fields });

describe('findAlreadyEntered', () => {
  it.each<[string, DocumentBeingEntered, CandidateDocument[], [number, string][]]>([
    ["another vendor's bill of the same number", doc({ reference: 'INV-7' }), [cand(1, { payee_id: B, reference: 'inv-7' })], []],
    ['the same number from the same vendor', doc({ reference: 'INV-7' }), [cand(1, { reference: 'INV-7 ' })], [[1, 'same']]],
    ['itself', doc({ reference: 'INV-7', id: 1 }), [cand(1, { reference: 'INV-7' })], []],
    ["another customer's invoice of the same number", doc({ kind: 'invoice', reference: '1001', payeeId: B }), [cand(1, { kind: 'invoice', reference: '1001' })], [[1, 'same']]],
    ['an invoice of the same amount', doc({ kind: 'invoice', total: 4500 }), [cand(1, { kind: 'invoice' })], []],
    ['expenses of one amount four days apart', doc({ kind: 'expense', total: 4500, date: '2025-03-05' }), [cand(1, { kind: 'expense' })], []],
    ['expenses of one amount three days apart', doc({ kind: 'expense', total: 4500, date: '2025-03-04' }), [cand(1, { kind: 'expense' })], [[1, 'maybe']]],
    ['a bill of the same amount months apart', doc({ total: 4500, date: '2025-09-01' }), [cand(1, {})], [[1, 'maybe']]],
    ['a deposit', doc({ kind: 'deposit', total: 4500 }), [cand(1, { kind: 'deposit' })], []],
    ['a same match listed once, newer dates first', doc({ reference: 'X', total: 4500 }), [
      cand(1, { reference: 'x', date: '2025-01-01' }), cand(2, { date: '2025-02-01' }), cand(3, { date: '2025-03-01' }),
    ], [[1, 'same'], [3, 'maybe'], [2, 'maybe']]],
  ])('%s', (_, document, candidates, expected) => {
    expect(findAlreadyEntered(document, candidates).map((m) => [m.match.id, m.strength])).toEqual(expected);
  });

  it('describes and counts the matches', () => {
    const matches = findAlreadyEntered(doc({ total: 4500 }), [1, 2, 3, 4, 5].map((id) => cand(id, { reference: id === 1 ? null : `B-${id}` })));
    const notice = alreadyEnteredNotice(matches, () => 'Vern Supply', '2025-03-01');
    expect(notice.lines.map((l) => `${l.lead} ${l.text}`)).toEqual([
      'Maybe already entered: bill with no number from Vern Supply, today, 45.00 (same amount).',
      'Maybe already entered: bill B-2 from Vern Supply, today, 45.00 (same amount).',
      'Maybe already entered: bill B-3 from Vern Supply, today, 45.00 (same amount).',
    ]);
    expect(notice.more).toBe('And 2 more.');
    expect(describeMatch({ match: cand(1, { kind: 'invoice', reference: '1001' }), strength: 'same' }, 'Ann', '2025-04-01')).toBe('invoice 1001 for Ann, 03/01/2025, 45.00');
  });

  it('asks before saving a new document only', () => {
    const matches = findAlreadyEntered(doc({ reference: 'B-1' }), [cand(1, { reference: 'B-1' })]);
    expect(alreadyEnteredPrompt(matches, 'Vern', true, '2025-04-01')).toBe('This looks already entered: bill B-1 from Vern, 03/01/2025, 45.00.\n\nSave anyway?');
    expect(alreadyEnteredPrompt(matches, 'Vern', false)).toBeNull();
  });
});

describe('filling from a document', () => {
  const fields = (number: string, amount: string): FillField[] => [
    { key: 'number', label: 'bill no.', current: number, found: '124', touched: false },
    { key: 'date', label: 'bill date', current: '2025-03-01', found: '2025-03-02', touched: false },
    { key: 'amount', label: 'amount', current: amount, found: '45.00', touched: false },
    { key: 'due', label: 'due date', current: '', found: null, touched: false },
  ];

  it('fills what was not typed, shows what disagrees, and takes it on request', () => {
    let state = markTouched(startFill<string>(), 'number');
    const filled = applyFill(state, 'bill.pdf', fields('123', '45'), 'before');
    state = filled.state;
    expect(filled.set).toEqual({ date: '2025-03-02', amount: '45.00' });
    const plan = state.result!.plan;
    expect(plan.conflicts.map((f) => f.key)).toEqual(['number']);
    expect(conflictText(plan.conflicts[0])).toEqual({ text: 'The document says bill no. 124; you entered 123.', button: 'Use 124' });
    expect(fillSummary(plan)).toEqual({ text: 'filled bill date 03/02/2025, amount 45.00. Check before saving.', matched: null, canUndo: true });

    const taken = takeFound(state, 'number');
    expect(taken.set).toEqual({ number: '124' });
    expect(taken.state.result!.plan.matches.map((f) => f.key)).toEqual(['number']);

    const undone = undoFill(taken.state);
    expect(undone.restore).toBe('before');
    expect(undone.state.result).toBeNull();
    expect(undoFill(undone.state).restore).toBeNull();
    expect(undone.state.touched.has('number')).toBe(true);
    expect(clearFill().touched.size).toBe(0);
  });

  it('says when nothing new or nothing at all was found', () => {
    const { state } = applyFill(startFill<null>(['number', 'date', 'amount']), 'r.pdf', [{ key: 'amount', label: 'amount', current: '45.00', found: ' 45.00 ', touched: true }], null);
    expect(fillSummary(state.result!.plan)).toEqual({ text: 'nothing new to fill in.', matched: 'amount match the document ✓', canUndo: false });
    expect(fillSummary({ fill: [], conflicts: [], matches: [] }).text).toBe('nothing to fill in from it.');
  });
});
