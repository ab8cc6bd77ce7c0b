// Opening balances from the old application's Trial Balance: reading the
// report, matching its lines to the chart of accounts, and setting every
// account's opening-balance entry in one run.
import { AccountIndex } from '../banking';
import { addDays, formatDate } from '../format';
import { ACCOUNT_KINDS, OPENING_BALANCE_EQUITY, loadAccounts, loadTransaction, replaceTransactions, type AccountRow, type TransactionInput } from '../ledger';
import { openingEntriesBefore } from '../reports';
import { selectRows } from '../db';
import { runImport } from './importRun';
import { findHeaderRow } from './headers';
import { cellText, isBlank, isTotalRow, moneyOrZero, plural, titleDate } from './reportRows';
import { guessTrialBalanceKind, trialBalanceSection } from './trialBalanceKinds';
import { AccountCodes, openingEquityForRun, queueAccount, ReservedIds } from './runAdditions';
import { shortAccountNames } from './accountList';

export interface TrialBalanceLine {
  name: string;
  // Cents, debit positive.
  amount: number;
  // The kind of the report section the line sits in, when it has sections.
  section?: string | null;
}

export interface TrialBalance {
  asOf: string | null;
  lines: TrialBalanceLine[];
  debits: number;
  credits: number;
  zero: number;
  // The names of the lines whose balance is zero: an account of the books
  // among them loses the opening balance an earlier import gave it.
  zeroNames: string[];
  missingColumns: boolean;
}

const startsWith = (cell: string, word: string) => cell.trim().toLowerCase().startsWith(word);
const isNameHeader = (cell: string) => /account|name/.test(cell.toLowerCase());
// One column of signed balances, as an accountant's or another application's
// trial balance may have instead of Debit and Credit.
const isBalanceHeader = (cell: string) => /^((closing|ending|end|net|account) )?(balance|amount)\b/.test(cell.trim().toLowerCase());

// A balance written with its side: "1,250.00 Dr", "Cr 300.00", "(300.00)",
// "-300.00". Blank or unreadable counts as 0.
export function signedBalance(text: string | undefined): number {
  const written = (text ?? '').trim();
  const side = /^(dr|cr)\.?\s*|\s*(dr|cr)\.?$/i.exec(written);
  const amount = moneyOrZero(side ? written.replace(side[0], '') : written);
  return side && (side[1] ?? side[2]).toLowerCase() === 'cr' ? -Math.abs(amount) : amount;
}

interface TrialColumns {
  name: number;
  amount: (row: readonly string[]) => number;
  blank: (row: readonly string[]) => boolean;
}

// Debit and Credit columns, else one balance column beside a name column.
function trialColumns(header: readonly string[]): TrialColumns | null {
  const named = header.findIndex(isNameHeader);
  const debit = header.findIndex((c) => startsWith(c, 'debit'));
  const credit = header.findIndex((c) => startsWith(c, 'credit'));
  if (debit >= 0 && credit >= 0) {
    return {
      name: named < 0 ? 0 : named,
      amount: (row) => moneyOrZero(row[debit]) - moneyOrZero(row[credit]),
      blank: (row) => isBlank(row[debit]) && isBlank(row[credit]),
    };
  }
  const balance = header.findIndex(isBalanceHeader);
  if (named < 0 || balance < 0) return null;
  return { name: named, amount: (row) => signedBalance(row[balance]), blank: (row) => isBlank(row[balance]) };
}

export function parseTrialBalance(rows: readonly (readonly string[])[]): TrialBalance {
  const empty: TrialBalance = { asOf: null, lines: [], debits: 0, credits: 0, zero: 0, zeroNames: [], missingColumns: true };
  const header = findHeaderRow(rows, trialColumns);
  if (!header) return empty;
  const columns = header.found;

  const result: TrialBalance = { ...empty, asOf: titleDate(rows, header.at), missingColumns: false };
  let section: string | null = null;
  for (const row of rows.slice(header.at + 1)) {
    const name = cellText(row, columns.name);
    if (name === '' || isTotalRow(name)) continue;
    if (columns.blank(row)) {
      section = trialBalanceSection(name) ?? section;
      continue;
    }
    const amount = columns.amount(row);
    if (amount === 0) {
      result.zero += 1;
      result.zeroNames.push(name);
      continue;
    }
    result.lines.push(section ? { name, amount, section } : { name, amount });
    if (amount > 0) result.debits += amount;
    else result.credits -= amount;
  }
  return result;
}

// The kind a matched account stands for when guessing the kind of the
// unmatched lines after it (a trial balance lists accounts grouped by type).
export function kindOfAccount(type: string, costOfSales: boolean | number): string {
  if (type === 'asset') return 'other_asset';
  if (type === 'liability') return 'other_liability';
  if (type === 'equity') return 'equity';
  if (type === 'income') return 'income';
  return costOfSales ? 'cogs' : 'expense';
}

// The name and last four digits of an account made from a report line:
// "Expenses:Office (1234)" → Office, 1234 (the whole name, when `lastPart`
// is false).
export function accountNameParts(name: string, lastPart = true): { name: string; last4: string | null } {
  const last = lastPart ? name.slice(name.lastIndexOf(':') + 1).trim() : name.trim();
  const digits = /\s*\(\s*(\d{4})\s*\)\s*$/.exec(last);
  return digits ? { name: last.slice(0, digits.index).trim(), last4: digits[1] } : { name: last, last4: null };
}

const isEquityName = (name: string) => accountNameParts(name).name.toLowerCase() === OPENING_BALANCE_EQUITY.toLowerCase();

export interface PlannedBalance {
  name: string;
  amount: number;
  accountId: number | null;
  kindId: string;
  // The line of Opening Balance Equity itself, before the account exists:
  // it is the other side of every entry, so it gets none of its own.
  equity?: boolean;
  // Other lines of the file that went to the same account, added in.
  combined?: string[];
  // For a line that becomes a new account: its name and last digits.
  newName?: string;
  last4?: string | null;
}

export type PlanAccount = Pick<AccountRow, 'id' | 'name' | 'type' | 'subtype' | 'is_active' | 'account_last4' | 'cost_of_sales' | 'detail'>;

function kindIdOf(account: PlanAccount): string {
  const sameClass = ACCOUNT_KINDS.filter(
    (k) => k.type === account.type && k.subtype === (account.subtype ?? null) && k.costOfSales === Boolean(account.cost_of_sales),
  );
  return (sameClass.find((k) => k.detail === (account.detail ?? null)) ?? sameClass[0])?.id ?? kindOfAccount(account.type, account.cost_of_sales);
}

// Lines of the file are matched in file order; `zeroNames` are lines of no
// balance, planned only when they name an account of the books (its opening
// balance is cleared).
export function planTrialBalance(
  lines: readonly TrialBalanceLine[],
  accounts: readonly PlanAccount[],
  zeroNames: readonly string[] = [],
): PlannedBalance[] {
  const index = new AccountIndex(accounts);
  const byId = new Map(accounts.map((a) => [a.id, a]));
  const hasSubtype = (subtype: string) => accounts.some((a) => a.subtype === subtype);
  const planned: PlannedBalance[] = [];
  // One balance per account, and per unmatched name: two lines of the file
  // that name one account add up, and the preview says so.
  const byAccount = new Map<number, PlannedBalance>();
  const byNewName = new Map<string, PlannedBalance>();
  const combine = (into: PlannedBalance, line: TrialBalanceLine) => {
    into.amount += line.amount;
    into.combined = [...(into.combined ?? []), line.name];
  };
  let lastKind: string | null = null;
  for (const line of lines) {
    const accountId = index.fromHint(line.name, null);
    const account = accountId === null ? undefined : byId.get(accountId);
    if (account) {
      lastKind = kindOfAccount(account.type, account.cost_of_sales);
      const earlier = byAccount.get(account.id);
      if (earlier) {
        combine(earlier, line);
        continue;
      }
      const balance = { name: line.name, amount: line.amount, accountId: account.id, kindId: kindIdOf(account) };
      byAccount.set(account.id, balance);
      planned.push(balance);
      continue;
    }
    if (isEquityName(line.name)) {
      planned.push({ name: line.name, amount: line.amount, accountId: null, kindId: 'equity', equity: true });
      continue;
    }
    const key = line.name.trim().toLowerCase();
    const earlier = byNewName.get(key);
    if (earlier) {
      combine(earlier, line);
      continue;
    }
    let kindId = guessTrialBalanceKind(line.name, line.amount, { section: line.section ?? null, lastKind });
    if (kindId === 'receivable' && hasSubtype('receivable')) kindId = 'other_asset';
    if (kindId === 'payable' && hasSubtype('payable')) kindId = 'other_liability';
    const balance: PlannedBalance = { name: line.name, amount: line.amount, accountId: null, kindId };
    byNewName.set(key, balance);
    planned.push(balance);
  }
  nameNewAccounts(planned.filter((p) => p.accountId === null && !p.equity), accounts);
  for (const name of zeroNames) {
    const accountId = index.fromHint(name, null);
    const account = accountId === null ? undefined : byId.get(accountId);
    if (account && !byAccount.has(account.id)) {
      const cleared = { name, amount: 0, accountId: account.id, kindId: kindIdOf(account) };
      byAccount.set(account.id, cleared);
      planned.push(cleared);
    }
  }
  return planned;
}

// The names new accounts get: the last part of the line's name, unless
// another new account or one of the books has that name; then the whole
// name, written "Utilities: Gas", so two sub-accounts never share a name.
function nameNewAccounts(balances: PlannedBalance[], accounts: readonly PlanAccount[]): void {
  const shortNames = shortAccountNames(balances.map((b) => b.name));
  const taken = new Set(accounts.map((a) => a.name.trim().toLowerCase()));
  balances.forEach((balance, i) => {
    const short = accountNameParts(shortNames[i], false);
    const whole = accountNameParts(balance.name.trim().replace(/\s*:\s*/g, ': '), false);
    const parts = taken.has(short.name.toLowerCase()) ? whole : short;
    balance.newName = parts.name;
    balance.last4 = parts.last4;
    taken.add(parts.name.toLowerCase());
  });
}

// --- Opening-balance entries -----------------------------------------------------

export interface OpeningEntry {
  txnId: number;
  date: string;
  amount: number;
}

// Each account's opening-balance entry: its earliest journal (by date, then
// id) that also has a line on Opening Balance Equity. One query for the
// whole chart.
export async function openingEntries(): Promise<Map<number, OpeningEntry>> {
  const rows = await selectRows<OpeningEntry & { accountId: number }>(
    `SELECT accountId, txnId, date, amount FROM (
       SELECT s.account_id AS accountId, t.id AS txnId, t.date AS date, s.amount AS amount,
              ROW_NUMBER() OVER (PARTITION BY s.account_id ORDER BY t.date, t.id) AS n
         FROM splits s JOIN transactions t ON t.id = s.transaction_id
        WHERE t.kind = 'journal'
          AND s.account_id NOT IN (SELECT id FROM accounts WHERE type = 'equity' AND LOWER(name) = LOWER($1))
          AND EXISTS (SELECT 1 FROM splits o JOIN accounts oa ON oa.id = o.account_id
                       WHERE o.transaction_id = t.id AND oa.type = 'equity' AND LOWER(oa.name) = LOWER($1)))
     WHERE n = 1`,
    [OPENING_BALANCE_EQUITY],
  );
  return new Map(rows.map((r) => [r.accountId, { txnId: r.txnId, date: r.date, amount: r.amount }]));
}

// An opening entry written again with another date and amount, memos kept:
// the record that replaces it in the run's one replace_transactions.
export async function rewrittenEntry(entry: OpeningEntry, account: Pick<AccountRow, 'id' | 'name'>, date: string, amount: number): Promise<TransactionInput> {
  const txn = await loadTransaction(entry.txnId);
  if (!txn) throw new Error(`The opening balance entry of ${account.name} was deleted meanwhile; close this and import the file again.`);
  const own = txn.splits.find((s) => s.accountId === account.id);
  const other = txn.splits.filter((s) => s.accountId !== account.id);
  if (!own || other.length !== 1 || txn.splits.length !== 2) {
    throw new Error(
      `The opening balance entry of ${account.name} has more lines than its own and ${OPENING_BALANCE_EQUITY}; edit it in the Journal to those two lines, then import again.`,
    );
  }
  const { id: _ownId, ...ownLine } = own;
  const { id: _otherId, ...otherLine } = other[0];
  return { ...txn, date, splits: [{ ...ownLine, amount }, { ...otherLine, amount: -amount }] };
}

// --- Setting the balances --------------------------------------------------------

export interface SetBalancesResult {
  count: number;
  added: number;
  // The year so far an earlier import brought over (as one entry per
  // account, or split into months) was replaced: a split into months is gone.
  yearSoFarReplaced: boolean;
  text: string;
}

export function setBalancesText(count: number, added: number, asOf: string): string {
  const adding = added > 0 ? `, adding ${added}` : '';
  return `Set opening balances for ${plural(count, 'account')} as of ${formatDate(asOf)}${adding}. Import bank transactions from ${formatDate(addDays(asOf, 1))} on.`;
}

interface BalanceTarget {
  account: Pick<AccountRow, 'id' | 'name'>;
  amount: number;
}

const openingJournal = (target: BalanceTarget, asOf: string, equityId: number): TransactionInput => ({
  kind: 'journal',
  date: asOf,
  memo: `Opening balance: ${target.account.name}`,
  splits: [
    { accountId: target.account.id, amount: target.amount },
    { accountId: equityId, amount: -target.amount },
  ],
});

// The entries that set the balances. The year so far of the income and
// expense accounts, whether one entry per account or split into months, is
// replaced whole by one entry per account (those the file doesn't name keep
// their totals); any other account's own opening entry is rewritten, or
// deleted for a balance of zero.
async function openingWrites(targets: readonly BalanceTarget[], asOf: string, equityId: number, yearSoFarBefore: string) {
  const [entries, yearSoFar] = await Promise.all([openingEntries(), openingEntriesBefore(yearSoFarBefore)]);
  const inYearSoFar = new Set(yearSoFar.ids);
  const deletes = new Set<number>(yearSoFar.ids);
  const creates: TransactionInput[] = [];
  for (const target of targets) {
    const entry = entries.get(target.account.id);
    if (entry && !inYearSoFar.has(entry.txnId) && !deletes.has(entry.txnId)) {
      deletes.add(entry.txnId);
      if (target.amount !== 0) creates.push(await rewrittenEntry(entry, target.account, asOf, target.amount));
    } else if (target.amount !== 0) {
      creates.push(openingJournal(target, asOf, equityId));
    }
  }
  const named = new Set(targets.map((t) => t.account.id));
  const kept = [...yearSoFar.totals].filter(([id, total]) => !named.has(id) && total !== 0);
  if (kept.length > 0) {
    const names = new Map((await loadAccounts()).map((a) => [a.id, a]));
    for (const [id, total] of kept) {
      const account = names.get(id);
      if (account) creates.push(openingJournal({ account, amount: total }, asOf, equityId));
    }
  }
  return { deletes: [...deletes], creates, yearSoFarReplaced: yearSoFar.ids.length > 0 };
}

// Adds the missing accounts and sets every planned balance as of the date,
// all in one run: the accounts are taken back when the entries can't be
// saved. The start date is the caller's to save, after success; `booksStart`
// is the one saved before, if any (the year so far lies before it).
export async function setOpeningBalances(
  plan: readonly PlannedBalance[],
  asOf: string,
  accounts: readonly AccountRow[],
  booksStart: string | null = null,
): Promise<SetBalancesResult> {
  const newStart = addDays(asOf, 1);
  const result = await runImport(async (run) => {
    const codes = new AccountCodes(accounts);
    const equityId = await openingEquityForRun(run, accounts, codes);
    const byId = new Map(accounts.map((a) => [a.id, a]));
    const targets: BalanceTarget[] = [];
    let added = 0;
    const ids = await ReservedIds.of('accounts', plan.filter((b) => b.accountId === null && !b.equity).length);
    for (const balance of plan) {
      if (balance.accountId === equityId || balance.equity) continue;
      const known = balance.accountId === null ? undefined : byId.get(balance.accountId);
      if (known) {
        targets.push({ account: known, amount: balance.amount });
        continue;
      }
      const parts = balance.newName ? { name: balance.newName, last4: balance.last4 ?? null } : accountNameParts(balance.name);
      const id = await queueAccount(run, codes, { name: parts.name, kindId: balance.kindId, last4: parts.last4 }, ids);
      targets.push({ account: { id, name: parts.name }, amount: balance.amount });
      added += 1;
    }
    await run.flush();
    const yearSoFarBefore = booksStart && booksStart > newStart ? booksStart : newStart;
    const writes = await openingWrites(targets, asOf, equityId, yearSoFarBefore);
    await replaceTransactions(writes.deletes, writes.creates);
    return { count: targets.filter((t) => t.amount !== 0).length, added, yearSoFarReplaced: writes.yearSoFarReplaced };
  });
  return { ...result, text: setBalancesText(result.count, result.added, asOf) };
}
