// Recording waiting lines in the books: as a new transaction whose save also
// marks the line added, as a payment of open invoices or bills, as a split
// across categories, matched to what is already there, or several of these
// in one go. Every save goes through the ledger, which refuses a line that
// is no longer waiting.
import { addDays, formatMoney, parseMoney } from '../format';
import { SAVED_ID, type Write } from '../db';
import { payeeByNameWrites, saveTransactions } from '../ledger';
import { documentsForAmount, matchCandidates, matchTargets, type DocumentPayment } from './candidates';
import { checkNumberFrom } from './descriptions';
import { openDocuments, type SplitInput, type TransactionInput } from './ledgerLink';
import { lineFiles, matchBankLine, matchBankLines, unmatchedAccountTransactions } from './lineCommands';
import { loadBankLines } from './lineStore';
import { loadBankRules, orderedRules, ruleMatches } from './rules';
import { AccountIndex, PayeeIndex } from './suggestions';
import type { BankingAccount, BankingPayee, BankLine, Candidate, OpenDocument } from './types';

export type RecordLine = Pick<BankLine, 'id' | 'account_id' | 'date' | 'amount' | 'description' | 'memo' | 'check_number'>;

export interface RecordChoice {
  payeeName: string;
  categoryId: number | null;
  memo?: string | null;
}

export interface RecordContext {
  accounts: readonly BankingAccount[];
  payees: readonly BankingPayee[];
}

const isCashAccount = (account: BankingAccount | null) => account?.subtype === 'bank' || account?.subtype === 'credit_card';

export function bankLineKind(line: Pick<BankLine, 'amount'>, account: BankingAccount | null): 'expense' | 'card_credit' | 'deposit' {
  if (line.amount < 0) return 'expense';
  return account?.subtype === 'credit_card' ? 'card_credit' : 'deposit';
}

// Every transaction from a line has the line's date and its check number.
function fromLine(line: RecordLine, kind: string): Pick<TransactionInput, 'kind' | 'date' | 'reference' | 'bankLineId'> {
  return { kind, date: line.date, reference: line.check_number ?? checkNumberFrom(line.description), bankLineId: line.id };
}

const trimmed = (text: string | null | undefined) => (text ?? '').trim();

// A transfer between the line's account and another bank or card account.
export function transferFromLine(line: RecordLine, otherAccountId: number, memo: string | null | undefined): TransactionInput {
  const amount = Math.abs(line.amount);
  const [from, to] = line.amount < 0 ? [line.account_id, otherAccountId] : [otherAccountId, line.account_id];
  if (from === to) throw 'Choose two different accounts.';
  if (!(amount > 0)) throw 'Enter an amount greater than zero.';
  return {
    ...fromLine(line, 'transfer'),
    payeeId: null,
    memo: trimmed(memo) || line.description,
    splits: [{ accountId: from, amount: -amount }, { accountId: to, amount }],
  };
}

// The line's own account against one category (the line's sign decides the
// kind), or, when the payee owes documents the amount pays, a payment of them.
export function transactionFromLine(
  line: RecordLine,
  account: BankingAccount | null,
  category: BankingAccount,
  payeeId: number | null,
  memo: string | null | undefined,
  paying: { documents: DocumentPayment[]; controlId: number | null } | null,
): TransactionInput {
  const amount = Math.abs(line.amount);
  if (paying) {
    const receivable = category.subtype === 'receivable';
    return {
      ...fromLine(line, receivable ? 'payment' : 'bill_payment'),
      payeeId,
      memo: line.description,
      splits: [{ accountId: line.account_id, amount: line.amount }, { accountId: paying.controlId ?? category.id, amount: -line.amount }],
      applications: paying.documents.map((d) => ({ invoiceId: d.invoiceId, amount: d.amount })),
    };
  }
  const kind = bankLineKind(line, account);
  const sign = kind === 'expense' ? 1 : -1;
  const categoryLine: SplitInput = { accountId: category.id, amount: sign * amount };
  const categoryMemo = trimmed(memo) || line.memo;
  if (categoryMemo) categoryLine.memo = categoryMemo;
  return {
    ...fromLine(line, kind),
    payeeId,
    memo: line.description,
    splits: [{ accountId: line.account_id, amount: -sign * amount }, categoryLine],
  };
}

// The payee a line is recorded with: the one of that name, else a new one
// added by the line's own save.
interface LinePayee {
  id: number;
  writes: Write[];
}

async function payeeFor(name: string, payees: PayeeIndex): Promise<LinePayee | null> {
  const clean = name.trim();
  if (clean === '') return null;
  const known = payees.named(clean);
  return known ? { id: known.id, writes: [] } : payeeByNameWrites(clean);
}

// Saves what a line becomes as one write: a payee it adds first, then the
// transaction, which marks the line added, with the files chosen on the line.
async function saveFromLine(txn: TransactionInput, payee: LinePayee | null, files: readonly string[], also: Write[] = []): Promise<number> {
  const [id] = await saveTransactions([{ txn, also, attachments: lineFiles(files) }], { before: payee?.writes ?? [] });
  return id;
}

// The Add, Transfer and Match buttons of a line, and bulk add. Answers the
// saved transaction's id.
export async function recordBankLine(line: RecordLine, choice: RecordChoice, context: RecordContext, files: readonly string[] = []): Promise<number> {
  const accounts = new AccountIndex(context.accounts);
  const category = accounts.byId(choice.categoryId);
  if (isCashAccount(category)) return saveFromLine(transferFromLine(line, (category as BankingAccount).id, choice.memo), null, files);
  if (!category) throw 'Add at least one line.';
  const payee = await payeeFor(choice.payeeName, new PayeeIndex(context.payees));
  const payeeId = payee?.id ?? null;
  let paying: { documents: DocumentPayment[]; controlId: number | null } | null = null;
  const receivableIn = category.subtype === 'receivable' && line.amount > 0;
  const payableOut = category.subtype === 'payable' && line.amount < 0;
  if (payeeId !== null && (receivableIn || payableOut)) {
    const owed = await openDocuments(receivableIn ? 'invoices' : 'bills', payeeId);
    const documents = documentsForAmount(Math.abs(line.amount), owed);
    if (documents) paying = { documents, controlId: owed.find((d) => d.id === documents[0].invoiceId)?.control_id ?? null };
  }
  return saveFromLine(transactionFromLine(line, accounts.byId(line.account_id), category, payeeId, choice.memo, paying), payee, files);
}

// The moving-in importers' name for the same recording.
export const addBankLine = recordBankLine;

// --- Split ------------------------------------------------------------------

export interface SplitDialogLine {
  categoryId: number | null;
  description: string;
  amountText: string;
}

// The footer of the Split dialog: what is left to assign, or too much.
export function splitFooter(lines: readonly SplitDialogLine[], target: number): string {
  const total = lines.reduce((sum, l) => sum + (parseMoney(l.amountText) ?? 0), 0);
  if (total === target) return 'Fully assigned';
  return total < target ? `${formatMoney(target - total)} left to assign` : `${formatMoney(total - target)} too much`;
}

export function splitTransaction(line: RecordLine, account: BankingAccount | null, dialog: { lines: readonly SplitDialogLine[]; memo: string }, payeeId: number | null): TransactionInput {
  const kind = bankLineKind(line, account);
  const sign = kind === 'expense' ? 1 : -1;
  const used = dialog.lines.filter((l) => l.amountText.trim() !== '' || l.description.trim() !== '');
  const amounts = used.map((l) => parseMoney(l.amountText));
  if (used.some((l, i) => amounts[i] === null || l.categoryId === null)) throw 'Fix the highlighted lines.';
  const total = amounts.reduce((sum: number, a) => sum + (a as number), 0);
  const target = Math.abs(line.amount);
  if (total !== target) throw `The lines add up to ${formatMoney(total)}; they need to total ${formatMoney(target)}.`;
  const splits: SplitInput[] = used.map((l, i) => {
    const split: SplitInput = { accountId: l.categoryId as number, amount: sign * (amounts[i] as number) };
    if (l.description.trim()) split.memo = l.description.trim();
    return split;
  });
  return {
    ...fromLine(line, kind),
    payeeId,
    memo: trimmed(dialog.memo) || line.description,
    splits: [{ accountId: line.account_id, amount: -sign * total }, ...splits],
  };
}

export async function recordSplitBankLine(
  line: RecordLine,
  dialog: { payeeName: string; lines: readonly SplitDialogLine[]; memo: string },
  context: RecordContext,
  files: readonly string[] = [],
): Promise<number> {
  const account = new AccountIndex(context.accounts).byId(line.account_id);
  // Checked before a payee is named for it.
  splitTransaction(line, account, dialog, null);
  const payee = await payeeFor(dialog.payeeName, new PayeeIndex(context.payees));
  return saveFromLine(splitTransaction(line, account, dialog, payee?.id ?? null), payee, files);
}

export const addSplitBankLine = recordSplitBankLine;

// --- Find a match -----------------------------------------------------------

export interface MatchChoice {
  // Open documents chosen, in the order listed; transactions in the order ticked.
  documents: readonly OpenDocument[];
  transactions: readonly Candidate[];
}

// "2 chosen · 150.00 of 200.00" and "Adds up", "50.00 short" or "10.00 over".
export function matchFooter(choice: MatchChoice, target: number): { chosen: string; balance: string; addsUp: boolean } {
  const sum = choice.documents.reduce((s, d) => s + d.open, 0) + choice.transactions.reduce((s, t) => s + Math.abs(t.amount), 0);
  const count = choice.documents.length + choice.transactions.length;
  const balance = sum === target ? 'Adds up' : sum < target ? `${formatMoney(target - sum)} short` : `${formatMoney(sum - target)} over`;
  return { chosen: `${count} chosen · ${formatMoney(sum)} of ${formatMoney(target)}`, balance, addsUp: count > 0 && sum === target };
}

const itemsWord = (n: number) => `${n} ${n === 1 ? 'item' : 'items'}`;

// The payment of chosen documents for one line: checks that they are one
// payee's and owed on a receivable or payable account.
export function documentPayment(line: RecordLine, documents: readonly OpenDocument[]): TransactionInput {
  const kind = line.amount > 0 ? 'invoice' : 'bill';
  if (new Set(documents.map((d) => d.payee_id)).size > 1) throw `Choose ${kind}s for one ${line.amount > 0 ? 'customer' : 'vendor'} at a time.`;
  const control = documents[0].control_id;
  if (control === null) throw `That ${kind} isn't in an ${line.amount > 0 ? 'A/R' : 'A/P'} account.`;
  const total = documents.reduce((s, d) => s + d.open, 0);
  const signed = line.amount > 0 ? total : -total;
  return {
    ...fromLine(line, line.amount > 0 ? 'payment' : 'bill_payment'),
    payeeId: documents[0].payee_id,
    memo: line.description,
    splits: [{ accountId: line.account_id, amount: signed }, { accountId: control, amount: -signed }],
    applications: documents.map((d) => ({ invoiceId: d.id, amount: d.open })),
  };
}

// The writes that ride along with a payment saved for a line that is also
// matched to transactions: the line, added by the save, becomes matched to
// the first transaction, with a match row for each and for the payment.
export function matchWithPaymentWrites(lineId: number, transactionIds: readonly number[]): Write[] {
  return [
    {
      sql: "UPDATE bank_lines SET status = 'matched', transaction_id = $1 WHERE id = $2 AND status = 'added' AND transaction_id = $3",
      params: [transactionIds[0], lineId, SAVED_ID],
    },
    ...[...transactionIds.map((id) => id as number | typeof SAVED_ID), SAVED_ID].map((id) => ({
      sql: 'INSERT INTO bank_line_matches (bank_line_id, transaction_id) VALUES ($1, $2)',
      params: [lineId, id],
    })),
  ];
}

const documentWord = (d: OpenDocument, kind: string) => d.number || kind;

// The Find a match dialog's Match: answers the message to show. The files
// chosen on the lines go with the match or the payment, in the same write.
export async function finishMatch(lines: readonly RecordLine[], choice: MatchChoice, files: readonly string[] = []): Promise<string> {
  const transactionIds = choice.transactions.map((t) => t.transactionId);
  if (lines.length > 1) {
    await matchBankLines(
      lines.map((l) => l.id),
      transactionIds,
      files,
    );
    return `Matched ${lines.length} lines to ${itemsWord(transactionIds.length)}.`;
  }
  const [line] = lines;
  if (choice.documents.length === 0) {
    await matchBankLine(line.id, transactionIds, files);
    return `Matched ${line.description} to ${itemsWord(transactionIds.length)}.`;
  }
  const payment = documentPayment(line, choice.documents);
  if (transactionIds.length === 0) {
    await saveFromLine(payment, null, files);
    const kind = line.amount > 0 ? 'invoice' : 'bill';
    return `Recorded ${line.description} as payment of ${choice.documents.map((d) => documentWord(d, kind)).join(', ')}.`;
  }
  // One write: the payment, and the line matched to the transactions and it.
  await saveFromLine(payment, null, files, matchWithPaymentWrites(line.id, transactionIds));
  return `Matched ${line.description} to ${itemsWord(transactionIds.length + 1)}.`;
}

export interface MatchLists {
  documents: OpenDocument[];
  transactions: Candidate[];
  // True while the documents are only the line's payee's (no search typed).
  limitedToPayee: boolean;
}

const amountTexts = (cents: number) => [formatMoney(Math.abs(cents)), (Math.abs(cents) / 100).toFixed(2)];

// What the Find a match dialog lists. Documents: the chosen ones, and those
// whose payee, number or amount holds the search; without a search only the
// line's payee's (when it has one); the payee's first, then by date.
// Transactions of the line's sign: the chosen ones, and, when within the 60
// days asked for, those whose label or amount holds the search; nearest first.
export function findMatchLists(input: {
  documents: readonly OpenDocument[];
  candidates: readonly Candidate[];
  line: Pick<BankLine, 'date' | 'amount'>;
  payeeName: string;
  search: string;
  within60: boolean;
  chosenDocuments: ReadonlySet<number>;
  chosenTransactions: ReadonlySet<number>;
}): MatchLists {
  const search = input.search.trim().toLowerCase();
  const payee = input.payeeName.trim().toLowerCase();
  const limitedToPayee = search === '' && payee !== '';
  const isPayees = (d: OpenDocument) => (d.payee ?? '').toLowerCase() === payee;
  const holds = (...texts: (string | null)[]) => texts.some((text) => (text ?? '').toLowerCase().includes(search));
  const documents = input.documents
    .filter((d) => {
      if (input.chosenDocuments.has(d.id)) return true;
      if (search !== '') return holds(d.payee, d.number, ...amountTexts(d.open));
      return !limitedToPayee || isPayees(d);
    })
    .sort((a, b) => Number(isPayees(b)) - Number(isPayees(a)) || (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
  const day = Date.parse(input.line.date);
  const distance = (c: Candidate) => Math.abs(Date.parse(c.date) - day) / 86_400_000;
  const transactions = input.candidates
    .filter((c) => Math.sign(c.amount) === Math.sign(input.line.amount))
    .filter((c) => {
      if (input.chosenTransactions.has(c.transactionId)) return true;
      if (input.within60 && distance(c) > 60) return false;
      return search === '' || holds(c.label, ...amountTexts(c.amount));
    })
    .sort((a, b) => distance(a) - distance(b));
  return { documents, transactions, limitedToPayee };
}

// "No open invoices for Ann and nothing in this account waiting for a match.
// Search to see others." when nothing is listed.
export function nothingToMatchText(lineCount: number, kind: 'invoice' | 'bill', payeeName: string): string {
  if (lineCount > 1) return 'Nothing in this account waiting for a match. Search to see others.';
  const whose = payeeName.trim() ? ` for ${payeeName.trim()}` : '';
  return `No open ${kind}s${whose} and nothing in this account waiting for a match. Search to see others.`;
}

// --- Many lines at once -----------------------------------------------------

export interface ListedLine {
  line: RecordLine;
  candidate: Candidate | null;
  choice: RecordChoice;
}

const linesWord = (n: number) => `${n} ${n === 1 ? 'line' : 'lines'}`;

// "Add selected", in the order listed, each line once: matched when it has
// a candidate (a pair with its partner), recorded when it has a category,
// else left. The first failure stops the run; what was done stays.
export async function addSelected(listed: readonly ListedLine[], context: RecordContext, reloadPayees: () => Promise<BankingPayee[]>): Promise<string> {
  const done = new Set<number>();
  let added = 0;
  let left = 0;
  let payees = context.payees;
  for (const { line, candidate, choice } of listed) {
    if (done.has(line.id)) continue;
    if (candidate?.lines) {
      await matchBankLines(candidate.lines, [candidate.transactionId]);
      candidate.lines.forEach((id) => done.add(id));
      added += candidate.lines.length;
    } else if (candidate) {
      await matchBankLine(line.id, matchTargets(candidate));
      added++;
    } else if (choice.categoryId !== null) {
      const known = new PayeeIndex(payees).named(choice.payeeName);
      await recordBankLine(line, choice, { accounts: context.accounts, payees });
      if (!known && choice.payeeName.trim() !== '') payees = await reloadPayees();
      added++;
    } else left++;
    done.add(line.id);
  }
  const rest = left > 0 ? ` ${linesWord(left)} still ${left === 1 ? 'needs' : 'need'} a category.` : '';
  return `Added ${linesWord(added)}.${rest}`;
}

// After an import: every waiting line of the account without a match
// candidate whose first rule adds automatically (with a category) is
// recorded as that rule says. A line that fails is left for review.
export async function autoAddByRules(accountId: number, context: RecordContext): Promise<number> {
  const lines = await loadBankLines(accountId, ['new']);
  if (lines.length === 0) return 0;
  const rules = orderedRules(await loadBankRules());
  if (!rules.some((rule) => rule.auto_add && rule.category_id !== null)) return 0;
  const dates = lines.map((l) => l.date).sort();
  const window = { from: addDays(dates[0], -10), to: addDays(dates[dates.length - 1], 10) };
  const candidates = matchCandidates(lines, await unmatchedAccountTransactions(accountId, window));
  const payees = new PayeeIndex(context.payees);
  let recorded = 0;
  for (const line of lines) {
    if (candidates.has(line.id)) continue;
    const rule = rules.find((r) => ruleMatches(r, line));
    if (!rule?.auto_add || rule.category_id === null) continue;
    try {
      await recordBankLine(line, { payeeName: payees.byId(rule.payee_id)?.name ?? '', categoryId: rule.category_id, memo: rule.memo }, context);
      recorded++;
    } catch {
      // Left waiting for review, where its own button shows what is wrong.
    }
  }
  return recorded;
}
