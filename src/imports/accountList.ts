// Reading another application's chart of accounts: the header row, short
// names, the kind each exported account type maps to, which accounts the
// books already have, and the category accounts an imported bank file names.
import { accountFullNameKey, accountNameKey } from '../banking';
import { newRowIds, saveTogether } from '../db';
import { accountInsertWrite, ACCOUNT_KINDS, CODE_BASES, type AccountInput, type AccountKind, type AccountRow } from '../ledger';
import { findHeaderRow, headerKey } from './headers';

export interface ParsedAccount {
  name: string;
  kindId: string | null;
  code: string;
  description: string;
  fileType: string;
  existing: boolean;
  last4?: string;
}

type AccountColumn = 'name' | 'type' | 'detail' | 'code' | 'description';

export const ACCOUNT_LIST_COLUMNS: Readonly<Record<AccountColumn, readonly string[]>> = {
  name: ['account', 'name', 'accountname', 'fullname'],
  type: ['type', 'accounttype'],
  detail: ['detailtype', 'detail'],
  code: ['accnt', 'code', 'number', 'accountnumber', 'accountno', 'accnum'],
  description: ['description'],
};

export type AccountInBooks = Pick<AccountRow, 'name' | 'subtype' | 'account_last4'>;

const KINDS_BY_ID = new Map(ACCOUNT_KINDS.map((kind) => [kind.id, kind]));

export function accountKind(id: string | null): AccountKind | null {
  return id === null ? null : (KINDS_BY_ID.get(id) ?? null);
}

// Every column's first cell holding one of its header texts.
function accountColumns(row: readonly string[]): Partial<Record<AccountColumn, number>> {
  const found: Partial<Record<AccountColumn, number>> = {};
  const keys = row.map(headerKey);
  for (const column of Object.keys(ACCOUNT_LIST_COLUMNS) as AccountColumn[]) {
    const at = keys.findIndex((key) => ACCOUNT_LIST_COLUMNS[column].includes(key));
    if (at >= 0) found[column] = at;
  }
  return found;
}

const LEADING_CODE = /^(\d{3,})\s*[·.-]?\s+(.+)$/;
const TRAILING_LAST4 = /\s*\(\s*(\d{4})\s*\)\s*$/;

export function parseAccountList(
  rows: readonly (readonly string[])[],
  accounts: readonly AccountInBooks[],
): { accounts: ParsedAccount[]; missingColumns: boolean } {
  const header = findHeaderRow(rows, (row) => {
    const columns = accountColumns(row);
    return columns.name !== undefined && columns.type !== undefined ? columns : null;
  });
  if (!header) return { accounts: [], missingColumns: true };
  const { at, found: columns } = header;
  const cell = (row: readonly string[], column: AccountColumn) =>
    columns[column] === undefined ? '' : (row[columns[column]!] ?? '').trim();

  const raw: { name: string; code: string; type: string; detail: string; description: string }[] = [];
  for (const row of rows.slice(at + 1)) {
    const name = cell(row, 'name');
    const type = cell(row, 'type');
    if (name === '' || type === '' || /^total\b/i.test(name)) continue;
    const coded = LEADING_CODE.exec(name);
    raw.push({
      name: coded ? coded[2].trim() : name,
      code: coded ? coded[1] : cell(row, 'code'),
      type,
      detail: cell(row, 'detail'),
      description: cell(row, 'description'),
    });
  }

  const shortNames = shortAccountNames(raw.map((r) => r.name));
  const inBooks = new BooksAccounts(accounts);
  const seen = new Set<string>();
  const parsed: ParsedAccount[] = [];
  raw.forEach((row, i) => {
    let name = shortNames[i];
    const key = name.toLowerCase();
    if (seen.has(key)) return;
    seen.add(key);
    const kindId = kindFromAccountType(row.type, row.detail);
    let last4: string | undefined;
    const digits = TRAILING_LAST4.exec(name);
    if (digits && accountKind(kindId)?.detail) {
      last4 = digits[1];
      name = name.slice(0, digits.index).trim();
    }
    parsed.push({
      name,
      kindId,
      code: row.code,
      description: row.description,
      fileType: row.type,
      existing: inBooks.has(name, kindId, last4),
      ...(last4 ? { last4 } : {}),
    });
  });
  return { accounts: parsed, missingColumns: false };
}

// Each name's last ":" part, unless that part is shared with another name:
// then the whole name, its colons written ": ".
export function shortAccountNames(names: readonly string[]): string[] {
  const lastParts = names.map((name) => name.slice(name.lastIndexOf(':') + 1).trim());
  const counts = new Map<string, number>();
  for (const part of lastParts) counts.set(part.toLowerCase(), (counts.get(part.toLowerCase()) ?? 0) + 1);
  return names.map((name, i) =>
    (counts.get(lastParts[i].toLowerCase()) ?? 0) > 1 ? name.trim().replace(/\s*:\s*/g, ': ') : lastParts[i],
  );
}

export function kindFromAccountType(type: string, detail = ''): string | null {
  const t = type.toLowerCase();
  const d = detail.toLowerCase();
  const has = (...words: string[]) => words.some((word) => t.includes(word));
  if (has('credit card')) return 'credit_card';
  if (t.startsWith('bank')) {
    if (d.includes('saving')) return 'savings';
    if (d.includes('money market')) return 'money_market';
    if (d.includes('cash')) return 'cash';
    return 'checking';
  }
  if (has('receivable', 'a/r')) return 'receivable';
  if (has('accounts payable', 'a/p')) return 'payable';
  if (has('cost of goods', 'cost of sales', 'direct cost')) return 'cogs';
  if (has('other income')) return 'other_income';
  if (has('other expense')) return 'other_expense';
  if (has('liabilit')) {
    if (d.includes('line of credit')) return 'line_of_credit';
    if (d.includes('loan') || d.includes('notes payable') || /long[ -]term|non[ -]current/.test(t)) return 'loan';
    return 'other_liability';
  }
  if (has('fixed asset', 'property', 'equipment')) return 'fixed_asset';
  if (has('asset', 'inventory', 'prepayment')) return 'other_asset';
  if (has('equity')) return 'equity';
  if (has('income', 'revenue', 'sales')) return 'income';
  if (has('expense', 'overhead', 'depreciation', 'wages')) return 'expense';
  return null;
}

const CATEGORY_RULES: readonly [RegExp, string | null][] = [
  [/cogs|cost of goods|cost of sales/, 'cogs'],
  [/fee|charge|interest|expense|cost/, null],
  [/credit card|\bvisa\b|mastercard|\bamex\b|american express|discover card/, 'credit_card'],
  [/line of credit|\bloc\b/, 'line_of_credit'],
  [/\bloan\b|mortgage|note payable/, 'loan'],
  [/money market/, 'money_market'],
  [/receivable/, 'receivable'],
  [/\bpayable\b|liabilit|withholding/, 'other_liability'],
  [/dividend|distribution|owner's|owners|owner draw|shareholder|member draw/, 'equity'],
  [/saving/, 'savings'],
  [/petty cash|cash on hand|cash drawer/, 'cash'],
  [/checking|sweep|operating acc|bank account|\(\s*\d{4}\s*\)\s*$/, 'checking'],
];

export function kindFromCategoryName(name: string): string | null {
  const lower = name.toLowerCase();
  for (const [rule, kind] of CATEGORY_RULES) if (rule.test(lower)) return kind;
  return null;
}

// The books' accounts indexed once, so a list of thousands asks in constant
// time per row.
export class BooksAccounts {
  private readonly keys = new Set<string>();
  private readonly fullNames = new Set<string>();
  private readonly last4s = new Set<string>();
  private readonly subtypes = new Set<string>();

  constructor(accounts: readonly AccountInBooks[]) {
    for (const account of accounts) this.add(account);
  }

  add(account: AccountInBooks): void {
    this.keys.add(accountNameKey(account.name));
    this.fullNames.add(accountFullNameKey(account.name));
    if (account.account_last4) this.last4s.add(account.account_last4);
    if (account.subtype) this.subtypes.add(account.subtype);
  }

  hasSubtype(subtype: string): boolean {
    return this.subtypes.has(subtype);
  }

  // A name kept whole ("Vehicle Expenses: Insurance", because the list also
  // holds another "Insurance") is in the books only under that whole name:
  // the books' "Insurance" is the other one.
  has(name: string, kindId: string | null, last4?: string): boolean {
    if (name.includes(':') ? this.fullNames.has(accountFullNameKey(name)) : this.keys.has(accountNameKey(name))) return true;
    if (last4 && this.last4s.has(last4)) return true;
    if (kindId === 'receivable' || kindId === 'payable') return this.subtypes.has(kindId);
    return false;
  }
}

export function accountAlreadyInBooks(name: string, kindId: string | null, accounts: readonly AccountInBooks[], last4?: string): boolean {
  return new BooksAccounts(accounts).has(name, kindId, last4);
}

export interface CategoryLine {
  category_hint: string | null;
  amount: number;
}

export function categoryAccountsFromBankLines(lines: readonly CategoryLine[]): ParsedAccount[] {
  const groups = new Map<string, { hint: string; in: number; out: number }>();
  for (const line of lines) {
    const hint = (line.category_hint ?? '').trim();
    if (hint === '' || /^-?\s*split\s*-?$/i.test(hint)) continue;
    const key = hint.toLowerCase();
    const group = groups.get(key) ?? { hint, in: 0, out: 0 };
    if (line.amount < 0) group.out += 1;
    else group.in += 1;
    groups.set(key, group);
  }
  const list = [...groups.values()];
  const shortNames = shortAccountNames(list.map((g) => g.hint));
  return list.map((group, i) => {
    const short = /^payroll expenses:/i.test(group.hint) ? `Payroll ${shortNames[i]}` : shortNames[i];
    const digits = TRAILING_LAST4.exec(short);
    const name = short.replace(/^\d{3,}\s*[·.-]?\s*/, '').replace(TRAILING_LAST4, '').trim();
    return {
      name,
      kindId: kindFromCategoryName(group.hint) ?? (group.in > group.out ? 'income' : 'expense'),
      code: '',
      description: '',
      fileType: '',
      existing: false,
      ...(digits ? { last4: digits[1] } : {}),
    };
  });
}

// The next free code per account type, kept up to date as codes are given
// out (the chart's own rule: ten above the highest all-digit code of the
// type rounded down to tens, stepped by ten past any code in use).
class CodeBook {
  private readonly used = new Set<string>();
  private readonly highest = new Map<string, number>();

  constructor(accounts: readonly Pick<AccountRow, 'code' | 'type'>[]) {
    for (const account of accounts) this.take(account.code, account.type);
  }

  isFree(code: string): boolean {
    return !this.used.has(code);
  }

  take(code: string | null, type: string): void {
    if (code === null || code === '') return;
    this.used.add(code);
    if (/^\d+$/.test(code)) this.highest.set(type, Math.max(this.highest.get(type) ?? -Infinity, Number(code)));
  }

  next(type: string): string {
    const top = this.highest.get(type);
    let candidate = top === undefined ? (CODE_BASES[type] ?? 1000) : Math.floor(top / 10) * 10 + 10;
    while (this.used.has(String(candidate))) candidate += 10;
    return String(candidate);
  }
}

export interface PlannedAccountAdd {
  name: string;
  input: AccountInput;
}

// The accounts to add for the chosen rows, in order, against a working copy
// of the books: at most one receivable and one payable account ever, and a
// file's code only while no account has it.
export function planAccountAdds(
  rows: readonly ParsedAccount[],
  accounts: readonly Pick<AccountRow, 'code' | 'type' | 'subtype'>[],
): PlannedAccountAdd[] {
  const codes = new CodeBook(accounts);
  const subtypes = new Set(accounts.map((a) => a.subtype).filter((s): s is string => s !== null));
  const planned: PlannedAccountAdd[] = [];
  for (const row of rows) {
    const kind = accountKind(row.kindId);
    if (!kind) continue;
    if ((kind.subtype === 'receivable' || kind.subtype === 'payable') && subtypes.has(kind.subtype)) continue;
    const code = row.code !== '' && codes.isFree(row.code) ? row.code : codes.next(kind.type);
    codes.take(code, kind.type);
    if (kind.subtype) subtypes.add(kind.subtype);
    planned.push({
      name: row.name,
      input: {
        code,
        name: row.name,
        type: kind.type,
        subtype: kind.subtype,
        description: row.description,
        isActive: true,
        institution: '',
        accountLast4: row.last4 && kind.detail ? row.last4 : '',
        creditLimit: null,
        costOfSales: kind.costOfSales,
        detail: kind.detail,
        cashFlow: null,
      },
    });
  }
  return planned;
}

export function addedAccountsText(count: number): string {
  return `Added ${count} account${count === 1 ? '' : 's'}.`;
}

export function failedAccountsText(count: number, failed: readonly string[]): string {
  return `Added ${count}. Couldn't add ${failed.join(', ')}; the name may already be in use.`;
}

// Adds the planned accounts in one save; when that fails (a name already in
// use), one at a time, so the others still come in and the failed ones are
// named.
export async function addPlannedAccounts(planned: readonly PlannedAccountAdd[]): Promise<{ added: number; failed: string[] }> {
  if (planned.length === 0) return { added: 0, failed: [] };
  const first = await newRowIds('accounts', planned.length);
  const writes = planned.map((p, i) => accountInsertWrite(p.input, first + i));
  try {
    await saveTogether(writes);
    return { added: planned.length, failed: [] };
  } catch {
    let added = 0;
    const failed: string[] = [];
    for (const [i, write] of writes.entries()) {
      try {
        await saveTogether([write]);
        added += 1;
      } catch {
        failed.push(planned[i].name);
      }
    }
    return { added, failed };
  }
}
