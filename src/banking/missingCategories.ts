// The categories a bank file names that the chart of accounts lacks: the
// For review lines whose hint names no account, and the banner and dialog
// texts that offer to add them.
import type { ReviewLine } from './review';
import { AccountIndex } from './suggestions';
import type { BankingAccount } from './types';

// What the account list planner needs of a line to plan its category.
export interface CategoryHintLine {
  category_hint: string;
  amount: number;
}

// Other applications write a split transaction's category as one of these.
const SPLIT_HINT = /^-?\s*split\s*-?$/i;

// The waiting lines the user still has to categorise (neither a match nor a
// duplicate) whose category hint names no account. Each distinct hint is
// looked up once.
export function linesWithMissingCategories(items: readonly ReviewLine[], accounts: readonly BankingAccount[]): CategoryHintLine[] {
  const index = new AccountIndex(accounts);
  const missing = new Map<string, boolean>();
  const lines: CategoryHintLine[] = [];
  for (const { line, candidate, duplicate } of items) {
    const hint = (line.category_hint ?? '').trim();
    if (candidate || duplicate || hint === '' || SPLIT_HINT.test(hint)) continue;
    const key = hint.toLowerCase();
    let isMissing = missing.get(key);
    if (isMissing === undefined) {
      isMissing = index.fromHint(hint, null) === null;
      missing.set(key, isMissing);
    }
    if (isMissing) lines.push({ category_hint: hint, amount: line.amount });
  }
  return lines;
}

// How many new accounts those lines plan: one per hint, whatever its case.
export const missingCategoryCount = (lines: readonly CategoryHintLine[]) => new Set(lines.map((l) => l.category_hint.toLowerCase())).size;

export const missingCategoriesBanner = (count: number) =>
  count === 1
    ? "1 category from your file isn't in your Chart of Accounts yet."
    : `${count} categories from your file aren't in your Chart of Accounts yet.`;

export const addMissingCategoriesLabel = (count: number) => (count === 1 ? 'Add it…' : 'Add them…');

export const missingCategoriesIntro = (count: number) =>
  `${count === 1 ? 'This category is' : `These ${count} categories are`} in your bank file but not in your Chart of Accounts. ` +
  "Check each one's kind (spending ones start as expenses, money received as income), then add them, " +
  'and lines that use them get their category right away. Or leave them out and choose categories line by line.';

// After new categories were added, a line's own edit without a category
// would keep hiding the category its hint now names.
export function editsWithCategory<T extends { categoryId: number | null }>(edits: ReadonlyMap<number, T>): Map<number, T> {
  return new Map([...edits].filter(([, edit]) => edit.categoryId !== null));
}
