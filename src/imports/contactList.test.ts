import { describe, expect, it } from 'vitest';
import { emptyContact } from '../ledger';
import {
  contactCounts,
  contactNameKey,
  contactResultText,
  contactSummaryText,
  matchContacts,
  parseContactList,
  payOf,
  reformatAddress,
  splitPersonName,
  splitPhones,
} from './contactList';

describe('parseContactList', () => {
  it('reads a Contact List report from its header; Customer takes the name and Full Name the contact person', () => {
    const rows = [
      ['Customer Contact List'],
      ['', 'Customer', 'Phone Numbers', 'Email', 'Full Name', 'Bill Address', 'Terms'],
      ['', 'Acme Inc', 'Phone: 555-1234 Mobile: 555-9876 Fax: 555-1111 Phone: 555-2222', 'a@acme.test', 'Jo Doe', '12 Main St Suite 4 Springfield, IL 62704 USA', 'Net 30'],
      ['', 'Bo Tran', '—', '', 'Bo Tran', '', 'Due on receipt'],
      ['', 'acme inc', '', '', '', '', ''],
      ['', 'Total', '', '', '', '', ''],
      ['', 'Monday, March 3, 2025 10:32 AM GMT-05:00', '', '', '', '', ''],
    ];
    const parsed = parseContactList(rows, 'customer');
    expect(parsed).toMatchObject({ hasHeader: true, skipped: 3, looksLikeBankFile: false });
    const [acme, bo] = parsed.contacts;
    expect(acme).toMatchObject({
      name: 'Acme Inc', contactName: 'Jo Doe', email: 'a@acme.test', phone: '555-1234', mobile: '555-9876', fax: '555-1111', otherPhone: '555-2222',
      address: '12 Main St Suite 4\nSpringfield, IL 62704', termsDays: 30,
    });
    expect(bo).toMatchObject({ name: 'Bo Tran', contactName: '', phone: '', termsDays: 0 });
  });

  it('reads every row as a name when there is no header, and refuses a bank file', () => {
    expect(parseContactList([['Ann Lee'], ['*  Bo   Tran']], null).contacts.map((c) => c.name)).toEqual(['Ann Lee', 'Bo Tran']);
    const bank = [['01/02/2025', '-4.50'], ['01/03/2025', '12.00'], ['Coffee', '1']];
    expect(parseContactList(bank, null)).toMatchObject({ contacts: [], looksLikeBankFile: true });
  });

  it('builds an address from its columns and drops a shipping address equal to it', () => {
    const rows = [
      ['Name', 'Street', 'City', 'State', 'ZIP', 'Shipping Street', 'Shipping City', 'Shipping State', 'Shipping Zip', 'Tax ID', '1099'],
      ['Ann', '1 Elm St', 'Austin', 'TX', '78701', '1 Elm St', 'Austin', 'TX', '78701', '12-3456789', 'yes'],
      ['Bo', '', 'Austin', '', '', '9 Oak Rd', '', '', '', '', 'no'],
    ];
    const [ann, bo] = parseContactList(rows, 'vendor').contacts;
    expect(ann).toMatchObject({ address: '1 Elm St\nAustin, TX 78701', shipAddress: '', taxId: '12-3456789', track1099: true });
    expect(bo).toMatchObject({ address: 'Austin', shipAddress: '9 Oak Rd', track1099: false });
  });

  it('reads employees: names split, dates, pay, and no tax id', () => {
    const rows = [
      ['Employee', 'SSN', 'Hire Date', 'Pay Rate'],
      ['Smith, John A', '123-45-6789', '03/15/2024', '25.00/hr'],
      ['John Smith Jr.', '', '', '52,000'],
    ];
    const [smith, junior] = parseContactList(rows, 'employee').contacts;
    expect(smith.taxId).toBe('');
    expect(smith.employee).toMatchObject({ firstName: 'John', middleName: 'A', lastName: 'Smith', ssn: '123-45-6789', hireDate: '2024-03-15', payType: 'hourly', payRate: 2500 });
    expect(junior.employee).toMatchObject({ firstName: 'John', lastName: 'Smith', suffix: 'Jr.', payType: 'salary', payRate: 5200000 });
  });

  it('reads 20,000 rows', () => {
    const rows = [['Name', 'Email'], ...Array.from({ length: 20000 }, (_, i) => [`Customer ${i}`, `c${i}@x.test`])];
    expect(parseContactList(rows, 'customer').contacts).toHaveLength(20000);
  });
});

describe('contact cleaning', () => {
  it.each([
    ['12 Main St Suite 4 Springfield, IL 62704 USA', '12 Main St Suite 4\nSpringfield, IL 62704'],
    ['Acme IncP.O. Box 12 Austin, Texas 78701', 'Acme Inc\nP.O. Box 12\nAustin, Texas 78701'],
    ['Ann LeeAttn: Bo\nIL 62704', 'Ann Lee\nAttn: Bo\nIL 62704'],
    ['400 Elm Avenue #12 Dallas TX 75201-1234', '400 Elm Avenue #12\nDallas, TX 75201-1234'],
    ['Springfield IL 62704', 'Springfield, IL 62704'],
    ['Unit 7, Harbour Road, Dublin', 'Unit 7, Harbour Road, Dublin'],
  ])('reformats %j', (text, lines) => {
    expect(reformatAddress(text)).toBe(lines);
  });

  it.each([
    ['Smith, John A', ['John', 'A', 'Smith', '']],
    ['John Smith Jr.', ['John', '', 'Smith', 'Jr.']],
    ['Smith Jr, John', ['John', '', 'Smith Jr', '']],
    ['van der Berg, Anna', ['Anna', '', 'van der Berg', '']],
    ['Cher', ['Cher', '', '', '']],
  ])('splits %j', (name, [firstName, middleName, lastName, suffix]) => {
    expect(splitPersonName(name)).toEqual({ firstName, middleName, lastName, suffix });
  });

  it.each([
    ['', null],
    ['25.00/hr', { payType: 'hourly', payRate: 2500 }],
    ['52,000', { payType: 'salary', payRate: 5200000 }],
    ['$900 per year', { payType: 'salary', payRate: 90000 }],
    ['abc', null],
  ])('reads the pay %j', (text, pay) => {
    expect(payOf(text)).toEqual(pay);
  });

  it('splits labelled phones, later ones going to the other phone', () => {
    expect(splitPhones('555-0000, Cell: 555-1; Work: 555-2')).toEqual({ phone: '555-0000', mobile: '555-1', fax: '', otherPhone: '555-2' });
  });

  it.each([
    ['Acme, Inc.', 'acme'],
    ['ACME Inc', 'acme'],
    ['The Smith & Sons Co LLC', 'smith and sons'],
    ["O'Brien’s Bakery (Vendor)", 'obriens bakery'],
    ['Widget Corp. Ltd', 'widget'],
  ])('the name key of %j is %j', (name, key) => {
    expect(contactNameKey(name)).toBe(key);
  });
});

describe('matchContacts', () => {
  const contact = (name: string, over: Partial<ReturnType<typeof emptyContact>> = {}) => ({ ...emptyContact(name), ...over });
  const payees = [
    { id: 1, name: 'ACME Inc', phone: '(555) 123-4567', email: null, address: 'Old road', tax_id: '123456789' },
    { id: 2, name: 'Bo Tran', phone: null, email: 'bo@x.test' },
  ];

  it('matches exactly, then by key, and lists fills and differences', () => {
    const plan = matchContacts(
      [
        contact('Acme, Inc.', { phone: '555.123.4567', email: 'sales@acme.test', address: 'New road', taxId: '987654321' }),
        contact('bo tran', { email: 'BO@x.test' }),
        contact('Cy Ng'),
      ],
      payees,
    );
    expect(plan.map((e) => [e.kind, e.targetId])).toEqual([['similar', 1], ['existing', 2], ['new', null]]);
    expect(plan[0].fills).toEqual(['Email']);
    expect(plan[0].differences).toEqual([
      { label: 'Address', books: 'Old road', file: 'New road' },
      { label: 'Tax ID', books: '••6789', file: '••4321' },
    ]);
    expect(plan[1]).toMatchObject({ fills: [], differences: [] });
  });

  it('gives a payee matched exactly to no similar entry', () => {
    const plan = matchContacts([contact('Acme Inc.'), contact('ACME Inc')], payees);
    expect(plan.map((e) => e.kind)).toEqual(['new', 'existing']);
  });

  it('counts and words the summary and result', () => {
    const plan = matchContacts([contact('Acme, Inc.', { email: 'a@b.c' }), contact('Bo Tran'), contact('Cy Ng')], payees);
    const ticked = contactCounts(plan, new Set([0]));
    expect(contactSummaryText(3, ticked, 2)).toBe('3 in the file: 1 new, 2 already in your books (1 gets its missing details filled in). 2 rows skipped (no name, or repeated).');
    expect(contactSummaryText(3, contactCounts(plan, new Set()), 0)).toBe('3 in the file: 2 new, 1 already in your books.');
    expect(contactResultText('customer', 1, 2)).toBe("Added 1 customer; 2 already in your books marked as customers and given the file's missing details.");
    expect(contactResultText(null, 0, 0)).toBe('Added 0 payees.');
  });

  it('matches 20,000 contacts against 20,000 payees in one pass', () => {
    const many = Array.from({ length: 20000 }, (_, i) => ({ id: i + 1, name: `Payee ${i} LLC` }));
    const plan = matchContacts(many.map((p, i) => contact(i % 2 ? p.name : `Payee ${i}, Inc.`)), many);
    expect(plan.filter((e) => e.kind === 'new')).toHaveLength(0);
  });
});
