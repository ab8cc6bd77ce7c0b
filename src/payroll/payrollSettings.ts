// The payroll settings of a company: its pay schedule and the three accounts
// paychecks post to.
import { saveTogether } from '../db';
import { announceSettingsChanged, loadSettings, saveSetting, settingWrite } from '../companyData';
import { insertAccount, loadAccounts, type AccountRow as Account, type AccountType } from '../ledger';
import { parsePaySchedule, type PaySchedule } from './schedule';
import type { PayrollAccountIds } from './sheets';

export async function loadPaySchedule(): Promise<PaySchedule | null> {
  const settings = await loadSettings();
  return parsePaySchedule(settings.pay_schedule ?? null);
}

export async function savePaySchedule(schedule: PaySchedule): Promise<void> {
  await saveSetting('pay_schedule', JSON.stringify(schedule));
}

export interface PayrollAccountRow {
  key: keyof PayrollAccountIds;
  setting: string;
  code: string;
  name: string;
  type: AccountType;
  description: string;
}

export const PAYROLL_ACCOUNTS: readonly PayrollAccountRow[] = [
  {
    key: 'wages',
    setting: 'payroll_wages_account',
    code: '6700',
    name: 'Payroll Wages',
    type: 'expense',
    description: "Employees' pay before taxes and deductions.",
  },
  {
    key: 'taxes',
    setting: 'payroll_taxes_account',
    code: '6710',
    name: 'Payroll Taxes',
    type: 'expense',
    description: "The employer's share of payroll taxes.",
  },
  {
    key: 'liabilities',
    setting: 'payroll_liabilities_account',
    code: '2300',
    name: 'Payroll Liabilities',
    type: 'liability',
    description: "Taxes withheld from pay, employer taxes, and deductions, owed until they're paid.",
  },
];

// The three payroll accounts: the ones the settings name, else accounts of
// the right type and name (any case, active or not), else new ones. A
// setting that does not name the account found is brought up to date.
export async function ensurePayrollAccounts(): Promise<PayrollAccountIds> {
  const [settings, accounts] = await Promise.all([loadSettings(), loadAccounts()]);
  const ids = {} as PayrollAccountIds;
  for (const row of PAYROLL_ACCOUNTS) {
    const named = Number(settings[row.setting]);
    let account =
      accounts.find((a) => settings[row.setting] !== undefined && a.id === named) ??
      accounts.find((a) => a.type === row.type && a.name.toLowerCase() === row.name.toLowerCase());
    let id = account?.id;
    if (id === undefined) {
      const codeTaken = accounts.some((a) => a.code === row.code);
      id = await insertAccount({
        code: codeTaken ? '' : row.code,
        name: row.name,
        type: row.type,
        subtype: null,
        description: row.description,
        isActive: true,
        institution: '',
        accountLast4: '',
        creditLimit: null,
        costOfSales: null,
        detail: null,
        cashFlow: null,
      });
      account = { id, code: codeTaken ? null : row.code, name: row.name, type: row.type } as Account;
      accounts.push(account);
    }
    if (String(id) !== settings[row.setting]) await saveSetting(row.setting, String(id));
    ids[row.key] = id;
  }
  return ids;
}

// The accounts chosen under "Accounts used", saved together.
export async function savePayrollAccounts(ids: PayrollAccountIds): Promise<void> {
  await saveTogether(PAYROLL_ACCOUNTS.map((row) => settingWrite(row.setting, String(ids[row.key]))));
  announceSettingsChanged();
}
