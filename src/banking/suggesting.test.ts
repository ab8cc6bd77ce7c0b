import { describe, expect, it } from 'vitest';
import { liveCountText, positionsAfterMove, ruleFormProblem, ruleFromLine, ruleMatches, ruleSummary, firstMatchingRule, type BankRule } from './rules';
import { accountNameKey, AccountIndex, cardLabel, PayeeIndex, Suggester, withCategoryChosen, type Suggestion, type SuggestionData, type SuggestLine } from './suggestions';
import type { BankingAccount, OpenDocument } from './types';

const rule = (over: Partial<BankRule>): BankRule => ({
  id: 1, name: 'Rule', position: 1, account_id: null, direction: 'any', match_type: 'contains', match_text: 'x',
  amount_min: null, amount_max: null, payee_id: null, category_id: null, memo: null, auto_add: 0, is_active: 1, ...over,
});
const ruleLine = (description: string, amount = -5000, account_id = 100) => ({ description, amount, account_id });

describe('bank rules', () => {
  it.each([
    [{ match_text: '  Verizon   Wireless ', match_type: 'contains' as const }, 'VERIZON WIRELESS PAYMENT', true],
    [{ match_text: '  Verizon   Wireless ', match_type: 'starts' as const }, 'VERIZON WIRELESS PAYMENT', true],
    [{ match_text: '  Verizon   Wireless ', match_type: 'equals' as const }, 'VERIZON WIRELESS PAYMENT', false],
    [{ match_text: '   ' }, 'ANYTHING', false],
    [{ direction: 'out' as const }, 'x', true],
    [{ direction: 'in' as const }, 'x', false],
    [{ amount_min: 5000 }, 'x', true],
    [{ amount_max: 2000 }, 'x', false],
    [{ account_id: 101 }, 'x', false],
    [{ is_active: 0 }, 'x', false],
  ])('%j against "%s" → %s', (over, description, matches) => expect(ruleMatches(rule(over), ruleLine(description))).toBe(matches));

  it('takes absolute amounts and needs a sign for a direction', () => {
    expect(ruleMatches(rule({ amount_min: 5000 }), ruleLine('x', 5000))).toBe(true);
    expect(ruleMatches(rule({ amount_max: 2000 }), ruleLine('x', -2001))).toBe(false);
    expect(ruleMatches(rule({ direction: 'out' }), ruleLine('x', 0))).toBe(false);
  });

  it('runs rules by position, then id', () => {
    const rules = [rule({ id: 5, position: 2 }), rule({ id: 9, position: 1 }), rule({ id: 3, position: 1 })];
    expect(firstMatchingRule(rules, ruleLine('x'))?.id).toBe(3);
  });

  it('sums a rule up and starts one from a line', () => {
    expect(ruleSummary(rule({ direction: 'out', match_text: ' VERIZON ', amount_min: 1000, amount_max: 5000 }))).toBe(
      'Money out · description contains “VERIZON” · 10.00–50.00',
    );
    expect(ruleSummary(rule({ match_type: 'equals', amount_max: 2000 }))).toBe('Description is exactly “x” · up to 20.00');
    expect(ruleFromLine({ description: 'SQ *CORNER CAFE', amount: -5 })).toEqual({ name: 'Sq', direction: 'out', match_type: 'contains', match_text: 'SQ' });
    expect(ruleFromLine({ description: 'CITY WATER DEPT 555-0100', amount: 5 })).toEqual({
      name: 'City Water Dept', direction: 'in', match_type: 'contains', match_text: 'CITY WATER DEPT',
    });
  });

  it('moves a rule and renumbers the list', () => {
    const rules = [rule({ id: 1, position: 0 }), rule({ id: 2, position: 0 }), rule({ id: 3, position: 0 })];
    expect(positionsAfterMove(rules, 1, -1)).toBeNull();
    expect([...(positionsAfterMove(rules, 2, 1) ?? [])]).toEqual([[1, 1], [3, 2], [2, 3]]);
  });

  it('checks the dialog and counts the lines a rule would match', () => {
    const form = { minText: '', maxText: '', min: null, max: null, categoryId: 7, payeeName: '', autoAdd: false };
    expect(ruleFormProblem({ ...form, minText: 'abc' })).toBe('Enter amounts like 50 or 125.00.');
    expect(ruleFormProblem({ ...form, categoryId: null })).toBe('Choose a category or payee for the rule to set.');
    expect(ruleFormProblem({ ...form, categoryId: null, payeeName: 'Ann', autoAdd: true })).toBe('Auto-add needs a category.');
    expect(ruleFormProblem(form)).toBeNull();
    expect(liveCountText(rule({ match_text: 'cafe', is_active: 0 }), [ruleLine('CAFE 1'), ruleLine('SHOP')])).toBe('Matches 1 of 2 lines waiting for review.');
  });
});

const accounts: BankingAccount[] = [
  { id: 100, name: 'Checking', type: 'asset', subtype: 'bank', is_active: 1, account_last4: '1111' },
  { id: 101, name: 'Savings', type: 'asset', subtype: 'bank', is_active: 1, account_last4: '4821' },
  { id: 102, name: 'Reserve (4821)', type: 'asset', subtype: 'bank', is_active: 0 },
  { id: 3, name: 'Accounts Receivable', type: 'asset', subtype: 'receivable', is_active: 1 },
  { id: 5, name: 'Accounts Payable', type: 'liability', subtype: 'payable', is_active: 1 },
  { id: 17, name: '6100 · Office Supplies', type: 'expense', subtype: null, is_active: 1 },
  { id: 18, name: 'Meals', type: 'expense', subtype: null, is_active: 1 },
  { id: 19, name: 'Payroll Liabilities', type: 'liability', subtype: null, is_active: 1 },
];
const payees = [
  { id: 1, name: 'Acme Supply Co' },
  { id: 2, name: 'Meridian Marketplace' },
  { id: 3, name: 'Bo Ltd' },
  { id: 4, name: 'Paper Depot', default_account_id: null },
  { id: 5, name: 'Acme Foods' },
  { id: 6, name: 'Acme Tools' },
];
const invoices: OpenDocument[] = [
  { id: 71, payee_id: 1, payee: 'Acme Supply Co', number: '1001', date: '2025-05-01', open: 100000, control_id: 3 },
  { id: 72, payee_id: 1, payee: 'Acme Supply Co', number: '1002', date: '2025-05-02', open: 25000, control_id: 3 },
];
const data = (over: Partial<SuggestionData> = {}): SuggestionData => ({
  accounts, payees, rules: [], past: [], lastCategories: { out: new Map(), in: new Map() }, invoices, bills: [], payroll: null,
  balances: new Map(), ...over,
});
const waiting = (description: string, amount = -1000, over: Partial<SuggestLine> = {}): SuggestLine => ({
  id: 1, account_id: 100, date: '2025-06-01', amount, description, memo: null, external_id: 'csv:1', payee_hint: null, category_hint: null, ...over,
});

describe('payees found in a text', () => {
  it.each([
    ['ACME SUPPLY 0456 DENVER', 'Acme Supply Co'],
    ['MERIDIAN MARKETPL', 'Meridian Marketplace'],
    ['MERIDIAN MKTPL', null],
    ['BO LTD', null],
    ['ACME', null],
  ])('%s → %s', (text, name) => {
    const index = new PayeeIndex(payees);
    expect(index.byId(index.fromText(text))?.name ?? null).toBe(name);
  });

  it('proposes nobody when two payees score the same', () => {
    expect(new PayeeIndex([{ id: 1, name: 'Blue Cafe' }, { id: 2, name: 'Blue Cafe Bar' }]).fromText('BLUE CAFE DENVER')).toBe(1);
    expect(new PayeeIndex([{ id: 1, name: 'Blue Cafe' }, { id: 2, name: 'Blue Cafe Bar' }]).fromText('BLUE CAFE')).toBeNull();
    expect(new PayeeIndex([{ id: 1, name: 'Blue Cafe East' }, { id: 2, name: 'Blue Cafe West' }]).fromText('BLUE CAFE')).toBeNull();
  });

  it('reads the short form of account names', () => {
    expect(accountNameKey('6000 · Office:Supplies (old)')).toBe('supplies');
    expect(accountNameKey('Expenses:12-Meals')).toBe('meals');
    expect(cardLabel('4821')).toBe('card ••4821');
    expect(cardLabel('Ann Lee')).toBe('Ann Lee');
  });
});

describe('suggestFor', () => {
  it('lets a rule win over past lines', () => {
    const suggester = new Suggester(
      data({
        rules: [rule({ name: 'Cafe', match_text: 'cafe', category_id: 18, payee_id: 4 })],
        past: [{ description: 'CORNER CAFE', payee_id: 1, category_id: 17, account_id: 100, card: null }],
      }),
    );
    const line = waiting('CORNER CAFE');
    const suggestion = suggester.suggestFor(line);
    expect(suggestion).toMatchObject({ payeeName: 'Paper Depot', categoryId: 18 });
    expect(suggester.notesFor(line, suggestion)).toEqual([{ text: 'Rule: Cafe', tone: 'rule-note' }]);
  });

  it.each([
    ['ONLINE TRANSFER TO CHK ...4821', accounts, 101],
    ['ONLINE TRANSFER TO CHK ...4821', [...accounts, { id: 103, name: 'Other', type: 'asset', subtype: 'credit_card', is_active: 1, account_last4: '4821' }], null],
    ['PAYMENT TO CHK 4821', accounts, null],
  ])('%s proposes a transfer to %s', (description, list, found) => {
    const suggester = new Suggester(data({ accounts: list as BankingAccount[] }));
    const suggestion = suggester.suggestFor(waiting(description));
    expect(suggestion.byDigits ? suggestion.categoryId : null).toBe(found);
    if (found) expect(suggester.notesFor(waiting(description), suggestion)[0].text).toBe("Transfer: the description names this account's last digits");
  });

  it('finds the invoices a deposit of a known payee pays', () => {
    const suggester = new Suggester(data());
    const line = waiting('ACME SUPPLY DEPOSIT', 125000);
    const suggestion = suggester.suggestFor(line);
    expect(suggestion).toEqual({ payeeName: 'Acme Supply Co', categoryId: 3 });
    expect(suggester.notesFor(line, suggestion)).toEqual([{ text: 'Pays 2 invoices: 1001, 1002', tone: 'match-note' }]);
  });

  it('takes the category the file names, else the payee history', () => {
    const lastCategories = { out: new Map([[4, 17]]), in: new Map<number, number>() };
    const suggester = new Suggester(data({ lastCategories }));
    expect(suggester.suggestFor(waiting('X', -1000, { category_hint: 'Meals' }))).toEqual({ payeeName: '', categoryId: 18 });
    const line = waiting('PAPER DEPOT 0042');
    const fromHistory = suggester.suggestFor(line);
    expect(fromHistory).toEqual({ payeeName: 'Paper Depot', categoryId: 17, lastFor: 'Paper Depot' });
    expect(suggester.notesFor(line, fromHistory)).toEqual([
      { text: 'Last used for this payee', tone: 'rule-note', title: 'The category last used for Paper Depot' },
    ]);
    const unknown = waiting('SOMEWHERE', -1000, { category_hint: 'Travel' });
    expect(suggester.notesFor(unknown, suggester.suggestFor(unknown))).toEqual([{ text: 'From file: Travel', tone: 'muted' }]);
  });

  it('explains a receivable category that pays nothing', () => {
    const suggester = new Suggester(data({ invoices: [], balances: new Map([[3, 5000]]) }));
    const line = waiting('ACME SUPPLY', 9000);
    expect(suggester.notesFor(line, { payeeName: 'Acme Supply Co', categoryId: 3 })).toEqual([
      { text: "Doesn't match Acme Supply Co's open invoices: lowers A/R without paying one", tone: 'rule-note' },
    ]);
    const empty = new Suggester(data({ invoices: [] }));
    expect(empty.notesFor(waiting('X', -9000), { payeeName: '', categoryId: 5 })[0].text).toBe(
      'No bill here to pay. Enter the bill first so this matches it, or choose what it was for.',
    );
  });

  it('gives a chosen category to the other uncategorised lines of that payee', () => {
    const others = [
      { id: 2, suggestion: { payeeName: 'PAPER DEPOT', categoryId: null } as Suggestion },
      { id: 3, suggestion: { payeeName: 'Paper Depot', categoryId: 18 } as Suggestion },
      { id: 4, suggestion: { payeeName: 'Other', categoryId: null } as Suggestion },
    ];
    const edits = withCategoryChosen(new Map(), 1, { payeeName: 'Paper Depot', categoryId: null, lastFor: 'x' }, 17, others);
    expect([...edits]).toEqual([
      [1, { payeeName: 'Paper Depot', categoryId: 17 }],
      [2, { payeeName: 'PAPER DEPOT', categoryId: 17, sameAs: 'Paper Depot' }],
    ]);
  });
});

describe('accounts named in a file', () => {
  const account = (id: number, name: string, extra: Partial<BankingAccount> = {}): BankingAccount => ({
    id, name, type: 'expense', subtype: null, is_active: 1, ...extra,
  });
  const index = new AccountIndex([
    account(1, 'Utilities: Gas'),
    account(2, 'Vehicle Expenses: Gas'),
    account(3, 'Office Supplies'),
    account(4, 'Expenses: Utilities: Water'),
    account(5, 'Checking', { type: 'asset', subtype: 'bank', account_last4: '4821' }),
    account(6, 'Accounts Receivable', { type: 'asset', subtype: 'receivable' }),
  ]);
  it.each([
    // Full names, whatever blanks stand around the colons.
    ['Utilities:Gas', 1],
    ['utilities : gas', 1],
    ['Vehicle Expenses:Gas', 2],
    // A short name only when it names one account.
    ['Gas', null],
    ['Expenses:Office Supplies', 3],
    ['6100 · Office Supplies', 3],
    // Among accounts sharing a short name, the one sharing most parent names.
    ['Expenses:Utilities:Gas', 1],
    ['Vehicle:Gas', null],
    ['Water', 4],
    ['Utilities:Water', 4],
    ['Main Checking (4821)', 5],
    ['A/R', 6],
    ['', null],
  ])('%s → %s', (hint, id) => expect(index.fromHint(hint, null)).toBe(id));

  it('an excluded account leaves the other one of its short name', () => {
    expect(index.fromHint('Gas', 2)).toBe(1);
  });
});
