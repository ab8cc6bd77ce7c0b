// Reading a list of customers, vendors, employees or other payees from
// another application or any spreadsheet: its columns by their headers,
// cleaned names, phones, addresses, terms and pay, and each contact matched
// with the payees already in the books, exactly or by a looser name key.
import { readBankDate } from '../banking';
import { countOf, parseMoney } from '../format';
import { CONTACT_FIELDS, emptyContact, type Contact, type EmployeeContact, type PayeeRole, type PayeeRow } from '../ledger';
import { claimColumns, findHeaderRow, isBlankRow, REPORT_FOOTER } from './headers';

export const CONTACT_COLUMNS = {
  name: ['displayname', 'name', 'customer', 'customername', 'customerfullname', 'customerdisplayname', 'vendor', 'vendorname', 'vendorfullname', 'vendordisplayname', 'employee', 'employeename', 'payee', 'fullname', 'contactname'],
  firstName: ['firstname', 'givenname', 'first'],
  middleName: ['middlename', 'middle', 'middleinitial', 'mi'],
  lastName: ['lastname', 'surname', 'familyname', 'last'],
  suffix: ['suffix'],
  company: ['company', 'companyname', 'businessname', 'organization'],
  contact: ['fullname', 'contact', 'contactname', 'contactperson', 'primarycontact'],
  email: ['email', 'emailaddress', 'mainemail', 'primaryemail'],
  cc: ['cc', 'ccemail'],
  phone: ['phone', 'phonenumber', 'phonenumbers', 'mainphone', 'primaryphone', 'workphone', 'telephone', 'homephone'],
  mobile: ['mobile', 'mobilephone', 'mobilenumber', 'cell', 'cellphone'],
  fax: ['fax', 'faxnumber'],
  otherPhone: ['other', 'otherphone', 'altphone', 'alternatephone'],
  website: ['website', 'web', 'url', 'webaddress'],
  street: ['address', 'street', 'streetaddress', 'address1', 'addressline1', 'street1', 'billingaddress', 'billaddress', 'billingstreet', 'billingaddressline1', 'billtoaddress', 'homeaddress'],
  street2: ['address2', 'addressline2', 'street2', 'billingaddressline2'],
  city: ['city', 'billingcity', 'town'],
  state: ['state', 'billingstate', 'province', 'region', 'stateprovince'],
  zip: ['zip', 'zipcode', 'postalcode', 'postcode', 'billingzip', 'billingpostalcode'],
  country: ['country', 'billingcountry'],
  ship: ['shipaddress', 'shippingaddress', 'shiptoaddress', 'shippingstreet', 'shippingaddressline1'],
  shipStreet2: ['shippingaddressline2', 'shippingstreet2'],
  shipCity: ['shippingcity', 'shipcity'],
  shipState: ['shippingstate', 'shipstate'],
  shipZip: ['shippingzip', 'shipzip', 'shippingpostalcode'],
  terms: ['terms', 'paymentterms'],
  account: ['account', 'accountno', 'accountnumber', 'acctno', 'acct'],
  taxId: ['taxid', 'ein', 'tin', 'taxidnumber', 'businessidno', 'federalid', 'businessidnosocialsecurityno'],
  ssn: ['ssn', 'socialsecurityno', 'socialsecuritynumber', 'socialsecurity'],
  track1099: ['track1099', '1099', 'eligiblefor1099', 'vendor1099', 'is1099'],
  notes: ['notes', 'note', 'memo'],
  employeeNumber: ['employeeid', 'employeeno', 'employeenumber', 'empid', 'employeeidno'],
  jobTitle: ['jobtitle', 'position', 'title'],
  birthDate: ['birthdate', 'dateofbirth', 'dob', 'birthday'],
  hireDate: ['hiredate', 'datehired', 'startdate'],
  releaseDate: ['releasedate', 'terminationdate', 'termdate', 'enddate', 'datereleased'],
  payRate: ['payrate', 'rate', 'hourlyrate', 'wage', 'salary', 'annualsalary'],
} as const;

export type ContactColumn = keyof typeof CONTACT_COLUMNS;
export type ContactColumns = Partial<Record<ContactColumn, number>>;

export const EMPLOYEE_FIELDS: readonly { field: keyof EmployeeContact; column: string; label: string }[] = [
  { field: 'firstName', column: 'first_name', label: 'First name' },
  { field: 'middleName', column: 'middle_name', label: 'Middle name' },
  { field: 'lastName', column: 'last_name', label: 'Last name' },
  { field: 'suffix', column: 'suffix', label: 'Suffix' },
  { field: 'employeeNumber', column: 'employee_number', label: 'Employee ID' },
  { field: 'jobTitle', column: 'job_title', label: 'Job title' },
  { field: 'ssn', column: 'ssn', label: 'SSN' },
  { field: 'birthDate', column: 'birth_date', label: 'Birth date' },
  { field: 'hireDate', column: 'hire_date', label: 'Hire date' },
  { field: 'releaseDate', column: 'release_date', label: 'Release date' },
  { field: 'payType', column: 'pay_type', label: 'Pay type' },
  { field: 'payRate', column: 'pay_rate', label: 'Pay rate' },
];

export const ROLE_WORDS: Readonly<Record<PayeeRole | 'payee', { one: string; many: string }>> = {
  customer: { one: 'customer', many: 'customers' },
  vendor: { one: 'vendor', many: 'vendors' },
  employee: { one: 'employee', many: 'employees' },
  payee: { one: 'payee', many: 'payees' },
};

export interface ParsedContacts {
  contacts: Contact[];
  columns: ContactColumns;
  hasHeader: boolean;
  skipped: number;
  looksLikeBankFile: boolean;
}

const DATE_LIKE = /^\d{1,4}[/.-]\d{1,2}[/.-]\d{1,4}$/;
const AMOUNT_LIKE = /^[-+]?\(?\$?[-+]?\d[\d,]*(\.\d+)?\)?$/;
const looksLikeDateOrAmount = (text: string) => DATE_LIKE.test(text) || AMOUNT_LIKE.test(text);

const blankIfDashes = (text: string) => (/^[-–—]+$/.test(text) ? '' : text);
const oneBlank = (text: string) => text.replace(/\s+/g, ' ').trim();

export function parseContactList(rows: readonly (readonly string[])[], role: PayeeRole | null): ParsedContacts {
  const header = findHeaderRow(rows, (row) => {
    const found = claimColumns(row, CONTACT_COLUMNS);
    return found.name !== undefined || found.company !== undefined || found.lastName !== undefined ? found : null;
  });
  const columns: ContactColumns = header ? header.found : { name: 0 };
  const dataRows = rows.slice(header ? header.at + 1 : 0).filter((row) => !isBlankRow(row));
  const cellOf = (row: readonly string[], column: ContactColumn) =>
    columns[column] === undefined ? '' : blankIfDashes((row[columns[column]!] ?? '').trim());

  const names = dataRows.map((row) => cellOf(row, 'name')).filter((name) => name !== '');
  if (names.length > 0 && names.filter(looksLikeDateOrAmount).length * 2 > names.length) {
    return { contacts: [], columns, hasHeader: header !== null, skipped: 0, looksLikeBankFile: true };
  }

  const seen = new Set<string>();
  const contacts: Contact[] = [];
  let skipped = 0;
  const salaryColumn = header !== null && columns.payRate !== undefined && /salary/i.test(header ? rows[header.at][columns.payRate] ?? '' : '');
  for (const row of dataRows) {
    const cell = (column: ContactColumn) => cellOf(row, column);
    const name = contactName(cell);
    if (
      name === '' ||
      looksLikeDateOrAmount(name) ||
      /^(grand\s+)?total\b/i.test(name) ||
      REPORT_FOOTER.test(name) ||
      seen.has(name.toLowerCase())
    ) {
      skipped += 1;
      continue;
    }
    seen.add(name.toLowerCase());
    contacts.push(contactOfRow(name, cell, role, salaryColumn));
  }
  return { contacts, columns, hasHeader: header !== null, skipped, looksLikeBankFile: false };
}

function contactName(cell: (column: ContactColumn) => string): string {
  const raw = cell('name') || cell('company') || [cell('firstName'), cell('lastName')].filter(Boolean).join(' ');
  return oneBlank(raw.replace(/^[*\s]+/, ''));
}

function contactOfRow(name: string, cell: (column: ContactColumn) => string, role: PayeeRole | null, salaryColumn: boolean): Contact {
  const contact = emptyContact(name);
  Object.assign(contact, splitPhones(cell('phone')));
  if (cell('mobile')) contact.mobile = cell('mobile');
  if (cell('fax')) contact.fax = cell('fax');
  if (cell('otherPhone')) contact.otherPhone = cell('otherPhone');
  contact.email = cell('email');
  contact.ccEmail = cell('cc');
  contact.website = cell('website');
  contact.accountNumber = cell('account');
  contact.notes = cell('notes');
  contact.address = addressOf(cell('street'), cell('street2'), cell('city'), cell('state'), cell('zip'), cell('country'));
  const ship = addressOf(cell('ship'), cell('shipStreet2'), cell('shipCity'), cell('shipState'), cell('shipZip'), '');
  contact.shipAddress = ship === contact.address ? '' : ship;
  contact.termsDays = termsDays(cell('terms'));
  contact.taxId = role === 'employee' ? '' : cell('taxId') || cell('ssn');
  contact.track1099 = yesNo1099(cell('track1099'));
  const company = oneBlank(cell('company'));
  const person = oneBlank(cell('contact'));
  contact.companyName = company === name ? '' : company;
  contact.contactName = person === name ? '' : person;
  if (role === 'employee') contact.employee = employeeOf(name, cell, salaryColumn);
  return contact;
}

function termsDays(text: string): number | null {
  if (text === '') return null;
  if (/receipt|immediate|cod/i.test(text)) return 0;
  const days = /\d{1,3}/.exec(text);
  return days ? Number(days[0]) : null;
}

function yesNo1099(text: string): boolean | null {
  if (text === '') return null;
  return /^(y|yes|true|1|x)$/i.test(text);
}

const PHONE_LABEL = /\b(phone|tel|telephone|main|work|office|home|mobile|cell|fax|other|alt|pager)\s*:/gi;

type PhoneSlot = 'phone' | 'mobile' | 'fax' | 'otherPhone';

function slotOfLabel(label: string): PhoneSlot {
  const l = label.toLowerCase();
  if (l === 'mobile' || l === 'cell') return 'mobile';
  if (l === 'fax') return 'fax';
  if (l === 'other' || l === 'alt' || l === 'pager') return 'otherPhone';
  return 'phone';
}

// A phone cell split by its labels (Phone: … Mobile: … Fax: …).
export function splitPhones(text: string): Record<PhoneSlot, string> {
  const found: Record<PhoneSlot, string> = { phone: '', mobile: '', fax: '', otherPhone: '' };
  const put = (slot: PhoneSlot, raw: string) => {
    const value = raw.trim().replace(/[,;]$/, '').trim();
    if (value === '') return;
    if (found[slot] === '') found[slot] = value;
    else if (found.otherPhone === '') found.otherPhone = value;
  };
  const labels = [...text.matchAll(PHONE_LABEL)];
  put('phone', text.slice(0, labels[0]?.index ?? text.length));
  labels.forEach((label, i) => {
    const from = label.index! + label[0].length;
    put(slotOfLabel(label[1]), text.slice(from, labels[i + 1]?.index ?? text.length));
  });
  return found;
}

function addressOf(street: string, street2: string, city: string, state: string, zip: string, country: string): string {
  if (city === '' && state === '' && zip === '' && street2 === '') return street === '' ? '' : reformatAddress(street);
  const stateZip = [state, zip].filter(Boolean).join(' ');
  const cityLine = city && stateZip ? `${city}, ${stateZip}` : city || stateZip;
  return [street, street2, cityLine, country].filter((line) => line !== '').join('\n');
}

const US_STATES: Readonly<Record<string, string>> = Object.fromEntries(
  (
    'AL Alabama|AK Alaska|AZ Arizona|AR Arkansas|CA California|CO Colorado|CT Connecticut|DE Delaware|DC District of Columbia|FL Florida|' +
    'GA Georgia|HI Hawaii|ID Idaho|IL Illinois|IN Indiana|IA Iowa|KS Kansas|KY Kentucky|LA Louisiana|ME Maine|MD Maryland|' +
    'MA Massachusetts|MI Michigan|MN Minnesota|MS Mississippi|MO Missouri|MT Montana|NE Nebraska|NV Nevada|NH New Hampshire|' +
    'NJ New Jersey|NM New Mexico|NY New York|NC North Carolina|ND North Dakota|OH Ohio|OK Oklahoma|OR Oregon|PA Pennsylvania|' +
    'RI Rhode Island|SC South Carolina|SD South Dakota|TN Tennessee|TX Texas|UT Utah|VT Vermont|VA Virginia|WA Washington|' +
    'WV West Virginia|WI Wisconsin|WY Wyoming|PR Puerto Rico'
  )
    .split('|')
    .flatMap((entry) => [[entry.slice(0, 2).toLowerCase(), entry.slice(0, 2)], [entry.slice(3).toLowerCase(), entry.slice(3)]]),
);
const STATE_NAMES = Object.keys(US_STATES).sort((a, b) => b.length - a.length).map((s) => s.replace(/ /g, '\\s+')).join('|');
const STATE_ZIP_ALONE = new RegExp(`^(${STATE_NAMES})\\.?,?\\s+(\\d{5}(?:-\\d{4})?)$`, 'i');
const STATE_ZIP_AT_END = new RegExp(`^(.*?)[\\s,]+(${STATE_NAMES})\\.?,?\\s+(\\d{5}(?:-\\d{4})?)$`, 'i');
const STREET_TYPES = new Set(
  'rd road st street ave avenue av blvd boulevard dr drive ln lane ct court way hwy highway pkwy parkway trl trail pl place cir circle ter terrace pike tpke turnpike run pass loop sq square row xing crossing'.split(' '),
);
const UNIT_WORDS = new Set('suite ste unit apt bay bldg building fl floor rm room box'.split(' '));

// One cell holding a whole address, written as lines: street, then
// "City, ST 12345".
export function reformatAddress(text: string): string {
  // Exports often run an address's lines together ("Main StSuite 4"):
  // a marker glued to the text before it starts a new line.
  const broken = text.replace(/([a-z.])(?=(P\.?\s?O\.?\s?Box|Attn:|Suite |Ste |Unit |c\/o ))/g, '$1\n');
  const lines = broken
    .split(/\r?\n/)
    .map(oneBlank)
    .filter((line) => line !== '');
  if (lines.length === 0) return '';
  const last = lines.length - 1;
  lines[last] = lines[last].replace(/[\s,]+(US|USA|United States|United States of America)$/i, '').trim();
  const alone = STATE_ZIP_ALONE.exec(lines[last]);
  if (alone) {
    lines[last] = `${alone[1]} ${alone[2]}`;
  } else {
    const atEnd = STATE_ZIP_AT_END.exec(lines[last]);
    if (atEnd) lines.splice(last, 1, ...streetAndCity(atEnd[1], `${atEnd[2]} ${atEnd[3]}`));
  }
  return lines.join('\n');
}

function streetAndCity(text: string, stateZip: string): string[] {
  const words = text.split(' ').filter(Boolean);
  let end = -1;
  words.forEach((word, i) => {
    const bare = word.toLowerCase().replace(/[.,]$/, '');
    if (i > 0 && STREET_TYPES.has(bare)) end = i;
    if ((UNIT_WORDS.has(bare) || bare.startsWith('#')) && i + 1 < words.length && /\d/.test(words[i + 1])) end = i + 1;
    if (/^#\d/.test(word)) end = i;
  });
  if (end >= 0) while (end + 1 < words.length && /^\d/.test(words[end + 1])) end += 1;
  let street: string;
  let city: string;
  if (end >= 0) {
    street = words.slice(0, end + 1).join(' ');
    city = words.slice(end + 1).join(' ');
  } else if (/\d/.test(text)) {
    [street, city] = [text, ''];
  } else {
    [street, city] = ['', text];
  }
  street = street.replace(/,$/, '').trim();
  city = city.replace(/,$/, '').trim();
  return [street, city ? `${city}, ${stateZip}` : stateZip].filter((line) => line !== '');
}

const SUFFIX = /^(jr|sr|ii|iii|iv)\.?$/i;

// A person's name in its parts: "Smith, John A" and "John A Smith" alike.
export function splitPersonName(text: string): Pick<EmployeeContact, 'firstName' | 'middleName' | 'lastName' | 'suffix'> {
  const clean = oneBlank(text);
  let words: string[];
  let suffix = '';
  let last: string | null = null;
  const comma = clean.indexOf(',');
  if (comma >= 0) {
    const before = clean.slice(0, comma).trim();
    const after = clean.slice(comma + 1).trim();
    if (SUFFIX.test(after)) {
      words = before.split(' ').filter(Boolean);
      suffix = after;
    } else {
      words = after.split(' ').filter(Boolean);
      last = before;
    }
  } else {
    words = clean.split(' ').filter(Boolean);
  }
  if (last !== null) words.push(last);
  if (suffix === '' && words.length > 2 && SUFFIX.test(words[words.length - 1])) suffix = words.pop()!;
  if (words.length === 0) return { firstName: '', middleName: '', lastName: '', suffix };
  if (words.length === 1) return { firstName: words[0], middleName: '', lastName: '', suffix };
  return { firstName: words[0], middleName: words.slice(1, -1).join(' '), lastName: words[words.length - 1], suffix };
}

// A pay-rate cell: the amount in cents and whether it is a salary.
export function payOf(text: string, salaryColumn = false): { payType: string; payRate: number } | null {
  if (text === '') return null;
  const amount = parseMoney(text.replace(/[^\d.,()-]/g, ''));
  if (amount === null) return null;
  let payType: string;
  if (/yr|year|annual|salary/i.test(text) || salaryColumn) payType = 'salary';
  else if (/hr|hour/i.test(text)) payType = 'hourly';
  else payType = amount >= 100000 ? 'salary' : 'hourly';
  return { payType, payRate: amount };
}

function employeeOf(name: string, cell: (column: ContactColumn) => string, salaryColumn: boolean): EmployeeContact {
  const parts =
    cell('firstName') || cell('lastName')
      ? { firstName: cell('firstName'), middleName: cell('middleName'), lastName: cell('lastName'), suffix: cell('suffix') }
      : splitPersonName(name);
  const date = (column: ContactColumn) => (cell(column) === '' ? '' : (readBankDate(cell(column)) ?? ''));
  const pay = payOf(cell('payRate'), salaryColumn);
  return {
    ...parts,
    employeeNumber: cell('employeeNumber'),
    jobTitle: cell('jobTitle'),
    ssn: cell('ssn') || cell('taxId'),
    birthDate: date('birthDate'),
    hireDate: date('hireDate'),
    releaseDate: date('releaseDate'),
    payType: pay?.payType ?? '',
    payRate: pay?.payRate ?? null,
  };
}

const COMPANY_ENDING = /\s+(inc|incorporated|llc|l l c|llp|ltd|limited|co|corp|corporation|company|pc|plc|pllc|lp)$/;

export function contactNameKey(name: string): string {
  let key = name
    // Accents are dropped rather than splitting a word: "Noël" keys as "noel".
    .normalize('NFKD')
    .replace(/\p{M}+/gu, '')
    .toLowerCase()
    .replace(/\s*\((vendor|customer|employee|v|c)\)\s*$/, '')
    .replace(/&/g, ' and ')
    .replace(/['’`.]/g, '')
    .replace(/[^a-z0-9]+/g, ' ')
    .trim()
    .replace(/^the /, '');
  for (;;) {
    const shorter = key.replace(COMPANY_ENDING, '');
    if (shorter === key) return key;
    key = shorter;
  }
}

export interface ContactDifference {
  label: string;
  books: string;
  file: string;
}

export interface ContactPlanEntry {
  contact: Contact;
  kind: 'existing' | 'similar' | 'new';
  targetId: number | null;
  targetName: string | null;
  fills: string[];
  differences: ContactDifference[];
}

export type PayeeInBooks = Pick<PayeeRow, 'id' | 'name'> & Record<string, unknown>;

const PHONE_COLUMNS = new Set(['phone', 'mobile', 'fax']);

function sameValue(column: string, books: string, file: string): boolean {
  if (PHONE_COLUMNS.has(column)) return books.replace(/\D/g, '') === file.replace(/\D/g, '');
  const loose = (text: string) => text.toLowerCase().replace(/[^a-z0-9@]+/g, ' ').trim();
  return loose(books) === loose(file);
}

const shown = (column: string, value: string) =>
  (column === 'tax_id' || column === 'ssn') && value.length > 4 ? `••${value.slice(-4)}` : value;

const text = (value: unknown) => (value === null || value === undefined ? '' : String(value));

function compare(entry: ContactPlanEntry, payee: PayeeInBooks): void {
  const fields: { label: string; column: string; file: unknown }[] = CONTACT_FIELDS.map((f) => ({
    label: f.label,
    column: f.column,
    file: entry.contact[f.field],
  }));
  const employee = entry.contact.employee;
  if (employee) for (const f of EMPLOYEE_FIELDS) fields.push({ label: f.label, column: f.column, file: employee[f.field] });
  for (const { label, column, file } of fields) {
    const fileText = text(file);
    if (fileText === '') continue;
    const booksText = text(payee[column]);
    if (booksText === '') entry.fills.push(label);
    else if (!sameValue(column, booksText, fileText)) {
      entry.differences.push({ label, books: shown(column, booksText), file: shown(column, fileText) });
    }
  }
}

// One plan entry per contact; the payees are indexed once by name and key,
// so a list of thousands is matched in one pass.
export function matchContacts(contacts: readonly Contact[], payees: readonly PayeeInBooks[]): ContactPlanEntry[] {
  const byName = new Map<string, PayeeInBooks>();
  const byKey = new Map<string, PayeeInBooks[]>();
  for (const payee of payees) {
    const lower = payee.name.toLowerCase();
    if (!byName.has(lower)) byName.set(lower, payee);
    const key = contactNameKey(payee.name);
    const list = byKey.get(key);
    if (list) list.push(payee);
    else byKey.set(key, [payee]);
  }
  const used = new Set<number>();
  for (const contact of contacts) {
    const exact = byName.get(contact.name.toLowerCase());
    if (exact) used.add(exact.id);
  }
  return contacts.map((contact) => {
    const entry: ContactPlanEntry = { contact, kind: 'new', targetId: null, targetName: null, fills: [], differences: [] };
    const exact = byName.get(contact.name.toLowerCase());
    const similar = exact ? undefined : byKey.get(contactNameKey(contact.name))?.find((p) => !used.has(p.id));
    const target = exact ?? similar;
    if (!target) return entry;
    if (similar) used.add(similar.id);
    entry.kind = exact ? 'existing' : 'similar';
    entry.targetId = target.id;
    entry.targetName = target.name;
    compare(entry, target);
    return entry;
  });
}

export interface ContactCounts {
  merging: number;
  fresh: number;
  filled: number;
  differing: number;
}

export function contactCounts(entries: readonly ContactPlanEntry[], ticked: ReadonlySet<number>): ContactCounts {
  let merging = 0;
  let filled = 0;
  let differing = 0;
  entries.forEach((entry, i) => {
    const merges = entry.kind === 'existing' || (entry.kind === 'similar' && ticked.has(i));
    if (!merges) return;
    merging += 1;
    if (entry.fills.length > 0) filled += 1;
    if (entry.differences.length > 0) differing += 1;
  });
  return { merging, fresh: entries.length - merging, filled, differing };
}

export function contactSummaryText(total: number, counts: ContactCounts, skipped: number): string {
  let summary = `${total} in the file: ${counts.fresh} new`;
  if (counts.merging > 0) summary += `, ${counts.merging} already in your books`;
  if (counts.filled > 0) summary += ` (${counts.filled} ${counts.filled === 1 ? 'gets its' : 'get their'} missing details filled in)`;
  if (skipped > 0) summary += `. ${countOf(skipped, 'row')} skipped (no name, or repeated)`;
  return `${summary}.`;
}

export function contactResultText(role: PayeeRole | null, added: number, updated: number): string {
  const words = ROLE_WORDS[role ?? 'payee'];
  let result = `Added ${added} ${added === 1 ? words.one : words.many}`;
  if (updated > 0) {
    result += `; ${updated} already in your books `;
    if (role) result += `marked as ${words.many} and `;
    result += "given the file's missing details";
  }
  return `${result}.`;
}
