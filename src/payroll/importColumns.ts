// Reading a payroll service's report header: which row holds the column
// names, and what each column holds, from the words in its name. Services
// name the same things many ways ("FIT", "Fed Income Tax", "Employee Taxes -
// Federal Income Tax"), so the rules go from the most telling words to the
// least, and the first that applies decides.
import { EMPLOYEE_TAXES, EMPLOYER_TAXES, PAY_TYPES } from './model';

export type ImportRole = string;

export interface RoleCounts {
  hours: boolean;
  social_security: number;
  medicare: number;
}

export const emptyRoleCounts = (): RoleCounts => ({ hours: false, social_security: 0, medicare: 0 });

export const IMPORT_ROLE_GROUPS: readonly { label: string; roles: readonly { role: ImportRole; label: string }[] }[] = [
  {
    label: 'Paycheck',
    roles: [
      { role: 'employee', label: 'Employee' },
      { role: 'first_name', label: 'Employee first name' },
      { role: 'last_name', label: 'Employee last name' },
      { role: 'pay_date', label: 'Pay date' },
      { role: 'period_start', label: 'Period start' },
      { role: 'period_end', label: 'Period end' },
      { role: 'reference', label: 'Check number' },
      { role: 'hours', label: 'Hours' },
      { role: 'period', label: 'Pay period (“start - end”)' },
      { role: 'gross', label: 'Gross pay (total)' },
      { role: 'net', label: 'Net pay (to check)' },
      { role: 'employee_tax_total', label: 'Taxes withheld (total, to check)' },
      { role: 'employer_tax_total', label: 'Employer taxes (total, to check)' },
    ],
  },
  { label: 'Pay', roles: PAY_TYPES.map((t) => ({ role: `earning:${t.kind}`, label: t.label })) },
  {
    label: 'Withheld',
    roles: [
      ...EMPLOYEE_TAXES.map((t) => ({ role: `employee_tax:${t.code}`, label: t.label })),
      { role: 'deduction', label: 'Deduction (401(k), insurance…)' },
    ],
  },
  { label: 'Employer taxes', roles: EMPLOYER_TAXES.map((t) => ({ role: `employer_tax:${t.code}`, label: `${t.label} (employer)` })) },
];

const KNOWN_ROLES = new Set(['ignore', ...IMPORT_ROLE_GROUPS.flatMap((g) => g.roles.map((r) => r.role))]);

export function isImportRole(value: unknown): value is ImportRole {
  return typeof value === 'string' && KNOWN_ROLES.has(value);
}

export function headerKey(text: string): string {
  return text
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, ' ')
    .trim();
}

// Word tests on a header key (single spaces, nothing else but a-z and 0-9).
const has = (k: string, ...parts: string[]) => parts.some((p) => k.includes(p));
const word = (k: string, ...words: string[]) => words.some((w) => ` ${k} `.includes(` ${w} `));
const is = (k: string, ...texts: string[]) => texts.includes(k);
const startsWithWord = (k: string, ...words: string[]) => words.some((w) => k === w || k.startsWith(`${w} `));

export const OTHER_STATE_TAX_WORDS = {
  words: ['ett', 'waf', 'sdi', 'pfl', 'fli', 'pfml', 'mctmt', 'state'],
  phrases: ['employment training', 'workforce', 'disability', 'family leave', 'paid leave', 'commuter', 'transit', 'reemployment', 're employment'],
};

const isOtherStateTax = (k: string) => word(k, ...OTHER_STATE_TAX_WORDS.words) || has(k, ...OTHER_STATE_TAX_WORDS.phrases);
const isLocalTax = (k: string) =>
  word(k, 'sdi', 'fli', 'pfl') || has(k, 'disability', 'family leave', 'local', 'city', 'county', 'school', 'occupational', 'municipal');
const isStateUnemployment = (k: string) => has(k, 'suta', 'state unemployment') || word(k, 'sui');

// A withheld or employer tax code from an item's own label, or null.
export function taxCodeFromLabel(label: string, employerSide: boolean): string | null {
  const k = headerKey(label);
  if (has(k, 'futa', 'federal unemployment')) return 'futa';
  if (isStateUnemployment(k)) return employerSide ? 'suta' : 'local';
  if (has(k, 'social security', 'oasdi') || word(k, 'ss')) return 'social_security';
  if (has(k, 'medicare') || word(k, 'med')) return 'medicare';
  if (employerSide) return isOtherStateTax(k) ? 'other_state' : null;
  if (has(k, 'federal') || word(k, 'fed', 'fit', 'fitw')) return 'federal_income';
  if (isLocalTax(k)) return 'local';
  if (has(k, 'income', 'withholding') || word(k, 'sit', 'pit', 'sitw', 'state')) return 'state_income';
  return null;
}

const GROUP_AND_ITEM = /^(.*?\S)\s+[-–—]\s+(\S.*)$/;

// Social Security and Medicare columns that do not say whose they are: the
// first of a code in the row is withheld, the second the employer's.
function ficaRole(code: 'social_security' | 'medicare', employer: boolean, employee: boolean, counts: RoleCounts): ImportRole {
  if (employer) return `employer_tax:${code}`;
  if (employee) return `employee_tax:${code}`;
  counts[code] += 1;
  if (counts[code] === 1) return `employee_tax:${code}`;
  if (counts[code] === 2) return `employer_tax:${code}`;
  return 'ignore';
}

export function roleForHeader(header: string, counts: RoleCounts): ImportRole {
  const k = headerKey(header);
  if (k === '' || word(k, 'ytd', 'qtd') || has(k, 'year to date', 'quarter to date')) return 'ignore';
  const pair = GROUP_AND_ITEM.exec(header.trim());
  if (pair) return roleForPair(pair[1], pair[2], counts);
  const employer = has(k, 'employer', 'company') || word(k, 'er', 'contribution', 'match');
  const employee =
    word(k, 'ee') ||
    has(k, 'withh', 'employee tax', 'employee share', 'employee portion', 'employee contribution') ||
    startsWithWord(k, 'employee');

  if (is(k, 'employee', 'employee name', 'employee full name', 'name', 'worker', 'worker name', 'team member', 'payee')) return 'employee';
  if (has(k, 'first name')) return 'first_name';
  if (has(k, 'last name', 'surname')) return 'last_name';
  if (is(k, 'time period', 'pay period', 'period')) return 'period';
  if (has(k, 'period start', 'period begin', 'start date', 'from date') || is(k, 'from')) return 'period_start';
  if (has(k, 'period end', 'end date', 'through date', 'to date') || is(k, 'to', 'through')) return 'period_end';
  if (has(k, 'check date', 'pay date', 'payment date', 'paid date', 'payday') || is(k, 'date')) return 'pay_date';
  if (has(k, 'check number', 'check no', 'check num') || is(k, 'check', 'num', 'number', 'reference', 'ref') || header.toLowerCase().includes('check #')) {
    return 'reference';
  }
  if (word(k, 'hours', 'hrs')) {
    if (counts.hours) return 'ignore';
    counts.hours = true;
    return 'hours';
  }
  if (is(k, 'employee taxes', 'total employee taxes', 'taxes withheld')) return 'employee_tax_total';
  if (is(k, 'employer taxes', 'total employer taxes')) return 'employer_tax_total';
  if (has(k, 'adjusted gross') || (has(k, 'total', 'employer cost', 'liabilit') && !has(k, 'gross', 'net'))) return 'ignore';
  if (has(k, 'net pay', 'net amount', 'take home', 'net check', 'check amount') || is(k, 'net')) return 'net';
  if (has(k, 'gross')) return 'gross';
  if (has(k, 'futa', 'federal unemployment')) return 'employer_tax:futa';
  if (isStateUnemployment(k)) return employee ? 'employee_tax:local' : 'employer_tax:suta';
  if (has(k, 'additional medicare')) return 'employee_tax:medicare';
  if (has(k, 'social security', 'oasdi', 'fica ss') || word(k, 'ss')) return ficaRole('social_security', employer, employee, counts);
  if (has(k, 'medicare', 'fica med') || word(k, 'med')) return ficaRole('medicare', employer, employee, counts);
  if (
    has(k, 'federal income', 'federal withholding', 'fed income', 'fed wh', 'fed withholding', 'fed tax', 'federal tax') ||
    startsWithWord(k, 'fit', 'fitw') ||
    is(k, 'federal', 'fed')
  ) {
    return 'employee_tax:federal_income';
  }
  if (word(k, 'ett') || has(k, 'employment training') || (employer && isOtherStateTax(k))) return 'employer_tax:other_state';
  if (has(k, 'state income', 'state withholding', 'state tax') || startsWithWord(k, 'sit', 'sitw') || is(k, 'state')) {
    return 'employee_tax:state_income';
  }
  if (isLocalTax(k)) return 'employee_tax:local';
  if (
    has(k, '401', '403', '457', 'retirement', 'roth', 'pension', 'health', 'dental', 'vision', 'medical', 'insurance') ||
    has(k, 'garnish', 'support', 'levy', 'loan', 'advance', 'deduction', 'union', 'dues', 'benefit') ||
    word(k, 'hsa', 'fsa')
  ) {
    return employer ? 'ignore' : 'deduction';
  }
  if (has(k, 'reimburse', 'mileage', 'expense')) return 'earning:reimbursement';
  if (has(k, 'overtime', 'double time') || word(k, 'ot')) return 'earning:overtime';
  if (has(k, 'salary')) return 'earning:salary';
  if (has(k, 'bonus')) return 'earning:bonus';
  if (has(k, 'commission')) return 'earning:commission';
  if (has(k, 'regular', 'hourly') || is(k, 'wage', 'wages')) return 'earning:hourly';
  if (word(k, 'tip', 'tips', 'pto') || has(k, 'holiday', 'vacation', 'sick', 'paid time off', 'severance')) return 'earning:other';
  return 'ignore';
}

// A header written as a group and an item ("Employee Taxes - Medicare").
export function roleForPair(groupText: string, itemText: string, counts: RoleCounts): ImportRole {
  const g = headerKey(groupText);
  const item = headerKey(itemText);
  if (has(g, 'adjusted')) return 'ignore';
  if (g.startsWith('employee taxes') || has(g, 'withholding')) {
    if (item === 'total') return 'employee_tax_total';
    const code = taxCodeFromLabel(itemText, false);
    return code ? `employee_tax:${code}` : 'ignore';
  }
  if (g === 'employer taxes') {
    if (item === 'total') return 'employer_tax_total';
    const code = taxCodeFromLabel(itemText, true);
    return code ? `employer_tax:${code}` : 'ignore';
  }
  if (item === 'total') return has(g, 'gross', 'hours') ? roleForHeader(groupText, counts) : 'ignore';
  if (has(g, 'hours', 'contribution', 'employer', 'company')) return 'ignore';
  if (has(g, 'deduction')) return 'deduction';
  if (has(g, 'gross', 'pay', 'earning', 'wage')) {
    const role = roleForHeader(itemText, counts);
    if (role.startsWith('earning:')) return role;
    return item.startsWith('sal') ? 'earning:salary' : 'earning:other';
  }
  return roleForHeader(itemText, counts);
}

export interface ColumnDetection {
  headerRow: number;
  headers: string[];
  roles: ImportRole[];
}

const namesPerson = (k: string) => has(k, 'employee', 'worker', 'first name', 'last name') || k === 'name';
const namesPay = (k: string) => has(k, 'date', 'gross', 'net', 'pay');

// The header row (among the first 15, one naming the person and one a date
// or pay) and a role per column: the role the user chose last time for a
// column of that name, else the one its name gives.
export function detectColumns(rows: string[][], remembered: Record<string, string>): ColumnDetection | null {
  const headerRow = rows.slice(0, 15).findIndex((row) => {
    const keys = row.map(headerKey);
    return keys.some(namesPerson) && keys.some(namesPay);
  });
  if (headerRow < 0) return null;
  const headers = rows[headerRow].map((h) => h.trim());
  const counts = emptyRoleCounts();
  const keys = rememberKeys(headers);
  const roles = headers.map((h, i) => {
    // Read every header, so that a repeated one (the employer's Social
    // Security after the employee's) is counted even when remembered.
    const read = roleForHeader(h, counts);
    const saved = remembered[keys[i]];
    return isImportRole(saved) ? saved : read;
  });
  return { headerRow, headers, roles };
}

// The key a column's role is remembered by: its header key, and for the
// second and later columns of the same name that key with " #2", " #3"…, so
// two columns named alike keep roles of their own.
function rememberKeys(headers: string[]): string[] {
  const seen = new Map<string, number>();
  return headers.map((h) => {
    const key = headerKey(h);
    const n = (seen.get(key) ?? 0) + 1;
    seen.set(key, n);
    return n === 1 ? key : `${key} #${n}`;
  });
}

// The roles to remember for the next report, by header key.
export function columnRolesToSave(detection: ColumnDetection): Record<string, ImportRole> {
  const saved: Record<string, ImportRole> = {};
  rememberKeys(detection.headers).forEach((key, i) => {
    if (headerKey(detection.headers[i]) !== '') saved[key] = detection.roles[i];
  });
  return saved;
}
