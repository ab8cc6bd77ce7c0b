import { describe, expect, test } from 'vitest';
import { parseAgingDetail } from './aging';
import { ImportRun, plainImportFailure } from './importRun';
import { PayeeNames, payeeKey } from './payeeNames';
import { PayeeBook, queuePayeesWithRole } from './runAdditions';

describe('one payee key for every import', () => {
  test.each([
    ['Dupont, Marie', 'DUPONT MARIE'],
    ['Café Noël & Fils', 'Cafe Noel and Fils'],
    ["O'Brien Ltd.", 'OBrien'],
    ['Acme, Inc.', 'Acme Inc'],
    ['Smith & Sons LLC', 'smith and sons'],
    ['The Co.', 'the co'],
  ])('%s and %s are one payee', (a, b) => {
    expect(payeeKey(a)).toBe(payeeKey(b));
    expect(payeeKey(a)).not.toBe('');
  });

  test('the name as the books hold it wins over the loose key', () => {
    const names = new PayeeNames([
      { id: 1, name: 'Acme' },
      { id: 2, name: 'Acme Inc' },
    ]);
    expect(names.match('acme inc')?.id).toBe(2);
    expect(names.match('ACME')?.id).toBe(1);
    expect(names.match('Acme LLC')?.id).toBe(1);
    expect(names.match('  ')).toBeNull();
  });

  test('names already in the books, in any spelling, add no payee; new ones are queued once', async () => {
    const book = new PayeeBook([
      { id: 7, name: 'Dupont, Marie', roles: new Set(['customer']) },
      { id: 8, name: "Müller & Söhne GmbH", roles: new Set(['vendor']) },
      { id: 9, name: 'Acme, Inc.', roles: new Set() },
    ]);
    const run = new ImportRun();
    await queuePayeesWithRole(run, book, ['Dupont, Marie', 'DUPONT MARIE', 'Muller and Sohne GmbH', 'ACME INC'], 'customer');
    // Two roles given (Müller, Acme); no row added.
    expect(run.pending).toBe(2);
    expect(['Dupont, Marie', 'Dupont Marie', 'Müller & Söhne GmbH', 'Acme Inc'].map((n) => book.idOf(n))).toEqual([7, 7, 8, 9]);
  });

  test('an aging report sums a name and its other spellings as one payee', () => {
    const parsed = parseAgingDetail([
      ['A/R Aging Detail'],
      ['Date', 'Num', 'Customer', 'Open Balance'],
      ['12/01/2025', '1', 'Dupont, Marie', '100.00'],
      ['12/02/2025', '2', 'DUPONT MARIE', '-100.00'],
      ['12/03/2025', '3', "O'Brien Ltd.", '50.00'],
    ]);
    expect(parsed.cancelled).toBe(2);
    expect(parsed.items.map((i) => i.name)).toEqual(["O'Brien Ltd."]);
  });
});

describe("the database's own words never reach the user", () => {
  test.each([
    ['UNIQUE constraint failed: payees.name', 'A name in the file is already taken by a payee in your books; rename one of them and choose the file again.'],
    ['UNIQUE constraint failed: accounts.code', 'An account the file adds has the name or number of one already in your chart; rename or renumber it there and choose the file again.'],
    ['UNIQUE constraint failed: tracking_options.category_id, tracking_options.name', 'Something the file adds has the name of something already in your books; rename one of them and choose the file again.'],
    ['FOREIGN KEY constraint failed', 'Something the file names was removed from your books meanwhile; close this, open it again, and choose the file again.'],
    ['NOT NULL constraint failed: payees.name', "Something in the file doesn't fit your books; check the file against the preview and choose it again."],
    ['The books are closed through 12/31/2025.', 'The books are closed through 12/31/2025.'],
  ])('%s', (text, sentence) => {
    expect(plainImportFailure(text)).toBe(sentence);
  });
});
