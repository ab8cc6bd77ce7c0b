import { describe, expect, it } from 'vitest';
import { billLinesFromSplits, billSplits, buildPurchaseSplits, expenseLines, newCategoryLine, purchaseLinesFromSplits, withCategoryLine, type PurchaseLine } from './purchaseLines';

const CHECKING = 1;
const OFFICE = 17;
const RENT = 18;
const PAYABLE = 5;
const INVENTORY = 30;
let n = 0;
const line = (fields: Partial<PurchaseLine>): PurchaseLine => ({ ...newCategoryLine(`k${++n}`), ...fields });

describe('buildPurchaseSplits', () => {
  it('ignores a leftover line with a category but no amount', () => {
    const built = buildPurchaseSplits('expense', CHECKING, [line({ accountId: OFFICE, amount: '50.00' }), line({ accountId: RENT })]);
    expect(built.errors).toEqual([]);
    expect(built.splits).toEqual([{ accountId: CHECKING, amount: -5000 }, { accountId: OFFICE, amount: 5000 }]);
  });

  it.each([
    ['expense', [-5000, 3000, 2000]],
    ['deposit', [5000, -3000, -2000]],
    ['card_credit', [5000, -3000, -2000]],
  ] as const)('signs the lines of a %s', (kind, amounts) => {
    const built = buildPurchaseSplits(kind, CHECKING, [line({ accountId: OFFICE, amount: '30.00', description: ' Paper ' }), line({ accountId: RENT, amount: '20' })]);
    expect(built.splits.map((s) => s.amount)).toEqual(amounts);
    expect(built.splits[1].memo).toBe('Paper');
  });

  it.each<[string, PurchaseLine[], number | null, (string | null)[], string[]]>([
    ['a zero amount', [line({ accountId: OFFICE, amount: '0' })], CHECKING, ['Enter an amount.'], ['Add at least one line.', 'Fix the highlighted lines.']],
    ['a refund alone', [line({ accountId: OFFICE, amount: '-20' })], CHECKING, [null], ['The total must be greater than zero.']],
    ['no category', [line({ amount: '5' })], CHECKING, ['Choose a category.'], ['Add at least one line.', 'Fix the highlighted lines.']],
    ['an unreadable amount', [line({ accountId: OFFICE, amount: 'ten' })], CHECKING, ['Enter a valid amount.'], ['Add at least one line.', 'Fix the highlighted lines.']],
    ['no paying account', [line({ accountId: OFFICE, amount: '5' })], null, [null], ['Choose the account you paid from.']],
    ['an item line without item', [line({ item: true, quantity: '2', amount: '5' })], CHECKING, ['Choose an item.'], ['Add at least one line.', 'Fix the highlighted lines.']],
    ['an item with quantity 0', [line({ item: true, productId: 3, accountId: INVENTORY, quantity: '0', unitCost: '1' })], CHECKING, ['Enter a quantity.'], ['Add at least one line.', 'Fix the highlighted lines.']],
    ['an item with neither cost nor amount', [line({ item: true, productId: 3, accountId: INVENTORY, quantity: '2', unitCost: 'x' })], CHECKING, ['Enter a cost.'], ['Add at least one line.', 'Fix the highlighted lines.']],
    ['an item without inventory account', [line({ item: true, productId: 3, quantity: '2', unitCost: '1', amount: '2.00' })], CHECKING, ['Add an Inventory account to the Chart of Accounts (an asset, kind Inventory).'], ['Add at least one line.', 'Fix the highlighted lines.']],
  ])('refuses %s', (_, lines, main, lineErrors, errors) => {
    const built = buildPurchaseSplits('expense', main, lines);
    expect([built.lineErrors, built.errors, built.canSave, built.splits]).toEqual([lineErrors, errors, false, []]);
  });

  it('names the main account by kind', () => {
    const lines = [line({ accountId: OFFICE, amount: '5' })];
    expect(buildPurchaseSplits('card_credit', null, lines).errors).toEqual(['Choose the credit card.']);
    expect(buildPurchaseSplits('deposit', null, lines).errors).toEqual(['Choose the account to deposit to.']);
    expect(expenseLines('expense', null, lines)).toMatchObject({ canSave: false, errors: ['Choose the account you paid from.'], total: 500 });
  });

  it('carries an item line with its product and quantity', () => {
    const built = buildPurchaseSplits('expense', CHECKING, [line({ item: true, productId: 3, accountId: INVENTORY, quantity: '3', unitCost: '2.3333', amount: '7.00', splitId: 44, poLineId: 8, poQuantity: 3 })], 40);
    expect(built.splits).toEqual([
      { id: 40, accountId: CHECKING, amount: -700 },
      { id: 44, accountId: INVENTORY, amount: 700, productId: 3, quantity: 3, poLineId: 8, poQuantity: 3 },
    ]);
  });

  it('asks a bill for an Accounts Payable account', () => {
    expect(billSplits(null, [line({ accountId: OFFICE, amount: '5' })]).errors).toEqual(['Add an Accounts Payable account to the Chart of Accounts first.']);
    expect(billSplits(PAYABLE, [line({ accountId: OFFICE, amount: '5' })]).splits[0]).toEqual({ accountId: PAYABLE, amount: -500 });
  });
});

describe('reading saved splits back into lines', () => {
  const isBank = (id: number) => id === CHECKING;
  it('writes a refund line with its minus sign and keeps the main split id', () => {
    const read = purchaseLinesFromSplits('expense', [
      { id: 1, accountId: CHECKING, amount: -2500 },
      { id: 2, accountId: OFFICE, amount: 3750, memo: 'Paper', projectId: 9 },
      { id: 3, accountId: RENT, amount: -1250 },
    ], isBank);
    expect([read.mainAccountId, read.mainSplitId]).toEqual([CHECKING, 1]);
    expect(read.lines.map((l) => [l.accountId, l.amount, l.description, l.splitId, l.projectId])).toEqual([
      [OFFICE, '37.50', 'Paper', 2, 9],
      [RENT, '-12.50', '', 3, undefined],
    ]);
  });

  it('finds the main account when it is not first, and turns a deposit around', () => {
    const read = purchaseLinesFromSplits('deposit', [{ id: 1, accountId: OFFICE, amount: -5000 }, { id: 2, accountId: CHECKING, amount: 5000 }], isBank);
    expect([read.mainSplitId, read.lines[0].amount]).toEqual([2, '50.00']);
  });

  it('reads a product split as an item line with its unit cost', () => {
    const read = billLinesFromSplits([{ id: 1, accountId: PAYABLE, amount: -700 }, { id: 2, accountId: INVENTORY, amount: 700, productId: 3, quantity: 3 }], (id) => id === PAYABLE);
    expect(read.lines[0]).toMatchObject({ item: true, productId: 3, quantity: '3', unitCost: '2.3333', amount: '7.00' });
    const refund = purchaseLinesFromSplits('expense', [{ id: 1, accountId: CHECKING, amount: 700 }, { id: 2, accountId: INVENTORY, amount: -700, productId: 3, quantity: 2 }], isBank);
    expect(refund.lines[0]).toMatchObject({ quantity: '-2', unitCost: '3.50' });
  });

  it('starts blank with fewer than two splits, and keeps a category line first', () => {
    expect(purchaseLinesFromSplits('expense', [{ id: 1, accountId: CHECKING, amount: 0 }], isBank).lines).toEqual([]);
    const key = () => 'new';
    expect(withCategoryLine([], key).map((l) => l.key)).toEqual(['new']);
    expect(withCategoryLine([line({ key: 'i', item: true })], key).map((l) => l.key)).toEqual(['new', 'i']);
  });
});
