// The kind a trial balance's unmatched line is guessed to be, for the new
// account it becomes. The preview shows every guess with a select to change
// it; the guess should still be right for the common names. In order: what
// the name says outright (a card, a loan, receivables, equity, sales tax,
// other income); the section of the report the line sits in ("Income",
// "Cost of Sales", "Expenses"…), when the report has sections; the words of
// an income or expense name; the kind of the account before it (a trial
// balance lists accounts grouped by type), except after equity, where the
// income and expense accounts begin; else a credit is income and a debit an
// expense.
import { ACCOUNT_KINDS } from '../ledger';
import { kindFromCategoryName } from './accountList';

const typeOf = (kindId: string) => ACCOUNT_KINDS.find((k) => k.id === kindId)?.type ?? null;

// A report's section headings, lower-cased, without a trailing colon.
const SECTIONS: readonly [RegExp, string][] = [
  [/^(other income|other revenues?|non-operating income)$/, 'other_income'],
  [/^(other expenses?|non-operating expenses?)$/, 'other_expense'],
  [/^(cost of (goods sold|sales|revenue)|cogs|direct costs?)$/, 'cogs'],
  [/^((operating |trading |ordinary )?(income|revenues?)|sales)$/, 'income'],
  [/^((operating )?expenses?|overheads?)$/, 'expense'],
  [/^(bank( accounts)?|cash and (cash )?equivalents)$/, 'checking'],
  [/^(fixed assets|non-current assets|property,? plant,? and equipment)$/, 'fixed_asset'],
  [/^((current |other current )?assets)$/, 'other_asset'],
  [/^credit cards?$/, 'credit_card'],
  [/^(long[ -]term|non-current) liabilities$/, 'loan'],
  [/^((current |other current )?liabilities)$/, 'other_liability'],
  [/^((owner'?s'? |owners'? |shareholders'? |stockholders'? )?(equity|capital))$/, 'equity'],
];

// The section a heading row opens, or null when the row isn't a heading.
export function trialBalanceSection(name: string): string | null {
  const text = name.trim().toLowerCase().replace(/:$/, '').trim();
  return SECTIONS.find(([rule]) => rule.test(text))?.[1] ?? null;
}

// Names that say what they are whatever their place in the report.
const OUTRIGHT: readonly [RegExp, string][] = [
  [/accumulated (depreciation|amortization)/, 'fixed_asset'],
  [/\bprepaid\b|\bsecurity deposits?\b|\bundeposited\b/, 'other_asset'],
  [/\bsales tax\b|\b(gst|hst|vat)\b|\baccrued\b|\bunearned\b|\bdeferred revenue\b|\bcustomer deposits\b/, 'other_liability'],
  [/\binterest (income|earned|received)\b|\bother income\b|\bgain on\b|\bdividend income\b/, 'other_income'],
  [/\bother expenses?\b|\bloss on\b/, 'other_expense'],
  [/\bfreight[ -]in\b|\bpurchases\b|\bsubcontract|\bdirect (labor|labour|materials?)\b|\bjob (costs?|materials)\b/, 'cogs'],
];

// Words that put an income or expense name on its side.
const RESULT_WORDS: readonly [RegExp, string][] = [
  [/\bexpenses?\b|\bcharges\b|\bfees\b|\brent\b|\butilities\b|\bwages\b|\bsalar(y|ies)\b|\bpayroll\b|\badvertising\b|\bmarketing\b|\binsurance\b|\bsupplies\b|\bpostage\b|\btele(phone|com)\b|\btravel\b|\bmeals\b|\brepairs?\b|\bmaintenance\b|\bdues\b|\bsubscriptions?\b|\bdepreciation\b|\bamortization\b|\binterest\b|\btaxes\b|\blicenses?\b|\bprofessional\b|\blegal\b|\baccounting\b|\bbad debts?\b|\bcommissions paid\b|\bcontract labor\b/, 'expense'],
  [/\bincome\b|\brevenues?\b|\bsales\b|\bfees earned\b/, 'income'],
];

const firstMatch = (rules: readonly [RegExp, string][], text: string) => rules.find(([rule]) => rule.test(text))?.[1] ?? null;

export interface KindContext {
  // The section heading the line sits under, as a kind id, or null.
  section: string | null;
  // The kind of the last line that matched an account of the books, or null.
  lastKind: string | null;
}

export function guessTrialBalanceKind(name: string, amount: number, { section, lastKind }: KindContext): string {
  const lower = name.toLowerCase();
  const outright = kindFromCategoryName(name) ?? firstMatch(OUTRIGHT, lower);
  if (section) return outright && typeOf(outright) === typeOf(section) ? outright : section;
  if (outright) return outright;
  const words = firstMatch(RESULT_WORDS, lower);
  if (words) return words;
  if (lastKind && lastKind !== 'equity') return lastKind;
  return amount > 0 ? 'expense' : 'income';
}
