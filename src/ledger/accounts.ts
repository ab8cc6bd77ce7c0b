// The chart of accounts as the whole front end sees it: the accounts table,
// the kinds the user picks from, the rules that keep the chart consistent,
// new account numbers, the opening-balance entry of bank and card accounts,
// and the lists that hide and order accounts in Banking.
import { getDatabase, newRowId, saveTogether, selectRows as select, type SqlValue, type Write } from '../db';
import { announceSettingsChanged, loadSettings, saveSetting, settingWrite } from '../companyData';
import { errorText, invoke } from '../shell';
import { loadTransaction, saveTransactions, type TransactionSave } from './transactions';
import type { SplitInput } from './types';
import type { AccountType } from './vocabulary';

export interface AccountRow {
  id: number;
  code: string | null;
  name: string;
  type: AccountType | string;
  subtype: string | null;
  parent_id: number | null;
  description: string | null;
  is_active: number;
  institution: string | null;
  account_last4: string | null;
  credit_limit: number | null;
  cost_of_sales: number;
  detail: string | null;
  opened_on: string | null;
  cash_flow: string | null;
}

export interface AccountInput {
  code: string;
  name: string;
  type: string;
  subtype: string | null;
  description: string;
  isActive: boolean;
  institution: string;
  accountLast4: string;
  creditLimit: number | null;
  costOfSales: boolean | null;
  detail: string | null;
  cashFlow: string | null;
}

export const SUBTYPE_CHOICES: Readonly<Record<string, readonly { value: string | null; label: string }[]>> = {
  asset: [
    { value: 'bank', label: 'Bank account (checking, savings, cash)' },
    { value: 'receivable', label: 'Accounts receivable (A/R)' },
    { value: null, label: 'Other asset (equipment, deposits, …)' },
  ],
  liability: [
    { value: 'credit_card', label: 'Credit card' },
    { value: 'payable', label: 'Accounts payable (A/P)' },
    { value: null, label: 'Other liability (loans, taxes owed, …)' },
  ],
};

export interface AccountKind {
  id: string;
  label: string;
  group: string;
  type: AccountType;
  subtype: string | null;
  detail: string | null;
  costOfSales: boolean;
  classified: string;
  hint: string;
}

const BANK_GROUP = 'Bank, card, and loan accounts';
const OWNED_GROUP = 'Owed to you and things you own';
const OWED_GROUP = 'What you owe';
const OWNER_GROUP = 'Owner';
const RESULT_GROUP = 'Income and expenses';

function kind(
  id: string,
  label: string,
  group: string,
  type: AccountType,
  subtype: string | null,
  detail: string | null,
  costOfSales: boolean,
  classified: string,
  hint: string,
): AccountKind {
  return { id, label, group, type, subtype, detail, costOfSales, classified, hint };
}

export const ACCOUNT_KINDS: readonly AccountKind[] = [
  kind('checking', 'Checking', BANK_GROUP, 'asset', 'bank', 'checking', false, 'Asset · Bank account',
    'Your everyday account. In Banking, where you import and reconcile it.'),
  kind('savings', 'Savings', BANK_GROUP, 'asset', 'bank', 'savings', false, 'Asset · Bank account',
    'Money set aside. Moving money from checking is a transfer, not an expense.'),
  kind('money_market', 'Money market', BANK_GROUP, 'asset', 'bank', 'money_market', false, 'Asset · Bank account',
    'A savings account that earns more interest. Interest it pays is income.'),
  kind('cash', 'Cash or petty cash', BANK_GROUP, 'asset', 'bank', 'cash', false, 'Asset · Cash',
    'Cash on hand. Record what you spend from it like any bank account.'),
  kind('payment_processor', 'Payment processor', BANK_GROUP, 'asset', 'bank', 'payment_processor', false, 'Asset · Bank account',
    "Money held by Stripe, PayPal or Square until it's paid out. Each payout is a transfer to your bank."),
  kind('credit_card', 'Credit card', BANK_GROUP, 'liability', 'credit_card', 'credit_card', false, 'Liability · Credit card',
    'What you owe on the card. In Banking, where you import and reconcile it.'),
  kind('line_of_credit', 'Line of credit', BANK_GROUP, 'liability', 'credit_card', 'line_of_credit', false, 'Liability · Line of credit',
    'Borrow and repay as you go. Import statements and reconcile it like a card.'),
  kind('loan', 'Loan', BANK_GROUP, 'liability', 'credit_card', 'loan', false, 'Liability · Loan',
    'What you still owe. Each payment from checking lowers it by the principal; the interest part is an expense.'),
  kind('receivable', 'Accounts receivable', OWNED_GROUP, 'asset', 'receivable', null, false, 'Asset · Accounts receivable',
    'What customers owe on invoices. You only need one; invoices use it automatically.'),
  kind('inventory', 'Inventory', OWNED_GROUP, 'asset', null, 'inventory', false, 'Asset · Inventory',
    'The value of materials and goods on hand, kept up to date with a month-end entry or as you buy and sell. The Monthly snapshot reads it.'),
  kind('fixed_asset', 'Equipment, vehicles, or property', OWNED_GROUP, 'asset', null, 'fixed_asset', false, 'Asset · Fixed asset',
    'Something the business owns and keeps using for years, and improvements to it. Shows under Fixed assets on the Balance Sheet.'),
  kind('other_asset', 'Other asset', OWNED_GROUP, 'asset', null, null, false, 'Asset',
    'Money the business is owed outside invoices (deposits, loans you made) or has paid ahead.'),
  kind('other_liability', 'Taxes owed or other liability', OWED_GROUP, 'liability', null, null, false, 'Liability',
    "Money you're holding for someone else (sales tax, payroll withholding), or owe outside a bank (e.g. to the owner)."),
  kind('payable', 'Accounts payable', OWED_GROUP, 'liability', 'payable', null, false, 'Liability · Accounts payable',
    'What you owe vendors on bills. You only need one; bills use it automatically.'),
  kind('equity', "Owner's investment or draws", OWNER_GROUP, 'equity', null, null, false, 'Equity',
    'Money the owner puts in or takes out. Not income or an expense.'),
  kind('income', 'Income', RESULT_GROUP, 'income', null, null, false, 'Income',
    'Money you earn: sales, services, interest. On the Profit & Loss.'),
  kind('expense', 'Expense', RESULT_GROUP, 'expense', null, null, false, 'Expense',
    'What it costs to run the business: rent, supplies, fees. On the Profit & Loss.'),
  kind('cogs', 'Cost of goods sold', RESULT_GROUP, 'expense', null, null, true, 'Expense · Cost of goods sold',
    'Materials, parts, or labor that go into what you sell. Shown above Gross profit.'),
  kind('materials', 'Cost of goods sold: inventory purchases', RESULT_GROUP, 'expense', null, 'materials', true,
    'Expense · Cost of goods sold · Inventory purchases',
    "Materials or goods you buy ahead to make or resell what you sell (lumber, parts, stock). On the P&L like any cost of goods sold; the Monthly snapshot counts what sold at your products' estimated cost instead."),
  kind('other_income', 'Other income', RESULT_GROUP, 'income', null, 'other_income', false, 'Income · Other',
    'Income outside the business itself: interest earned, a gain on selling equipment. Shown after Net operating income.'),
  kind('other_expense', 'Other expense', RESULT_GROUP, 'expense', null, 'other_expense', false, 'Expense · Other',
    'Costs outside running the business: income tax payments, a loss on selling equipment. Shown after Net operating income.'),
];

export const BANK_KIND_GROUP = BANK_GROUP;

// A credit card. Lines of credit and loans are kept on card-like accounts
// (they import and reconcile like one) but are not cards: they never count
// or show as cards.
export function isCardAccount(account: { subtype: string | null; detail: string | null }): boolean {
  return account.subtype === 'credit_card' && account.detail !== 'loan' && account.detail !== 'line_of_credit';
}

// The same test in SQL, on an accounts table named `a`.
export const CARD_ACCOUNT_SQL = "(a.subtype = 'credit_card' AND COALESCE(a.detail, '') NOT IN ('loan', 'line_of_credit'))";

export const CODE_BASES: Readonly<Record<string, number>> = {
  asset: 1000,
  liability: 2000,
  equity: 3000,
  income: 4000,
  expense: 6000,
};

export const OPENING_BALANCE_EQUITY = 'Opening Balance Equity';

const ACCOUNT_COLUMNS = `id, code, name, type, subtype, parent_id, description, is_active, institution, account_last4,
  credit_limit, cost_of_sales, detail, opened_on, cash_flow`;

export function loadAccounts(): Promise<AccountRow[]> {
  return select<AccountRow>(`SELECT ${ACCOUNT_COLUMNS} FROM accounts ORDER BY code, name`);
}

export async function loadAccount(id: number): Promise<AccountRow | null> {
  return (await select<AccountRow>(`SELECT ${ACCOUNT_COLUMNS} FROM accounts WHERE id = $1`, [id]))[0] ?? null;
}

// Lines of the account dated on or before the closing date (none without one).
export async function countClosedLines(id: number): Promise<number> {
  const rows = await select<{ n: number }>(
    `SELECT COUNT(*) AS n FROM splits s JOIN transactions t ON t.id = s.transaction_id
      WHERE s.account_id = $1
        AND t.date <= (SELECT value FROM settings WHERE key = 'closing_date' AND TRIM(value) <> '')`,
    [id],
  );
  return rows[0]?.n ?? 0;
}

export interface AccountUsage {
  transactions: number;
  balance: number;
  closedLines: number;
}

export async function accountUsage(id: number): Promise<AccountUsage> {
  const [rows, closedLines] = await Promise.all([
    select<{ transactions: number; balance: number }>(
      'SELECT COUNT(DISTINCT transaction_id) AS transactions, COALESCE(SUM(amount), 0) AS balance FROM splits WHERE account_id = $1',
      [id],
    ),
    countClosedLines(id),
  ]);
  return { transactions: rows[0]?.transactions ?? 0, balance: rows[0]?.balance ?? 0, closedLines };
}

export function findAccountKind(type: string, subtype: string | null, costOfSales = false, detail: string | null = null): AccountKind {
  const sameClass = (k: AccountKind) => k.type === type && k.subtype === (subtype ?? null) && k.costOfSales === Boolean(costOfSales);
  return (
    ACCOUNT_KINDS.find((k) => sameClass(k) && k.detail === (detail ?? null)) ??
    ACCOUNT_KINDS.find(sameClass) ??
    ACCOUNT_KINDS.find((k) => k.type === type) ??
    ACCOUNT_KINDS[ACCOUNT_KINDS.length - 1]
  );
}

export function detailLabel(detail: string | null): string | null {
  if (!detail) return null;
  return ACCOUNT_KINDS.find((k) => k.detail !== null && k.detail === detail)?.label ?? null;
}

const trimmedOrNull = (text: string | null | undefined) => {
  const trimmed = (text ?? '').trim();
  return trimmed === '' ? null : trimmed;
};

const isBankOrCardSubtype = (subtype: string | null) => subtype === 'bank' || subtype === 'credit_card';

// Institution and last digits belong to bank and card accounts only; a
// credit limit to cards only.
function bankDetails(input: AccountInput): [string | null, string | null, number | null] {
  if (!isBankOrCardSubtype(input.subtype)) return [null, null, null];
  return [
    trimmedOrNull(input.institution),
    trimmedOrNull(input.accountLast4),
    input.subtype === 'credit_card' ? input.creditLimit : null,
  ];
}

// Set by hand only on balance-sheet accounts that are not bank accounts;
// income, expense and bank accounts always follow their kind.
function cashFlowValue(input: AccountInput): string | null {
  const balanceSheet = input.type === 'asset' || input.type === 'liability' || input.type === 'equity';
  return balanceSheet && input.subtype !== 'bank' ? (input.cashFlow ?? null) : null;
}

export function accountCodeError(error: unknown): unknown {
  const text = errorText(error);
  return text.includes('UNIQUE') && text.includes('code') ? new Error('That account code is already used.') : error;
}

// The insert of a new account with a reserved id, for callers that save
// several writes together.
export function accountInsertWrite(input: AccountInput, id: number): Write {
  const [institution, last4, limit] = bankDetails(input);
  return {
    sql: `INSERT INTO accounts (code, name, type, subtype, description, institution, account_last4, credit_limit,
                                cost_of_sales, detail, id, cash_flow)
          VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)`,
    params: [
      trimmedOrNull(input.code),
      input.name.trim(),
      input.type,
      input.subtype,
      trimmedOrNull(input.description),
      institution,
      last4,
      limit,
      input.type === 'expense' && input.costOfSales ? 1 : 0,
      input.detail ?? null,
      id,
      cashFlowValue(input),
    ],
  };
}

export async function insertAccount(input: AccountInput): Promise<number> {
  const id = await newRowId('accounts');
  const write = accountInsertWrite(input, id);
  const db = await getDatabase();
  try {
    await db.execute(write.sql, write.params as SqlValue[]);
  } catch (e) {
    throw accountCodeError(e);
  }
  return id;
}

export function typeChangeRefusal(oldType: string, newType: string, closedLines: number, mayCloseBooks: boolean): string | null {
  if (oldType === newType || closedLines === 0 || mayCloseBooks) return null;
  return 'This account has transactions in a closed period, so its type can\'t change. Make a new account of the type you want, use it from now on, and make this one inactive.';
}

const onProfitAndLoss = (type: string) => type === 'income' || type === 'expense';

export function closedPeriodNotice(oldType: string, newType: string): string {
  return onProfitAndLoss(oldType) === onProfitAndLoss(newType)
    ? "This changes reports for periods you've closed."
    : "This changes reports for periods you've closed, including net income for those years.";
}

// The write that changes a saved account, after the refusal of a type change
// that would move lines of a closed period.
async function accountUpdateWrite(id: number, input: AccountInput, mayCloseBooks: boolean): Promise<Write> {
  const stored = (await select<{ type: string }>('SELECT type FROM accounts WHERE id = $1', [id]))[0];
  if (stored && stored.type !== input.type) {
    const refusal = typeChangeRefusal(stored.type, input.type, await countClosedLines(id), mayCloseBooks);
    if (refusal) throw new Error(refusal);
  }
  const [institution, last4, limit] = bankDetails(input);
  const flag = input.costOfSales === null || input.costOfSales === undefined ? null : input.costOfSales ? 1 : 0;
  return {
    sql: `UPDATE accounts SET code = $1, name = $2, type = $3, subtype = $4, description = $5, is_active = $6,
              institution = $7, account_last4 = $8, credit_limit = $9, detail = $10, cash_flow = $11,
              cost_of_sales = CASE WHEN $3 = 'expense' THEN COALESCE($12, cost_of_sales) ELSE 0 END
        WHERE id = $13`,
    params: [
      trimmedOrNull(input.code),
      input.name.trim(),
      input.type,
      input.subtype,
      trimmedOrNull(input.description),
      input.isActive ? 1 : 0,
      institution,
      last4,
      limit,
      input.detail ?? null,
      cashFlowValue(input),
      flag,
      id,
    ],
  };
}

// What one save of the account editor stores, as one write: the account
// (new, or changed), and when given, its opening balance (the day its books
// start, the entry against Opening Balance Equity kept, rewritten, added or
// deleted to match, the equity account made when missing) and whether
// Banking hides it.
export interface AccountSave {
  id: number | null;
  input: AccountInput;
  mayCloseBooks: boolean;
  opening: { entry: OpeningEntry | null; date: string; balance: number } | null;
  bankingHidden: boolean | null;
}

export async function saveAccount(save: AccountSave): Promise<number> {
  const id = save.id ?? (await newRowId('accounts'));
  const writes = [save.id === null ? accountInsertWrite(save.input, id) : await accountUpdateWrite(id, save.input, save.mayCloseBooks)];
  let plan: OpeningPlan = { writes: [], saves: [], deleteIds: [] };
  if (save.opening) {
    writes.push(openedOnWrite(id, save.opening.date));
    plan = await openingBalancePlan({ accountId: id, type: save.input.type, name: save.input.name, ...save.opening });
  }
  if (save.bankingHidden !== null) writes.push(await bankingHiddenWrite(id, save.bankingHidden));
  try {
    if (plan.saves.length > 0 || plan.deleteIds.length > 0) {
      await saveTransactions(plan.saves, { before: [...writes, ...plan.writes], deleteIds: plan.deleteIds });
    } else {
      await saveTogether([...writes, ...plan.writes]);
    }
  } catch (e) {
    throw accountCodeError(e);
  }
  if (save.bankingHidden !== null) announceSettingsChanged();
  return id;
}

export async function deleteAccount(id: number): Promise<void> {
  const usage = await accountUsage(id);
  if (usage.transactions > 0) throw new Error('This account has transactions. Make it inactive instead of deleting it.');
  await saveTogether([
    { sql: 'UPDATE payees SET default_account_id = NULL WHERE default_account_id = $1', params: [id] },
    { sql: 'UPDATE bank_rules SET category_id = NULL WHERE category_id = $1', params: [id] },
    { sql: 'UPDATE bank_rules SET account_id = NULL WHERE account_id = $1', params: [id] },
    { sql: 'DELETE FROM accounts WHERE id = $1', params: [id] },
  ]);
}

export const mergeAccounts = (fromId: number, intoId: number) => invoke<number>('merge_accounts', { fromId, intoId });

const isOpeningEquity = (a: Pick<AccountRow, 'type' | 'name'>) =>
  a.type === 'equity' && a.name.toLowerCase() === OPENING_BALANCE_EQUITY.toLowerCase();

// Opening Balance Equity, with the write that adds it when the chart has none.
async function openingBalanceEquity(): Promise<{ id: number; writes: Write[] }> {
  const accounts = await loadAccounts();
  const found = accounts.find(isOpeningEquity);
  if (found) return { id: found.id, writes: [] };
  const id = await newRowId('accounts');
  const input: AccountInput = {
    code: accounts.some((a) => a.code === '3800') ? '' : '3800',
    name: OPENING_BALANCE_EQUITY,
    type: 'equity',
    subtype: null,
    description: 'Starting balances of accounts added after the books began. Reclassify once history is entered.',
    isActive: true,
    institution: '',
    accountLast4: '',
    creditLimit: null,
    costOfSales: false,
    detail: null,
    cashFlow: null,
  };
  return { id, writes: [accountInsertWrite(input, id)] };
}

export async function openingBalanceEquityId(): Promise<number> {
  const equity = await openingBalanceEquity();
  if (equity.writes.length > 0) {
    try {
      await saveTogether(equity.writes);
    } catch (e) {
      throw accountCodeError(e);
    }
  }
  return equity.id;
}

export interface OpeningEntry {
  txnId: number;
  date: string;
  amount: number;
}

// The account's opening-balance entry: its first journal with a line on the
// equity account named Opening Balance Equity, in any capitals (the same
// test openingBalanceEquityId uses, so one entry is found and kept, never
// one more added on each save).
export async function findOpeningEntry(accountId: number): Promise<OpeningEntry | null> {
  const rows = await select<OpeningEntry>(
    `SELECT t.id AS txnId, t.date, s.amount FROM transactions t JOIN splits s ON s.transaction_id = t.id
      WHERE s.account_id = $1 AND t.kind = 'journal'
        AND EXISTS (SELECT 1 FROM splits o JOIN accounts oa ON oa.id = o.account_id
                     WHERE o.transaction_id = t.id AND oa.type = 'equity' AND LOWER(oa.name) = LOWER($2))
      ORDER BY t.date, t.id LIMIT 1`,
    [accountId, OPENING_BALANCE_EQUITY],
  );
  return rows[0] ?? null;
}

const openedOnWrite = (accountId: number, date: string | null): Write => ({
  sql: 'UPDATE accounts SET opened_on = $1 WHERE id = $2',
  params: [date, accountId],
});

// The entry saved again on the new date with exactly two lines: this
// account's and the other line's, every other field kept.
async function rewrittenOpeningEntry(entry: OpeningEntry, accountId: number, date: string, amount: number): Promise<TransactionSave> {
  const txn = await loadTransaction(entry.txnId);
  if (!txn) throw new Error('The opening balance entry no longer exists.');
  const own = txn.splits.find((s) => s.accountId === accountId);
  const other = txn.splits.find((s) => s.accountId !== accountId);
  if (!other) throw new Error("That opening balance entry has an unexpected shape; edit it in the Journal.");
  const line = (accountIdOf: number, cents: number, memo: string | null | undefined): SplitInput => ({
    accountId: accountIdOf,
    amount: cents,
    ...(memo !== undefined ? { memo } : {}),
  });
  return { id: entry.txnId, txn: { ...txn, date, splits: [line(accountId, amount, own?.memo), line(other.accountId, -amount, other.memo)] } };
}

export async function rewriteOpeningEntry(entry: OpeningEntry, accountId: number, date: string, amount: number): Promise<void> {
  await saveTransactions([await rewrittenOpeningEntry(entry, accountId, date, amount)]);
}

// The two lines of an opening balance: a balance typed for an asset raises
// it; one typed for a card or loan (money owed) credits the liability.
export function openingBalanceSplits(type: string, accountId: number, equityId: number, balance: number): SplitInput[] {
  if (balance === 0) return [];
  const own = type === 'asset' || type === 'expense' ? balance : -balance;
  return [
    { accountId, amount: own, memo: 'Opening balance' },
    { accountId: equityId, amount: -own, memo: 'Opening balance' },
  ];
}

function idList(value: string | undefined): number[] {
  if (!value) return [];
  try {
    const parsed: unknown = JSON.parse(value);
    return Array.isArray(parsed) ? parsed.filter((x): x is number => typeof x === 'number') : [];
  } catch {
    return [];
  }
}

export async function bankingHidden(): Promise<number[]> {
  return idList((await loadSettings()).banking_hidden);
}

async function bankingHiddenWrite(accountId: number, hidden: boolean): Promise<Write> {
  const list = (await bankingHidden()).filter((id) => id !== accountId);
  if (hidden) list.push(accountId);
  return settingWrite('banking_hidden', list.length > 0 ? JSON.stringify(list) : null);
}

export async function setBankingHidden(accountId: number, hidden: boolean): Promise<void> {
  await saveTogether([await bankingHiddenWrite(accountId, hidden)]);
  announceSettingsChanged();
}

export async function bankingOrder(): Promise<number[]> {
  return idList((await loadSettings()).banking_order);
}

export const saveBankingOrder = (ids: readonly number[]) => saveSetting('banking_order', JSON.stringify(ids));

export function orderByIds<T extends { id: number }>(items: readonly T[], ids: readonly number[]): T[] {
  const position = (id: number) => {
    const index = ids.indexOf(id);
    return index < 0 ? Number.MAX_SAFE_INTEGER : index;
  };
  return items
    .map((item, index) => ({ item, index }))
    .sort((a, b) => position(a.item.id) - position(b.item.id) || a.index - b.index)
    .map((entry) => entry.item);
}

export function moveInOrder(ids: readonly number[], movedId: number, targetId: number): number[] {
  const from = ids.indexOf(movedId);
  const to = ids.indexOf(targetId);
  if (from < 0 || to < 0 || movedId === targetId) return [...ids];
  const list = ids.filter((id) => id !== movedId);
  list.splice(to, 0, movedId);
  return list;
}

export function defaultMoneyAccount(
  accounts: readonly Pick<AccountRow, 'id' | 'name' | 'subtype' | 'detail' | 'is_active'>[],
  lastUsedByKind: Readonly<Record<string, number>>,
  kindOfPayment: string,
): number | null {
  const active = accounts.filter((a) => a.is_active === 1 || (a.is_active as unknown) === true);
  const last = lastUsedByKind[kindOfPayment];
  if (last !== undefined && active.some((a) => a.id === last)) return last;
  if (kindOfPayment === 'card_credit') return active.find((a) => a.subtype === 'credit_card')?.id ?? null;
  const banks = active.filter((a) => a.subtype === 'bank');
  const checking = banks.find((a) => a.detail === 'checking' || a.name.toLowerCase().includes('checking'));
  return (checking ?? banks[0])?.id ?? null;
}

// Next free code of a type: ten above the highest all-digit code of that
// type rounded down to tens (the type's base in an empty chart), stepped by
// ten past any code in use.
export function nextAccountCode(type: string, accounts: readonly Pick<AccountRow, 'code' | 'type'>[]): string {
  const numbers = accounts
    .filter((a) => a.type === type && a.code !== null && /^\d+$/.test(a.code))
    .map((a) => Number(a.code));
  let candidate = numbers.length > 0 ? Math.floor(Math.max(...numbers) / 10) * 10 + 10 : (CODE_BASES[type] ?? 1000);
  const used = new Set(accounts.map((a) => a.code));
  while (used.has(String(candidate))) candidate += 10;
  return String(candidate);
}

export function validateAccount(
  input: Pick<AccountInput, 'name' | 'code' | 'accountLast4' | 'creditLimit' | 'subtype' | 'type'>,
  others: readonly Pick<AccountRow, 'name' | 'code' | 'subtype'>[],
): string[] {
  const messages: string[] = [];
  const name = input.name.trim();
  if (name === '') messages.push('Account name is required.');
  else if (others.some((a) => a.name.toLowerCase() === name.toLowerCase())) messages.push(`There's already an account named "${name}".`);
  const code = input.code.trim();
  if (code !== '' && others.some((a) => a.code === code)) messages.push(`Code ${code} is already used.`);
  const last4 = input.accountLast4.trim();
  if (last4 !== '' && !/^\d{2,4}$/.test(last4)) messages.push('Enter only the last 2–4 digits of the account number.');
  if (input.creditLimit !== null && input.creditLimit < 0) messages.push("The credit limit can't be negative.");
  const choices = SUBTYPE_CHOICES[input.type] ?? [];
  if (input.subtype !== null && !choices.some((c) => c.value === input.subtype)) {
    messages.push("That detail type doesn't fit this account type.");
  }
  for (const [subtype, kindName] of [['receivable', 'Accounts receivable'], ['payable', 'Accounts payable']] as const) {
    if (input.subtype === subtype && others.some((a) => a.subtype === subtype)) {
      messages.push(`You already have an ${kindName} account.`);
    }
  }
  return messages;
}

export interface OpeningBalance {
  accountId: number;
  type: string;
  name: string;
  entry: OpeningEntry | null;
  date: string;
  balance: number;
}

interface OpeningPlan {
  writes: Write[];
  saves: TransactionSave[];
  deleteIds: number[];
}

// The day a bank or card account's books start and its balance then, as
// one journal against Opening Balance Equity: kept, rewritten or deleted to
// match what was typed, or added (with the equity account when missing).
async function openingBalancePlan({ accountId, type, name, entry, date, balance }: OpeningBalance): Promise<OpeningPlan> {
  const nothing: OpeningPlan = { writes: [], saves: [], deleteIds: [] };
  const signed = openingBalanceSplits(type, accountId, 0, balance)[0]?.amount ?? 0;
  if (entry) {
    if (signed === 0) return { ...nothing, deleteIds: [entry.txnId] };
    if (signed !== entry.amount || date !== entry.date) return { ...nothing, saves: [await rewrittenOpeningEntry(entry, accountId, date, signed)] };
    return nothing;
  }
  if (signed === 0) return nothing;
  const equity = await openingBalanceEquity();
  return {
    ...nothing,
    writes: equity.writes,
    saves: [{ txn: { kind: 'journal', date, memo: `Opening balance: ${name.trim()}`, splits: openingBalanceSplits(type, accountId, equity.id, balance) } }],
  };
}
