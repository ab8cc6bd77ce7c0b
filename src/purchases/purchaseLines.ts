// The lines of the purchase-side money forms (expenses, deposits, card
// credits, bills, vendor credits) as typed text, and how they become the
// splits of the transaction sent to the back end, and back.
import { formatMoney, parseMoney } from '../format';
import { ensureOtherLine, formatUnitCost, parseQuantity, parseUnitCost, type FormLine } from '../ui';

export interface PurchaseLine extends FormLine {
  splitId?: number | null;
  poLineId?: number | null;
  poQuantity?: number | null;
  // The category text of a bills file the line came from.
  fileCategory?: string;
}

export type PurchaseKind = 'expense' | 'deposit' | 'card_credit';

export interface PurchaseSplit {
  id?: number;
  accountId: number;
  amount: number;
  memo?: string;
  productId?: number;
  quantity?: number;
  projectId?: number;
  track1Id?: number;
  track2Id?: number;
  billableCustomerId?: number;
  billedInvoiceId?: number;
  poLineId?: number | null;
  poQuantity?: number | null;
}

export interface PurchaseSplits {
  splits: PurchaseSplit[];
  preview: PurchaseSplit[];
  total: number;
  lineErrors: (string | null)[];
  errors: string[];
  canSave: boolean;
}

export function newCategoryLine(key: string): PurchaseLine {
  return { key, accountId: null, description: '', amount: '' };
}

const blank = (text: string | undefined) => (text ?? '').trim() === '';

export function isBlankLine(line: PurchaseLine): boolean {
  if (line.item) {
    const quantity = (line.quantity ?? '').trim();
    return !line.productId && blank(line.description) && blank(line.unitCost) && (quantity === '' || quantity === '1');
  }
  return !line.accountId && blank(line.description) && blank(line.amount);
}

// Once any line has an amount, a category line without amount or description
// is a leftover row, not a mistake.
function ignoredLines(lines: readonly PurchaseLine[]): boolean[] {
  const anyAmount = lines.some((l) => !blank(l.amount));
  return lines.map((l) => isBlankLine(l) || (anyAmount && !l.item && blank(l.amount) && blank(l.description)));
}

function lineError(line: PurchaseLine): string | null {
  if (line.item && !line.productId) return 'Choose an item.';
  const quantity = line.item ? parseQuantity(line.quantity ?? '') : 1;
  if (quantity === null || quantity === 0) return 'Enter a quantity.';
  if (line.item && parseUnitCost(line.unitCost ?? '') === null && blank(line.amount)) return 'Enter a cost.';
  const amount = parseMoney(line.amount ?? '');
  if (amount === null) return 'Enter a valid amount.';
  if (amount === 0) return 'Enter an amount.';
  if (!line.accountId) {
    return line.item ? 'Add an Inventory account to the Chart of Accounts (an asset, kind Inventory).' : 'Choose a category.';
  }
  return null;
}

const MAIN_ACCOUNT_TEXT: Record<PurchaseKind, string> = {
  expense: 'Choose the account you paid from.',
  card_credit: 'Choose the credit card.',
  deposit: 'Choose the account to deposit to.',
};

function lineSplit(line: PurchaseLine, amount: number, sign: number): PurchaseSplit {
  const split: PurchaseSplit = { accountId: line.accountId as number, amount: amount * sign };
  const memo = (line.description ?? '').trim();
  if (memo) split.memo = memo;
  for (const tag of ['projectId', 'track1Id', 'track2Id', 'billableCustomerId', 'billedInvoiceId'] as const) {
    if (line[tag] != null) split[tag] = line[tag] as number;
  }
  if (line.item && line.productId) {
    split.productId = line.productId;
    split.quantity = Math.abs(parseQuantity(line.quantity ?? '') ?? 1);
  }
  if (line.splitId != null) split.id = line.splitId;
  if (line.poLineId != null) {
    split.poLineId = line.poLineId;
    split.poQuantity = line.poQuantity ?? null;
  }
  return split;
}

export function buildPurchaseSplits(
  kind: PurchaseKind,
  mainAccountId: number | null,
  lines: readonly PurchaseLine[],
  mainSplitId: number | null = null,
): PurchaseSplits {
  const sign = kind === 'expense' ? 1 : -1;
  const ignored = ignoredLines(lines);
  const lineErrors = lines.map((line, i) => (ignored[i] ? null : lineError(line)));
  let total = 0;
  let lineSum = 0;
  const lineSplits: PurchaseSplit[] = [];
  lines.forEach((line, i) => {
    if (ignored[i]) return;
    const amount = parseMoney(line.amount ?? '');
    if (amount !== null) total += amount;
    if (lineErrors[i] === null && amount !== null && line.accountId) {
      lineSum += amount;
      lineSplits.push(lineSplit(line, amount, sign));
    }
  });
  const errors: string[] = [];
  if (!mainAccountId) errors.push(MAIN_ACCOUNT_TEXT[kind]);
  if (lineSplits.length === 0) errors.push('Add at least one line.');
  else if (total <= 0) errors.push('The total must be greater than zero.');
  if (lineErrors.some((e) => e !== null)) errors.push('Fix the highlighted lines.');
  const preview: PurchaseSplit[] = [];
  if (mainAccountId && lineSum !== 0) {
    const main: PurchaseSplit = { accountId: mainAccountId, amount: kind === 'expense' ? -lineSum : lineSum };
    if (mainSplitId != null) main.id = mainSplitId;
    preview.push(main);
  }
  preview.push(...lineSplits);
  const canSave = errors.length === 0;
  return { splits: canSave ? preview : [], preview, total, lineErrors, errors, canSave };
}

export const NO_PAYABLE_TEXT = 'Add an Accounts Payable account to the Chart of Accounts first.';

export function billSplits(payableAccountId: number | null, lines: readonly PurchaseLine[], mainSplitId: number | null = null): PurchaseSplits {
  const built = buildPurchaseSplits('expense', payableAccountId, lines, mainSplitId);
  if (payableAccountId) return built;
  return { ...built, errors: built.errors.map((e) => (e === MAIN_ACCOUNT_TEXT.expense ? NO_PAYABLE_TEXT : e)) };
}

// A vendor credit is a bill turned around.
export function negateSplits<T extends { amount: number }>(splits: readonly T[]): T[] {
  return splits.map((s) => ({ ...s, amount: -s.amount }));
}

// The shape other areas call: the splits of an expense-like form, given the
// paying account and the split id the main line had.
export function expenseLines(
  kind: PurchaseKind,
  payingAccountId: number | null,
  lines: readonly PurchaseLine[],
  existingSplitId: number | null = null,
): Pick<PurchaseSplits, 'canSave' | 'errors' | 'splits' | 'total'> {
  const { canSave, errors, splits, total } = buildPurchaseSplits(kind, payingAccountId, lines, existingSplitId);
  return { canSave, errors, splits, total };
}

export interface SavedSplit {
  id: number;
  accountId: number;
  amount: number;
  memo?: string | null;
  productId?: number | null;
  quantity?: number | null;
  projectId?: number | null;
  track1Id?: number | null;
  track2Id?: number | null;
  billableCustomerId?: number | null;
  billedInvoiceId?: number | null;
  poLineId?: number | null;
  poQuantity?: number | null;
}

export interface LinesFromSplits {
  mainAccountId: number | null;
  mainSplitId: number | null;
  lines: PurchaseLine[];
}

// Four decimals at most; whole numbers as they are.
export function quantityText(q: number): string {
  return Number.isInteger(q) ? String(q) : String(Math.round(q * 10000) / 10000);
}

export function purchaseLinesFromSplits(
  kind: PurchaseKind,
  splits: readonly SavedSplit[],
  isMain: (accountId: number) => boolean,
  newKey: () => string = counterKeys(),
): LinesFromSplits {
  if (splits.length < 2) return { mainAccountId: null, mainSplitId: null, lines: [] };
  const sign = kind === 'expense' ? 1 : -1;
  const main = isMain(splits[0].accountId) ? splits[0] : (splits.find((s) => isMain(s.accountId)) ?? splits[0]);
  const lines = splits
    .filter((s) => s !== main)
    .map((split) => {
      const amount = split.amount * sign;
      const line: PurchaseLine = {
        key: newKey(),
        accountId: split.accountId,
        description: split.memo ?? '',
        amount: formatMoney(amount, false),
        splitId: split.id,
      };
      for (const tag of ['projectId', 'track1Id', 'track2Id', 'billableCustomerId', 'billedInvoiceId'] as const) {
        if (split[tag] != null) line[tag] = split[tag];
      }
      if (split.poLineId != null) {
        line.poLineId = split.poLineId;
        line.poQuantity = split.poQuantity ?? null;
      }
      if (split.productId != null) {
        const size = split.quantity != null && split.quantity > 0 ? split.quantity : 1;
        const quantity = amount < 0 ? -size : size;
        Object.assign(line, { item: true, productId: split.productId, quantity: quantityText(quantity), unitCost: formatUnitCost(amount / quantity) });
      }
      return line;
    });
  return { mainAccountId: main.accountId, mainSplitId: main.id, lines };
}

export function billLinesFromSplits(splits: readonly SavedSplit[], isPayable: (accountId: number) => boolean, newKey?: () => string): LinesFromSplits {
  return purchaseLinesFromSplits('expense', splits, isPayable, newKey);
}

function counterKeys(): () => string {
  let n = 0;
  return () => `l${++n}`;
}

// The category section is never empty: a blank category line goes first when
// the lines hold none.
export function withCategoryLine(lines: readonly PurchaseLine[], newKey: () => string): PurchaseLine[] {
  return lines.length === 0 ? [newCategoryLine(newKey())] : ensureOtherLine(lines, () => newCategoryLine(newKey()));
}

export function sectionedLines(inventorySetting: string | null, lines: readonly PurchaseLine[]): boolean {
  return inventorySetting === '1' || lines.some((l) => l.item);
}
