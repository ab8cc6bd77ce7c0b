// The payee and category proposed for each waiting line, with a short note
// saying why. The proposal comes from, in this order: the user's own edits,
// the bank rules, a transfer named by account digits, earlier lines with the
// same text, open invoices or bills the amount pays, payroll tax payments,
// the category named in the file, the payee's history. Everything a screen
// of lines asks is indexed once per visit, so suggesting for every line
// costs (lines + rows loaded) × log.
import { formatDate, formatMoney } from '../format';
import { getDatabase } from '../db';
import { OpenDocumentIndex } from './candidates';
import { normalizeDescription } from './descriptions';
import { orderedRules, ruleMatches, type BankRule } from './rules';
import type { BankingAccount, BankingPayee, BankLine, OpenDocument } from './types';

export interface Suggestion {
  payeeName: string;
  categoryId: number | null;
  // At most one reason mark.
  rule?: BankRule;
  byDigits?: boolean;
  onCard?: string;
  lastFor?: string;
  sameAs?: string;
  // The user's own memo and files to attach, when edited.
  memo?: string;
  files?: string[];
}

export type SuggestLine = Pick<BankLine, 'id' | 'account_id' | 'date' | 'amount' | 'description' | 'memo' | 'external_id' | 'payee_hint' | 'category_hint'>;

// A line added earlier, as the suggestions learn from it (newest first).
export interface PastLine {
  description: string;
  payee_id: number | null;
  category_id: number | null;
  account_id: number;
  card: string | null;
}

export const PAST_LINES_SQL = `SELECT b.description, t.payee_id,
       (SELECT s.account_id FROM splits s WHERE s.transaction_id = b.transaction_id AND s.account_id <> b.account_id
         ORDER BY s.id LIMIT 1) AS category_id,
       b.account_id,
       CASE WHEN b.external_id LIKE 'plaid:%' THEN NULLIF(TRIM(b.memo), '') END AS card
  FROM bank_lines b LEFT JOIN transactions t ON t.id = b.transaction_id
 WHERE b.status = 'added'
 ORDER BY b.id DESC LIMIT 2000`;

export async function pastAddedLines(): Promise<PastLine[]> {
  const db = await getDatabase();
  return db.select<PastLine>(PAST_LINES_SQL);
}

export interface LastCategories {
  out: Map<number, number>;
  in: Map<number, number>;
}

// One pass over the transactions of the four kinds, newest first: each
// one's category is its largest line on an account that is not a bank,
// card, receivable, payable or the opening balance account.
export const LAST_CATEGORY_SQL = `SELECT payee_id, direction, account_id FROM (
  SELECT t.payee_id, CASE WHEN t.kind IN ('expense', 'bill') THEN 'out' ELSE 'in' END AS direction, s.account_id,
         ROW_NUMBER() OVER (PARTITION BY t.payee_id, CASE WHEN t.kind IN ('expense', 'bill') THEN 'out' ELSE 'in' END
                            ORDER BY t.date DESC, t.id DESC, ABS(s.amount) DESC, s.id) AS n
    FROM transactions t
    JOIN splits s ON s.transaction_id = t.id
    JOIN accounts a ON a.id = s.account_id
   WHERE t.kind IN ('expense', 'bill', 'deposit', 'card_credit') AND t.payee_id IS NOT NULL
     AND COALESCE(a.subtype, '') NOT IN ('bank', 'credit_card', 'receivable', 'payable')
     AND a.name <> 'Opening Balance Equity')
 WHERE n = 1`;

export async function lastCategoryByPayee(): Promise<LastCategories> {
  const db = await getDatabase();
  const rows = await db.select<{ payee_id: number; direction: 'out' | 'in'; account_id: number }>(LAST_CATEGORY_SQL);
  const found: LastCategories = { out: new Map(), in: new Map() };
  for (const row of rows) found[row.direction].set(row.payee_id, row.account_id);
  return found;
}

// For a downloaded line, the card or card holder its memo names.
export function cardOf(line: Pick<BankLine, 'external_id' | 'memo'>): string | null {
  if (!line.external_id.startsWith('plaid:')) return null;
  const card = (line.memo ?? '').trim();
  return card === '' ? null : card;
}

export const cardLabel = (card: string) => (/^\d{4}$/.test(card) ? `card ••${card}` : card);

// --- Payees found in a bank's text ------------------------------------------

const STOP_WORDS = new Set(['llc', 'inc', 'co', 'corp', 'corporation', 'company', 'ltd', 'lp', 'llp', 'pc', 'pllc', 'the', 'and', 'of', '&']);
const wordsOf = (text: string) => normalizeDescription(text).split(' ').filter((word) => word !== '' && !STOP_WORDS.has(word));

// The score of a payee's name words at their best place in the text's words;
// 0 when they don't match anywhere.
function nameScore(text: readonly string[], name: readonly string[]): number {
  let best = 0;
  for (let p = 0; p < text.length; p++) {
    let m = 0;
    while (m < name.length && p + m < text.length && text[p + m] === name[m]) m++;
    if (m === 0) continue;
    const w = text[p + m];
    const joined = (count: number) => text.slice(p, p + count).join('').length;
    let score = 0;
    if (m < name.length && w !== undefined && name[m].startsWith(w) && p + m === text.length - 1 && (w.length >= 3 || m >= 2)) {
      if (m + 1 >= 2) score = joined(m + 1);
    } else if (m === name.length || (p + m === text.length && m >= 2)) score = joined(m);
    best = Math.max(best, score);
  }
  return best;
}

// Payees by the first word of their names: a name can only be found in a
// text that holds its first word.
export class PayeeIndex {
  private readonly byFirstWord = new Map<string, { payee: BankingPayee; words: string[] }[]>();
  private readonly byName = new Map<string, BankingPayee>();
  private readonly byIdMap = new Map<number, BankingPayee>();

  constructor(readonly payees: readonly BankingPayee[]) {
    for (const payee of payees) {
      this.byIdMap.set(payee.id, payee);
      const key = payee.name.toLowerCase();
      if (!this.byName.has(key)) this.byName.set(key, payee);
      const words = wordsOf(payee.name);
      if (words.length === 0 || words.join('').length < 4) continue;
      const list = this.byFirstWord.get(words[0]);
      if (list) list.push({ payee, words });
      else this.byFirstWord.set(words[0], [{ payee, words }]);
    }
  }

  named(name: string): BankingPayee | null {
    return this.byName.get(name.trim().toLowerCase()) ?? null;
  }

  byId(id: number | null): BankingPayee | null {
    return id === null ? null : (this.byIdMap.get(id) ?? null);
  }

  // The payee whose name the text holds best; none on a tie or a weak score.
  fromText(text: string): number | null {
    const words = wordsOf(text);
    let best: number | null = null;
    let bestScore = 3;
    let tied = false;
    const seen = new Set<number>();
    for (const word of new Set(words))
      for (const { payee, words: name } of this.byFirstWord.get(word) ?? []) {
        if (seen.has(payee.id)) continue;
        seen.add(payee.id);
        const score = nameScore(words, name);
        if (score > bestScore) [best, bestScore, tied] = [payee.id, score, false];
        else if (score === bestScore && score >= 4 && best !== payee.id) tied = true;
      }
    return tied ? null : best;
  }
}

// --- Accounts named in a file or a description ------------------------------

// The last ":" part of an account name, without a leading number and a
// trailing bracket, lower-cased: "6000 · Office:Supplies (old)" → "supplies".
export function accountNameKey(name: string): string {
  const last = name.slice(name.lastIndexOf(':') + 1);
  return last
    .replace(/^\s*\d+\s*[·.-]?\s*/, '')
    .replace(/\s*\([^)]*\)\s*$/, '')
    .trim()
    .toLowerCase();
}

const RECEIVABLE_HINT = /^(?:accounts receivable|a\/r)(?: \(a\/r\))?$/;
const PAYABLE_HINT = /^(?:accounts payable|a\/p)(?: \(a\/p\))?$/;

// The parts of a full account name, lower-cased, whatever blanks stand
// around its colons: "Utilities:Gas", "Utilities: Gas" and "Utilities : Gas"
// are the same name.
const nameParts = (name: string) => name.split(':').map((part) => part.replace(/\s+/g, ' ').trim().toLowerCase());
export const accountFullNameKey = (name: string) => nameParts(name).join(':');
const fullNameKey = accountFullNameKey;

// How many parts two full names share from the end ("Expenses:Utilities:Gas"
// and "Utilities: Gas" share two).
function sharedTail(a: readonly string[], b: readonly string[]): number {
  let n = 0;
  while (n < a.length && n < b.length && a[a.length - 1 - n] === b[b.length - 1 - n]) n += 1;
  return n;
}

// Accounts found by a name read from a file, the way people and other
// applications write them.
export class AccountIndex {
  private readonly byName = new Map<string, BankingAccount[]>();
  private readonly byKey = new Map<string, BankingAccount[]>();
  private readonly byLast4 = new Map<string, BankingAccount[]>();
  private readonly bySubtype = new Map<string, BankingAccount[]>();
  private readonly byIdMap = new Map<number, BankingAccount>();

  constructor(readonly accounts: readonly BankingAccount[]) {
    const add = (map: Map<string, BankingAccount[]>, key: string, account: BankingAccount) => {
      const list = map.get(key);
      if (list) list.push(account);
      else map.set(key, [account]);
    };
    for (const account of accounts) {
      this.byIdMap.set(account.id, account);
      add(this.byName, fullNameKey(account.name), account);
      add(this.byKey, accountNameKey(account.name), account);
      if (account.account_last4) add(this.byLast4, account.account_last4, account);
      if (account.subtype) add(this.bySubtype, account.subtype, account);
    }
  }

  byId(id: number | null): BankingAccount | null {
    return id === null ? null : (this.byIdMap.get(id) ?? null);
  }

  ofSubtype(subtype: string, exclude: number | null = null): BankingAccount[] {
    return (this.bySubtype.get(subtype) ?? []).filter((a) => a.id !== exclude);
  }

  // The account a hint names: by its full name (whatever blanks stand around
  // its colons); else by its short name, only when that names one account
  // (or one shares more of the hint's parent names than any other), so
  // "Utilities:Gas" never lands on "Vehicle: Gas"; by bracketed last digits;
  // or the receivable or payable account for those words.
  fromHint(hint: string | null, exclude: number | null): number | null {
    const text = (hint ?? '').trim();
    if (text === '') return null;
    const pick = (list: BankingAccount[] | undefined) => list?.find((a) => a.id !== exclude)?.id ?? null;
    const lower = text.toLowerCase();
    const digits = /\((\d{4})\)\s*$/.exec(text);
    return (
      pick(this.byName.get(fullNameKey(text))) ??
      this.byShortName(text, exclude) ??
      (digits ? pick(this.byLast4.get(digits[1])) : null) ??
      (RECEIVABLE_HINT.test(lower) ? pick(this.bySubtype.get('receivable')) : null) ??
      (PAYABLE_HINT.test(lower) ? pick(this.bySubtype.get('payable')) : null)
    );
  }

  private byShortName(text: string, exclude: number | null): number | null {
    const candidates = (this.byKey.get(accountNameKey(text)) ?? []).filter((a) => a.id !== exclude);
    if (candidates.length <= 1) return candidates[0]?.id ?? null;
    const parts = nameParts(text);
    const scored = candidates.map((account) => ({ account, shared: sharedTail(parts.slice(0, -1), nameParts(account.name).slice(0, -1)) }));
    const best = Math.max(...scored.map((s) => s.shared));
    const winners = scored.filter((s) => s.shared === best);
    return best > 0 && winners.length === 1 ? winners[0].account.id : null;
  }

  // The one active bank or card account, other than `own`, whose last digits
  // a transfer's description names.
  transferByDigits(description: string, own: number): number | null {
    if (!/\b(?:transfer|xfer|sweep)\b/i.test(description)) return null;
    const named = new Set((description.match(/\d{4,}/g) ?? []).map((run) => run.slice(-4)));
    if (named.size === 0) return null;
    const found = this.accounts.filter(
      (a) => a.is_active && a.id !== own && (a.subtype === 'bank' || a.subtype === 'credit_card') && named.has(lastDigitsOf(a) ?? ''),
    );
    return found.length === 1 ? found[0].id : null;
  }
}

function lastDigitsOf(account: BankingAccount): string | null {
  if (account.account_last4) return account.account_last4;
  return /(\d{4})\)?\s*$/.exec(account.name)?.[1] ?? null;
}

export const transferByDigits = (description: string, accounts: readonly BankingAccount[], ownAccountId: number) =>
  new AccountIndex(accounts).transferByDigits(description, ownAccountId);

// --- Earlier lines ----------------------------------------------------------

export interface PastChoice {
  payeeId: number | null;
  categoryId: number | null;
  card?: string;
}

// Earlier added lines kept by their normalised text, newest first.
export class PastLines {
  private readonly byText = new Map<string, PastLine[]>();

  constructor(readonly lines: readonly PastLine[]) {
    for (const line of lines) {
      const key = normalizeDescription(line.description);
      const list = this.byText.get(key);
      if (list) list.push(line);
      else this.byText.set(key, [line]);
    }
  }

  // The earlier line with the same text (same account and card first, then
  // same account, then the newest); without one, the payee the text names.
  choiceFor(description: string, payees: PayeeIndex, context: { accountId: number; card: string | null }): PastChoice {
    const same = this.byText.get(normalizeDescription(description)) ?? [];
    const onCard = context.card === null ? undefined : same.find((l) => l.account_id === context.accountId && l.card === context.card);
    const found = onCard ?? same.find((l) => l.account_id === context.accountId) ?? same[0];
    if (!found) return { payeeId: payees.fromText(description), categoryId: null };
    const choice: PastChoice = { payeeId: found.payee_id, categoryId: found.category_id };
    if (onCard && context.card !== null) choice.card = context.card;
    return choice;
  }

  // The newest category used for the payee on this account and card.
  lastOnCard(payeeId: number, context: { accountId: number; card: string | null }): number | null {
    if (context.card === null) return null;
    const found = this.lines.find(
      (l) => l.payee_id === payeeId && l.account_id === context.accountId && l.card === context.card && l.category_id !== null,
    );
    return found?.category_id ?? null;
  }
}

// --- Everything a visit loads once ------------------------------------------

// What the payroll area tells the review about payroll taxes: the liability
// accounts (the main one is the category a tax payment gets), what is owed,
// and how to read a bank line as a payment of it. The app hands banking the
// payroll area's reading; without payroll there is none.
export interface PayrollTaxFacts {
  accountIds: number[];
  mainId: number | null;
  owedTotal: number;
  // Whether a payment with this text and amount looks like payroll tax.
  looksLikeTaxPayment: (description: string, amount: number) => boolean;
  // The periods a payment of this amount on this date pays, or null.
  periodsPaid: (amount: number, date: string) => string | null;
}

export interface SuggestionData {
  accounts: readonly BankingAccount[];
  payees: readonly BankingPayee[];
  rules: readonly BankRule[];
  past: readonly PastLine[];
  lastCategories: LastCategories;
  invoices: readonly OpenDocument[];
  bills: readonly OpenDocument[];
  payroll: PayrollTaxFacts | null;
  // Ledger balances by account, for the notes about receivables and payables.
  balances: ReadonlyMap<number, number>;
}

export interface DocumentsPaid {
  payee: BankingPayee;
  accountId: number | null;
  docIds: number[];
  label: string;
}

export interface Note {
  text: string;
  tone: 'match-note' | 'rule-note' | 'muted';
  title?: string;
}

const moneyIn = (line: Pick<BankLine, 'amount'>) => line.amount > 0;

export class Suggester {
  readonly accounts: AccountIndex;
  readonly payees: PayeeIndex;
  readonly past: PastLines;
  private readonly rules: BankRule[];
  readonly invoices: OpenDocumentIndex;
  readonly bills: OpenDocumentIndex;

  constructor(readonly data: SuggestionData) {
    this.accounts = new AccountIndex(data.accounts);
    this.payees = new PayeeIndex(data.payees);
    this.past = new PastLines(data.past);
    this.rules = orderedRules(data.rules);
    this.invoices = new OpenDocumentIndex(data.invoices);
    this.bills = new OpenDocumentIndex(data.bills);
  }

  firstRule(line: SuggestLine): BankRule | null {
    return this.rules.find((rule) => ruleMatches(rule, line)) ?? null;
  }

  // Which of the named payee's open invoices (money in) or bills (money out)
  // the line pays, with the account they are owed on and a label.
  documentsPaid(line: SuggestLine, payeeName: string): DocumentsPaid | null {
    const payee = this.payees.named(payeeName);
    if (!payee || payeeName.trim() === '') return null;
    const documents = moneyIn(line) ? this.invoices : this.bills;
    const paid = documents.paying(payee.id, Math.abs(line.amount));
    if (!paid) return null;
    const chosen = paid.map((p) => documents.ofPayee(payee.id).find((d) => d.id === p.invoiceId) as OpenDocument);
    const subtype = moneyIn(line) ? 'receivable' : 'payable';
    const accountId = chosen[0].control_id ?? this.accounts.ofSubtype(subtype).find((a) => a.is_active)?.id ?? null;
    const kind = moneyIn(line) ? 'invoice' : 'bill';
    const label =
      chosen.length === 1
        ? ['Pays', kind, chosen[0].number, 'from', formatDate(chosen[0].date)].filter((part) => part).join(' ')
        : `Pays ${chosen.length} ${kind}s: ${chosen.map((d) => d.number || formatDate(d.date)).join(', ')}`;
    return { payee, accountId, docIds: chosen.map((d) => d.id), label };
  }

  private owedTotal(): number {
    return this.data.payroll?.owedTotal ?? 0;
  }

  suggestFor(line: SuggestLine, edit?: Suggestion): Suggestion {
    if (edit) return edit;
    const rule = this.firstRule(line);
    if (rule) return { payeeName: this.payees.byId(rule.payee_id)?.name ?? '', categoryId: rule.category_id, rule };
    const transfer = this.accounts.transferByDigits(line.description, line.account_id);
    if (transfer !== null) return { payeeName: '', categoryId: transfer, byDigits: true };

    const card = cardOf(line);
    const context = { accountId: line.account_id, card };
    const choice = this.past.choiceFor(line.description, this.payees, context);
    const payeeId = choice.payeeId ?? this.payees.fromText(line.payee_hint ?? '');
    const downloaded = line.external_id.startsWith('plaid:');
    const payeeName = this.payees.byId(payeeId)?.name ?? (!downloaded ? (line.payee_hint ?? '') : '');

    const paid = this.documentsPaid(line, payeeName);
    if (paid) return { payeeName: paid.payee.name, categoryId: paid.accountId };

    const payroll = this.data.payroll;
    if (payroll?.mainId != null && line.amount < 0 && payroll.looksLikeTaxPayment(line.description, -line.amount)) {
      const category = choice.categoryId !== null && payroll.accountIds.includes(choice.categoryId) ? choice.categoryId : payroll.mainId;
      return { payeeName, categoryId: category };
    }

    const hinted = this.accounts.fromHint(line.category_hint, line.account_id);
    if (hinted !== null || choice.categoryId !== null) {
      const suggestion: Suggestion = { payeeName, categoryId: hinted ?? choice.categoryId };
      if (hinted === null && choice.card) suggestion.onCard = cardLabel(choice.card);
      return suggestion;
    }

    if (payeeName === '') {
      const document = (moneyIn(line) ? this.invoices : this.bills).ofAmount(line);
      const owing = document?.payee ? this.documentsPaid(line, document.payee) : null;
      if (owing) return { payeeName: owing.payee.name, categoryId: owing.accountId };
    }

    const payee = this.payees.named(payeeName);
    if (!payee) return { payeeName, categoryId: null };
    const onCard = this.past.lastOnCard(payee.id, context);
    if (onCard !== null && card !== null) return { payeeName, categoryId: onCard, onCard: cardLabel(card), lastFor: payee.name };
    const last = payee.default_account_id ?? (moneyIn(line) ? this.data.lastCategories.in : this.data.lastCategories.out).get(payee.id) ?? null;
    if (last !== null) return { payeeName, categoryId: last, lastFor: payee.name };
    if (payroll?.mainId != null && payroll.periodsPaid(Math.abs(line.amount), line.date) !== null)
      return { payeeName, categoryId: payroll.mainId, lastFor: payee.name };
    return { payeeName, categoryId: null };
  }

  // The notes under a line without a match candidate or duplicate.
  notesFor(line: SuggestLine, suggestion: Suggestion): Note[] {
    const notes: Note[] = [];
    if (suggestion.rule) notes.push({ text: `Rule: ${suggestion.rule.name}`, tone: 'rule-note' });
    const category = this.accounts.byId(suggestion.categoryId);
    if (category && (category.subtype === 'receivable' || category.subtype === 'payable')) notes.push(this.documentNote(line, suggestion, category));
    const payroll = this.data.payroll;
    if (line.amount < 0 && category && payroll?.accountIds.includes(category.id)) notes.push(this.payrollNote(line, category.id));
    const payee = suggestion.payeeName;
    if (suggestion.sameAs) notes.push({ text: 'Same as another line', tone: 'rule-note', title: `Same category as your other ${payee} line` });
    else if (suggestion.byDigits) notes.push({ text: "Transfer: the description names this account's last digits", tone: 'rule-note' });
    else if (suggestion.onCard)
      notes.push(
        suggestion.lastFor
          ? { text: `Last used for this payee on ${suggestion.onCard}`, tone: 'rule-note' }
          : { text: `Same as before on ${suggestion.onCard}`, tone: 'rule-note', title: `What was chosen before for ${suggestion.onCard}` },
      );
    else if (suggestion.lastFor) notes.push({ text: 'Last used for this payee', tone: 'rule-note', title: `The category last used for ${suggestion.lastFor}` });
    if (suggestion.categoryId === null && line.category_hint) notes.push({ text: `From file: ${line.category_hint}`, tone: 'muted' });
    return notes;
  }

  private documentNote(line: SuggestLine, suggestion: Suggestion, category: BankingAccount): Note {
    const paid = this.documentsPaid(line, suggestion.payeeName);
    if (paid) return { text: paid.label, tone: 'match-note' };
    const receivable = category.subtype === 'receivable';
    if ((this.data.balances.get(category.id) ?? 0) !== 0) {
      const who = suggestion.payeeName ? `${suggestion.payeeName}'s` : "this payee's";
      return {
        text: `Doesn't match ${who} open ${moneyIn(line) ? 'invoices' : 'bills'}: lowers ${receivable ? 'A/R' : 'A/P'} without paying one`,
        tone: 'rule-note',
      };
    }
    return receivable
      ? { text: 'No invoice here for this payment. Enter the invoice first so this matches it, or choose what it was for.', tone: 'rule-note' }
      : { text: 'No bill here to pay. Enter the bill first so this matches it, or choose what it was for.', tone: 'rule-note' };
  }

  private payrollNote(line: SuggestLine, categoryId: number): Note {
    const payroll = this.data.payroll as NonNullable<SuggestionData['payroll']>;
    const amount = -line.amount;
    const owed = this.owedTotal();
    const pays = categoryId === payroll.mainId ? payroll.periodsPaid(amount, line.date) : null;
    if (pays !== null) return { text: `Pays ${pays}`, tone: 'match-note' };
    const left = owed - amount;
    if (left >= 0) return { text: `Pays payroll taxes: $${formatMoney(owed)} owed, $${formatMoney(left)} left`, tone: 'match-note' };
    return { text: `$${formatMoney(amount - owed)} more than the $${formatMoney(Math.max(0, owed))} of payroll taxes owed`, tone: 'rule-note' };
  }
}

// The same function for one line, for callers that suggest once.
export function suggestFor(line: SuggestLine, data: SuggestionData, edit?: Suggestion): Suggestion {
  return new Suggester(data).suggestFor(line, edit);
}

// Choosing a category for a line: its edit, and the same category (marked
// "same as") for every other waiting line without a candidate whose
// suggestion has no category yet and the same payee name.
export function withCategoryChosen(
  edits: ReadonlyMap<number, Suggestion>,
  lineId: number,
  current: Suggestion,
  categoryId: number | null,
  others: readonly { id: number; suggestion: Suggestion }[],
): Map<number, Suggestion> {
  const next = new Map(edits);
  // The reasons for the old category no longer hold.
  const chosen: Suggestion = { ...current, categoryId };
  delete chosen.sameAs;
  delete chosen.lastFor;
  delete chosen.byDigits;
  delete chosen.onCard;
  next.set(lineId, chosen);
  const name = current.payeeName.trim().toLowerCase();
  if (categoryId !== null && name !== '')
    for (const other of others)
      if (other.id !== lineId && other.suggestion.categoryId === null && other.suggestion.payeeName.trim().toLowerCase() === name)
        next.set(other.id, { ...other.suggestion, categoryId, sameAs: current.payeeName });
  return next;
}

