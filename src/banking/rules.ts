// Bank rules: when a line in an account, in a direction, whose description
// holds a text and whose amount lies in a range, propose this payee, this
// category and this memo, and perhaps add the line without review. Rules run
// in order; the first that matches wins.
import { formatMoney } from '../format';
import { getDatabase, newRowId, saveTogether, type Write } from '../db';
import type { BankLine } from './types';

export interface BankRule {
  id: number;
  name: string;
  position: number;
  account_id: number | null;
  direction: 'any' | 'out' | 'in';
  match_type: 'contains' | 'starts' | 'equals';
  match_text: string;
  amount_min: number | null;
  amount_max: number | null;
  payee_id: number | null;
  category_id: number | null;
  memo: string | null;
  auto_add: number;
  is_active: number;
}

type RuleLine = Pick<BankLine, 'account_id' | 'amount' | 'description'>;

const comparable = (text: string) => text.trim().replace(/\s+/g, ' ').toLowerCase();

export function ruleMatches(rule: BankRule, line: RuleLine): boolean {
  if (!rule.is_active) return false;
  if (rule.account_id !== null && rule.account_id !== line.account_id) return false;
  if (rule.direction === 'out' && !(line.amount < 0)) return false;
  if (rule.direction === 'in' && !(line.amount > 0)) return false;
  const size = Math.abs(line.amount);
  if (rule.amount_min !== null && size < rule.amount_min) return false;
  if (rule.amount_max !== null && size > rule.amount_max) return false;
  const text = comparable(rule.match_text);
  if (text === '') return false;
  const description = comparable(line.description);
  if (rule.match_type === 'equals') return description === text;
  if (rule.match_type === 'starts') return description.startsWith(text);
  return description.includes(text);
}

const byPosition = (a: BankRule, b: BankRule) => a.position - b.position || a.id - b.id;

// Rules sorted once for many lines.
export function orderedRules(rules: readonly BankRule[]): BankRule[] {
  return [...rules].sort(byPosition);
}

export function firstMatchingRule(rules: readonly BankRule[], line: RuleLine): BankRule | null {
  return orderedRules(rules).find((rule) => ruleMatches(rule, line)) ?? null;
}

// The words a rule's match type reads as.
export const RULE_MATCH_WORDS: Readonly<Record<BankRule['match_type'], string>> = { contains: 'contains', starts: 'starts with', equals: 'is exactly' };

// "Money out · description contains “VERIZON” · 10.00–50.00"
export function ruleSummary(rule: BankRule): string {
  const parts: string[] = [];
  if (rule.direction === 'out') parts.push('Money out');
  if (rule.direction === 'in') parts.push('Money in');
  parts.push(`description ${RULE_MATCH_WORDS[rule.match_type] ?? 'contains'} “${rule.match_text.trim()}”`);
  const { amount_min: min, amount_max: max } = rule;
  if (min !== null && max !== null) parts.push(`${formatMoney(min)}–${formatMoney(max)}`);
  else if (max !== null) parts.push(`up to ${formatMoney(max)}`);
  else if (min !== null) parts.push(`at least ${formatMoney(min)}`);
  const text = parts.join(' · ');
  return text.charAt(0).toUpperCase() + text.slice(1);
}

// The bank-rules page's name for the same summary.
export const describeRule = ruleSummary;

// A rule started from a line: its description up to the first " · ", "#",
// "*" or a blank before a digit.
export function ruleFromLine(line: Pick<BankLine, 'amount' | 'description'>): Pick<BankRule, 'name' | 'direction' | 'match_type' | 'match_text'> {
  const cut = line.description.split(/ · |#|\*|\s(?=\d)/)[0].trim();
  const text = (cut === '' ? line.description : cut).trim().replace(/\s+/g, ' ');
  const name = text
    .split(' ')
    .map((word) => word.charAt(0).toUpperCase() + word.slice(1).toLowerCase())
    .join(' ')
    .slice(0, 60);
  return { name, direction: line.amount < 0 ? 'out' : 'in', match_type: 'contains', match_text: text };
}

export async function loadBankRules(): Promise<BankRule[]> {
  const db = await getDatabase();
  return db.select<BankRule>('SELECT * FROM bank_rules ORDER BY position, id');
}

export type RuleInput = Omit<BankRule, 'id' | 'position'>;

// Saves a rule; a new one goes last. Answers its id.
// Saves a rule in one write, after `before` (the payee it names, added with it).
export async function saveBankRule(id: number | null, rule: RuleInput, before: readonly Write[] = []): Promise<number> {
  const name = rule.name.trim();
  const text = rule.match_text.trim();
  if (name === '') throw 'Give the rule a name.';
  if (text === '') throw 'Enter the text to look for in the description.';
  const memo = rule.memo?.trim() || null;
  const values = [
    name, rule.account_id, rule.direction, rule.match_type, text, rule.amount_min, rule.amount_max,
    rule.payee_id, rule.category_id, memo, rule.auto_add ? 1 : 0, rule.is_active ? 1 : 0,
  ];
  const ruleId = id ?? (await newRowId('bank_rules'));
  const write: Write =
    id !== null
      ? {
          sql: `UPDATE bank_rules SET name = $1, account_id = $2, direction = $3, match_type = $4, match_text = $5, amount_min = $6,
              amount_max = $7, payee_id = $8, category_id = $9, memo = $10, auto_add = $11, is_active = $12 WHERE id = $13`,
          params: [...values, ruleId],
        }
      : {
          sql: `INSERT INTO bank_rules (name, account_id, direction, match_type, match_text, amount_min, amount_max, payee_id, category_id,
            memo, auto_add, is_active, position, id)
     VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, (SELECT COALESCE(MAX(position), 0) + 1 FROM bank_rules), $13)`,
          params: [...values, ruleId],
        };
  await saveTogether([...before, write]);
  return ruleId;
}

export async function deleteBankRule(id: number): Promise<void> {
  const db = await getDatabase();
  await db.execute('DELETE FROM bank_rules WHERE id = $1', [id]);
}

// The positions after moving one rule a place up (-1) or down (+1): the list
// numbered 1 … n in its new order. Null when the rule can't move that way.
export function positionsAfterMove(rules: readonly BankRule[], id: number, delta: 1 | -1): Map<number, number> | null {
  const list = orderedRules(rules);
  const from = list.findIndex((rule) => rule.id === id);
  const to = from + delta;
  if (from < 0 || to < 0 || to >= list.length) return null;
  [list[from], list[to]] = [list[to], list[from]];
  const changed = new Map<number, number>();
  list.forEach((rule, index) => {
    if (rule.position !== index + 1) changed.set(rule.id, index + 1);
  });
  return changed;
}

export async function moveBankRule(id: number, delta: 1 | -1): Promise<void> {
  const changed = positionsAfterMove(await loadBankRules(), id, delta);
  if (!changed) return;
  const db = await getDatabase();
  for (const [ruleId, position] of changed) await db.execute('UPDATE bank_rules SET position = $1 WHERE id = $2', [position, ruleId]);
}

// The rule dialog's checks before it saves, in order; null when it may save.
export function ruleFormProblem(form: {
  minText: string;
  maxText: string;
  min: number | null;
  max: number | null;
  categoryId: number | null;
  payeeName: string;
  autoAdd: boolean;
}): string | null {
  if ((form.minText.trim() !== '' && form.min === null) || (form.maxText.trim() !== '' && form.max === null))
    return 'Enter amounts like 50 or 125.00.';
  if (form.categoryId === null && form.payeeName.trim() === '') return 'Choose a category or payee for the rule to set.';
  if (form.autoAdd && form.categoryId === null) return 'Auto-add needs a category.';
  return null;
}

// "Matches 3 of 12 lines waiting for review."
export function liveCountText(rule: BankRule, lines: readonly RuleLine[]): string {
  const active = { ...rule, is_active: 1, amount_min: rule.amount_min === null ? null : Math.abs(rule.amount_min), amount_max: rule.amount_max === null ? null : Math.abs(rule.amount_max) };
  const k = lines.filter((line) => ruleMatches(active, line)).length;
  return `Matches ${k} of ${lines.length} ${lines.length === 1 ? 'line' : 'lines'} waiting for review.`;
}
