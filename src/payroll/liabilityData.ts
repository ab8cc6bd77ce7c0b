// Reading what is owed for payroll and recording tax payments. The owed side
// is summed by SQLite: payroll credits come back as one row per pay date and
// group, not one per stub line, so five years of weekly payroll for a hundred
// people stays a small answer.
import { getDatabase, SAVED_ID } from '../db';
import { loadSettings } from '../companyData';
import { loadAccounts, payeeByNameWrites, saveTransactions, type AccountRow as Account } from '../ledger';
import {
  allocatePayments,
  groupFromAccountName,
  isFederalTaxDeposit,
  isLiabilityGroup,
  isTaxHoldingAccount,
  liabilityGroupLabel,
  owedItem,
  paidForText,
  type Allocation,
  type LiabilityGroup,
  type LiabilityPayment,
  type OwedItem,
} from './liabilities';
import { accountBalancesSql, idList, LIABILITY_GROUP_COLUMNS, liabilityPaymentsSql, otherCreditsSql, payrollAccrualsSql } from './queries';

// One pay date's payroll credits by group.
export type PayrollAccrualRow = { date: string; transaction_id: number; other: number } & Record<
  (typeof LIABILITY_GROUP_COLUMNS)[number],
  number
>;

// The owed items of one pay date's row, one per group with an amount.
export function payrollItems(row: PayrollAccrualRow): OwedItem[] {
  return [...LIABILITY_GROUP_COLUMNS, 'other' as const]
    .filter((group) => row[group] > 0)
    .map((group) => owedItem(row.date, group, row[group], { transactionId: row.transaction_id }));
}

export interface PaymentRow {
  id: number;
  date: string;
  kind: string;
  memo: string | null;
  account_id: number;
  amount: number;
  payee: string | null;
  tax_group: string | null;
  bank_text: string | null;
}

export interface LiabilityActivity {
  accountIds: number[];
  main: Account | null;
  // The followed liability accounts, the main one first.
  list: Account[];
  // Each followed account's balance as the ledger has it (credits negative).
  balances: Map<number, number>;
  paymentRows: PaymentRow[];
  accruals: OwedItem[];
  payments: LiabilityPayment[];
  held: number;
  holdingIds: number[];
}

// The payroll liabilities account: the one the setting names, else the first
// liability account called "Payroll Liabilities".
function mainLiabilityAccount(accounts: Account[], setting: string | undefined): Account | null {
  const named = setting === undefined ? undefined : accounts.find((a) => String(a.id) === setting);
  return named ?? accounts.find((a) => a.type === 'liability' && a.name.toLowerCase() === 'payroll liabilities') ?? null;
}

function followedAccounts(accounts: Account[], main: Account | null): Account[] {
  const below = new Set<number>();
  if (main) {
    let added = true;
    below.add(main.id);
    while (added) {
      added = false;
      for (const a of accounts) {
        if (a.parent_id !== null && below.has(a.parent_id) && !below.has(a.id)) {
          below.add(a.id);
          added = true;
        }
      }
    }
  }
  const others = accounts.filter(
    (a) =>
      a.id !== main?.id &&
      (below.has(a.id) ||
        (a.type === 'liability' && groupFromAccountName(a.name) !== null && a.subtype !== 'payable' && a.subtype !== 'credit_card')),
  );
  return main ? [main, ...others] : others;
}

function creditText(memo: string | null, account: Account | undefined): string {
  return memo?.trim() || account?.name || 'Journal entry';
}

export async function readLiabilityActivity(): Promise<LiabilityActivity> {
  const [settings, accounts, db] = await Promise.all([loadSettings(), loadAccounts(), getDatabase()]);
  const main = mainLiabilityAccount(accounts, settings.payroll_liabilities_account);
  const list = followedAccounts(accounts, main);
  const accountIds = list.map((a) => a.id);
  const holdingIds = accounts.filter(isTaxHoldingAccount).map((a) => a.id);
  const byId = new Map(accounts.map((a) => [a.id, a]));

  let held = 0;
  if (holdingIds.length > 0) {
    const rows = await db.select<{ held: number | null }>(
      `SELECT SUM(amount) AS held FROM splits WHERE account_id IN (${idList(holdingIds.length)})`,
      holdingIds,
    );
    held = rows[0]?.held ?? 0;
  }
  const activity: LiabilityActivity = {
    accountIds,
    main,
    list,
    balances: new Map(),
    paymentRows: [],
    accruals: [],
    payments: [],
    held,
    holdingIds,
  };
  if (accountIds.length === 0) return activity;

  const n = accountIds.length;
  const [payroll, others, paymentRows, balances] = await Promise.all([
    db.select<PayrollAccrualRow>(payrollAccrualsSql(n), accountIds),
    db.select<{ transaction_id: number; date: string; memo: string | null; account_id: number; amount: number }>(otherCreditsSql(n), accountIds),
    db.select<PaymentRow>(liabilityPaymentsSql(n), accountIds),
    db.select<{ account_id: number; amount: number }>(accountBalancesSql(n), accountIds),
  ]);
  activity.balances = new Map(balances.map((b) => [b.account_id, b.amount]));
  activity.accruals = payroll.flatMap(payrollItems);
  for (const row of others) {
    const account = byId.get(row.account_id);
    const group = groupFromAccountName(account?.name ?? '') ?? 'other';
    activity.accruals.push(
      owedItem(row.date, group, -row.amount, { transactionId: row.transaction_id, text: creditText(row.memo, account), notPayroll: true }),
    );
  }
  activity.paymentRows = paymentRows;
  activity.payments = paymentRows.map((row) => ({ date: row.date, amount: row.amount, group: paymentGroup(row, byId.get(row.account_id)) }));
  return activity;
}

// What a payment was for: the group recorded with it, else its account's
// name, else federal for a federal tax deposit seen in the bank's text.
function paymentGroup(row: PaymentRow, account: Account | undefined): LiabilityGroup | null {
  if (isLiabilityGroup(row.tax_group)) return row.tax_group;
  const named = groupFromAccountName(account?.name ?? '');
  if (named) return named;
  if (isFederalTaxDeposit(`${row.bank_text ?? ''} ${row.payee ?? ''}`)) return 'federal';
  return null;
}

export interface LiabilityAccount {
  id: number;
  name: string;
  group: LiabilityGroup | null;
  balance: number;
}

export interface PayrollLiabilities {
  accountIds: number[];
  mainId: number | null;
  liabilities: LiabilityAccount[];
  owed: Allocation;
  payments: { id: number; date: string; payee: string | null; amount: number; paidFor: string }[];
  held: number;
  holdingIds: number[];
}

export async function loadPayrollLiabilities(): Promise<PayrollLiabilities> {
  const activity = await readLiabilityActivity();
  const owed = allocatePayments(activity.accruals, activity.payments);
  return {
    accountIds: activity.accountIds,
    mainId: activity.main?.id ?? null,
    liabilities: activity.list.map((a) => ({
      id: a.id,
      name: a.name,
      group: a.id === activity.main?.id ? null : groupFromAccountName(a.name),
      balance: 0 - (activity.balances.get(a.id) ?? 0),
    })),
    owed,
    payments: activity.paymentRows.map((row, i) => ({
      id: row.id,
      date: row.date,
      payee: row.payee,
      amount: row.amount,
      paidFor: paidForText(owed.applied[i]),
    })),
    held: activity.held,
    holdingIds: activity.holdingIds,
  };
}

// The liability account a payment for the group is taken from: the group's
// account owing the most, else the main one, else the first followed one.
export function groupLiabilityAccount(group: LiabilityGroup, liabilities: PayrollLiabilities): number | null {
  const owing = liabilities.liabilities
    .filter((a) => a.group === group && a.balance > 0)
    .sort((a, b) => b.balance - a.balance);
  return owing[0]?.id ?? liabilities.mainId ?? liabilities.liabilities[0]?.id ?? null;
}

export interface TaxPaymentInput {
  date: string;
  bankId: number;
  fromHolding: boolean;
  liabilityId: number;
  amount: number;
  group: LiabilityGroup;
  paidTo: string;
  reference: string;
}

// Records a payment from a bank, card or tax holding account to a payroll
// liability account, remembering the group it was for.
export async function recordTaxPayment(payment: TaxPaymentInput): Promise<number> {
  const paidTo = payment.paidTo.trim();
  // A new payee is added by the payment's own write.
  const payee = paidTo === '' ? null : await payeeByNameWrites(paidTo);
  const reference = payment.reference.trim();
  const [id] = await saveTransactions(
    [
      {
        txn: {
          kind: payment.fromHolding ? 'journal' : 'expense',
          date: payment.date,
          ...(reference ? { reference } : {}),
          memo: `Payroll taxes: ${liabilityGroupLabel(payment.group)}`,
          payeeId: payee?.id ?? null,
          splits: [
            { accountId: payment.bankId, amount: -payment.amount },
            { accountId: payment.liabilityId, amount: payment.amount },
          ],
        },
        also: [{ sql: 'INSERT INTO payroll_tax_payments (transaction_id, tax_group) VALUES ($1, $2)', params: [SAVED_ID, payment.group] }],
      },
    ],
    { before: payee?.writes ?? [] },
  );
  return id;
}
