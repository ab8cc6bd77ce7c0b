// Opening balances from the old application's Trial Balance: reading the
// report, matching its lines to the chart of accounts, and setting every
// account's opening-balance entry in one run.
import { AccountIndex } from '../banking';
import { addDays, formatDate } from '../format';
import { ACCOUNT_KINDS, OPENING_BALANCE_EQUITY, loadTransaction, replaceTransactions, type AccountRow, type TransactionInput } from '../ledger';
import { selectRows } from '../db';
import { runImport } from './importRun';
import { cellText, isBlank, isTotalRow, moneyOrZero, titleDate } from './reportRows';
import { AccountCodes, openingEquityForRun, queueAccount, ReservedIds } from './runAdditions';
import { kindFromCategoryName } from './accountList';

export interface TrialBalanceLine {
  name: string;
  // Cents, debit positive.
  amount: number;
}

export interface TrialBalance {
  asOf: string | null;
  lines: TrialBalanceLine[];
  debits: number;
  credits: number;
  zero: number;
  missingColumns: boolean;
}

const HEADER_SEARCH_ROWS = 15;

const startsWith = (cell: string, word: string) => cell.trim().toLowerCase().startsWith(word);

export function parseTrialBalance(rows: readonly (readonly string[])[]): TrialBalance {
  const empty: TrialBalance = { asOf: null, lines: [], debits: 0, credits: 0, zero: 0, missingColumns: true };
  const headerRow = rows
    .slice(0, HEADER_SEARCH_ROWS)
    .findIndex((row) => row.some((c) => startsWith(c, 'debit')) && row.some((c) => startsWith(c, 'credit')));
  if (headerRow < 0) return empty;
  const header = rows[headerRow];
  const debit = header.findIndex((c) => startsWith(c, 'debit'));
  const credit = header.findIndex((c) => startsWith(c, 'credit'));
  const named = header.findIndex((c) => /account|name/.test(c.toLowerCase()));
  const nameColumn = named < 0 ? 0 : named;

  const result: TrialBalance = { ...empty, asOf: titleDate(rows, headerRow), missingColumns: false };
  for (const row of rows.slice(headerRow + 1)) {
    const name = cellText(row, nameColumn);
    if (name === '' || isTotalRow(name)) continue;
    if (isBlank(row[debit]) && isBlank(row[credit])) continue;
    const amount = moneyOrZero(row[debit]) - moneyOrZero(row[credit]);
    if (amount === 0) {
      result.zero += 1;
      continue;
    }
    result.lines.push({ name, amount });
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
// "Expenses:Office (1234)" → Office, 1234.
export function accountNameParts(name: string): { name: string; last4: string | null } {
  const last = name.slice(name.lastIndexOf(':') + 1).trim();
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
}

export type PlanAccount = Pick<AccountRow, 'id' | 'name' | 'type' | 'subtype' | 'is_active' | 'account_last4' | 'cost_of_sales' | 'detail'>;

function kindIdOf(account: PlanAccount): string {
  const sameClass = ACCOUNT_KINDS.filter(
    (k) => k.type === account.type && k.subtype === (account.subtype ?? null) && k.costOfSales === Boolean(account.cost_of_sales),
  );
  return (sameClass.find((k) => k.detail === (account.detail ?? null)) ?? sameClass[0])?.id ?? kindOfAccount(account.type, account.cost_of_sales);
}

export function planTrialBalance(lines: readonly TrialBalanceLine[], accounts: readonly PlanAccount[]): PlannedBalance[] {
  const index = new AccountIndex(accounts);
  const byId = new Map(accounts.map((a) => [a.id, a]));
  const hasSubtype = (subtype: string) => accounts.some((a) => a.subtype === subtype);
  const planned: PlannedBalance[] = [];
  // One balance per account, and per unmatched name: two lines of the file
  // that name one account add up.
  const byAccount = new Map<number, PlannedBalance>();
  const byNewName = new Map<string, PlannedBalance>();
  let lastKind: string | null = null;
  for (const line of lines) {
    const accountId = index.fromHint(line.name, null);
    const account = accountId === null ? undefined : byId.get(accountId);
    if (account) {
      lastKind = kindOfAccount(account.type, account.cost_of_sales);
      const earlier = byAccount.get(account.id);
      if (earlier) {
        earlier.amount += line.amount;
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
    const key = line.name.toLowerCase();
    const earlier = byNewName.get(key);
    if (earlier) {
      earlier.amount += line.amount;
      continue;
    }
    let kindId = kindFromCategoryName(line.name) ?? lastKind ?? (line.amount > 0 ? 'expense' : 'income');
    if (kindId === 'receivable' && hasSubtype('receivable')) kindId = 'other_asset';
    if (kindId === 'payable' && hasSubtype('payable')) kindId = 'other_liability';
    const balance = { name: line.name, amount: line.amount, accountId: null, kindId };
    byNewName.set(key, balance);
    planned.push(balance);
  }
  return planned;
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
export async function rewrittenEntry(entry: OpeningEntry, accountId: number, date: string, amount: number): Promise<TransactionInput> {
  const txn = await loadTransaction(entry.txnId);
  if (!txn) throw new Error('The opening balance entry no longer exists.');
  const own = txn.splits.find((s) => s.accountId === accountId);
  const other = txn.splits.filter((s) => s.accountId !== accountId);
  if (!own || other.length !== 1 || txn.splits.length !== 2) {
    throw new Error("That opening balance entry has an unexpected shape; edit it in the Journal.");
  }
  const { id: _ownId, ...ownLine } = own;
  const { id: _otherId, ...otherLine } = other[0];
  return { ...txn, date, splits: [{ ...ownLine, amount }, { ...otherLine, amount: -amount }] };
}

// --- Setting the balances --------------------------------------------------------

export interface SetBalancesResult {
  count: number;
  added: number;
  text: string;
}

export function setBalancesText(count: number, added: number, asOf: string): string {
  const adding = added > 0 ? `, adding ${added}` : '';
  return `Set opening balances for ${count} accounts as of ${formatDate(asOf)}${adding}. Import bank transactions from ${formatDate(addDays(asOf, 1))} on.`;
}

// Adds the missing accounts and sets every planned balance as of the date,
// all in one run: the accounts are taken back when the entries can't be
// saved. The start date is the caller's to save, after success.
export async function setOpeningBalances(plan: readonly PlannedBalance[], asOf: string, accounts: readonly AccountRow[]): Promise<SetBalancesResult> {
  const { count, added } = await runImport(async (run) => {
    const codes = new AccountCodes(accounts);
    const equityId = await openingEquityForRun(run, accounts, codes);
    const targets: { accountId: number; name: string; amount: number }[] = [];
    let addedCount = 0;
    const ids = await ReservedIds.of('accounts', plan.filter((b) => b.accountId === null && !b.equity).length);
    for (const balance of plan) {
      if (balance.accountId === equityId) continue;
      if (balance.equity) continue;
      let accountId = balance.accountId;
      let name = accounts.find((a) => a.id === accountId)?.name ?? balance.name;
      if (accountId === null) {
        const parts = accountNameParts(balance.name);
        name = parts.name;
        accountId = await queueAccount(run, codes, { name: parts.name, kindId: balance.kindId, last4: parts.last4 }, ids);
        addedCount += 1;
      }
      targets.push({ accountId, name, amount: balance.amount });
    }
    await run.flush();
    const entries = await openingEntries();
    const deletes = new Set<number>();
    const creates: TransactionInput[] = [];
    for (const target of targets) {
      const entry = entries.get(target.accountId);
      if (entry && !deletes.has(entry.txnId)) {
        creates.push(await rewrittenEntry(entry, target.accountId, asOf, target.amount));
        deletes.add(entry.txnId);
        continue;
      }
      creates.push({
        kind: 'journal',
        date: asOf,
        memo: `Opening balance: ${target.name}`,
        splits: [
          { accountId: target.accountId, amount: target.amount },
          { accountId: equityId, amount: -target.amount },
        ],
      });
    }
    await replaceTransactions([...deletes], creates);
    return { count: targets.length, added: addedCount };
  });
  return { count, added, text: setBalancesText(count, added, asOf) };
}
