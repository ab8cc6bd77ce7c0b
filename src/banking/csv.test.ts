import { describe, expect, test } from 'vitest';
import { decodeText } from '../format';
import { parseContactList } from '../imports/contactList';
import { csvSeparator, readCsv } from './csv';

describe('the separator a text is written with', () => {
  test.each([
    ['commas, quoted commas ignored', 'Name,Amount\n"Dupont, Marie",5\nLee,6\n', ','],
    ['semicolons with decimal commas', 'Datum;Omschrijving;Bedrag\n01-02-2025;Café Noël;-12,50\n02-02-2025;Bakker;3,00\n', ';'],
    ['tabs with commas in names', 'Customer List\nName\tEmail\tPhone\nDupont, Marie\tm@x.test\t555\nLee\tl@x.test\t556\n', '\t'],
    ['semicolons without a header', 'a;b;1,5\nc;d;2,5\n', ';'],
    ['one column', 'Ann\nBo\n', ','],
    ['a tab inside quotes is text', 'Name,Note\n"A\tB",x\n"C\tD",y\n', ','],
  ])('%s', (_, text, separator) => {
    expect(csvSeparator(text)).toBe(separator);
  });

  test('tab- and semicolon-separated rows read as a comma-separated file does', () => {
    const rows = [['Name', 'Note'], ['Dupont, Marie', 'say "hi"'], ['Lee', '']];
    expect(readCsv('Name\tNote\n"Dupont, Marie"\t"say ""hi"""\nLee\t\n')).toEqual(rows);
    expect(readCsv('Name;Note\nDupont, Marie;"say ""hi"""\nLee;\n')).toEqual(rows);
  });

  test("a spreadsheet's Unicode text (UTF-16, tab-separated) gives the contact list its names", () => {
    const text = '\uFEFFCustomer Contact List\r\n\r\nCustomer\tPhone\tEmail\r\n"Dupont, Marie"\t555-0101\tmarie@x.test\r\nCafé Noël & Fils\t555-0102\tcafe@x.test\r\n';
    const bytes = new Uint8Array(2 + text.length * 2);
    bytes.set([0xff, 0xfe]);
    for (let i = 0; i < text.length; i++) new DataView(bytes.buffer).setUint16(2 + i * 2, text.charCodeAt(i), true);
    const parsed = parseContactList(readCsv(decodeText(bytes)), 'customer');
    expect(parsed.contacts.map((c) => [c.name, c.phone, c.email])).toEqual([
      ['Dupont, Marie', '555-0101', 'marie@x.test'],
      ['Café Noël & Fils', '555-0102', 'cafe@x.test'],
    ]);
  });
});
