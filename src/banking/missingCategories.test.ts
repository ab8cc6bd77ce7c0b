import { describe, expect, it } from 'vitest';
import type { LoadedBankLine } from './lineStore';
import {
  addMissingCategoriesLabel,
  editsWithCategory,
  linesWithMissingCategories,
  missingCategoriesBanner,
  missingCategoriesIntro,
  missingCategoryCount,
} from './missingCategories';
import type { ReviewLine } from './review';
import type { BankingAccount, Candidate } from './types';

const ACCOUNTS: BankingAccount[] = [
  { id: 1, name: 'Checking', type: 'asset', subtype: 'bank', is_active: 1, account_last4: '4321' },
  { id: 17, name: 'Office Supplies', type: 'expense', subtype: null, is_active: 1 },
  { id: 3, name: 'Accounts Receivable', type: 'asset', subtype: 'receivable', is_active: 1 },
];

let nextId = 1;
const item = (hint: string | null, amount: number, kind: 'open' | 'candidate' | 'duplicate' = 'open'): ReviewLine => {
  const line = { id: nextId++, account_id: 1, amount, description: 'LINE', category_hint: hint } as LoadedBankLine;
  return {
    line,
    candidate: kind === 'candidate' ? ({ transactionId: 9 } as Candidate) : null,
    duplicate: kind === 'duplicate' ? line : null,
    suggestion: kind === 'open' ? { payeeName: '', categoryId: null } : null,
    notes: [],
  };
};

describe('the categories a bank file names that the books lack', () => {
  it.each([
    ['no hints', [item(null, -100), item('  ', -100)], []],
    ['split hints are ignored', [item('Split', -100), item('-SPLIT-', -100), item('- split -', 50)], []],
    [
      'hints naming an account (by name, short name, last digits or receivable) are left out',
      [item('office supplies', -100), item('Expenses:Office Supplies', -100), item('Transfer (4321)', -100), item('Accounts Receivable', 100)],
      [],
    ],
    ['lines with a match or a duplicate are left out', [item('Postage', -100, 'candidate'), item('Consulting', 500, 'duplicate')], []],
    [
      'every line of a missing hint is kept, in list order',
      [item('Postage', -100), item('Office Supplies', -5), item('Consulting', 500), item('postage', -7)],
      [
        { category_hint: 'Postage', amount: -100 },
        { category_hint: 'Consulting', amount: 500 },
        { category_hint: 'postage', amount: -7 },
      ],
    ],
  ])('%s', (_name, items, expected) => {
    expect(linesWithMissingCategories(items, ACCOUNTS)).toEqual(expected);
  });

  it('counts each hint once whatever its case, and words the banner, button and intro for one and for many', () => {
    const one = linesWithMissingCategories([item('Postage', -100), item('POSTAGE ', -3)], ACCOUNTS);
    const two = linesWithMissingCategories([item('Postage', -100), item('Consulting', 500)], ACCOUNTS);
    expect([missingCategoryCount(one), missingCategoryCount(two)]).toEqual([1, 2]);
    expect([missingCategoriesBanner(1), addMissingCategoriesLabel(1)]).toEqual(["1 category from your file isn't in your Chart of Accounts yet.", 'Add it…']);
    expect([missingCategoriesBanner(2), addMissingCategoriesLabel(2)]).toEqual(["2 categories from your file aren't in your Chart of Accounts yet.", 'Add them…']);
    expect(missingCategoriesIntro(1)).toMatch(/^This category is in your bank file but not in your Chart of Accounts\. Check each one's kind/);
    expect(missingCategoriesIntro(2)).toBe(
      "These 2 categories are in your bank file but not in your Chart of Accounts. Check each one's kind (spending ones start as expenses, money received as income), then add them, and lines that use them get their category right away. Or leave them out and choose categories line by line.",
    );
  });

  it('keeps only the per-line edits that chose a category once categories were added', () => {
    const edits = new Map([
      [1, { payeeName: 'Post office', categoryId: null }],
      [2, { payeeName: '', categoryId: 17 }],
    ]);
    expect([...editsWithCategory(edits).keys()]).toEqual([2]);
  });
});
