import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetDatabaseForTests } from '../db/database';
import { fakeSelects } from '../testing/fakeSelects';
import { ContactListImport } from './ContactListImport';

const PAYEES = [
  { id: 7, name: 'ACME Inc', email: 'old@acme.test', phone: null, tax_id: null },
  { id: 8, name: 'Bo Tran', email: null, phone: null, tax_id: null },
];

function choose(text: string, name = 'vendors.csv') {
  const input = screen.getByTestId('file-picker-input') as HTMLInputElement;
  const file = new File([text], name, { type: 'text/csv' });
  Object.defineProperty(file, 'text', { value: async () => text });
  fireEvent.change(input, { target: { files: [file] } });
}

describe('the contact import dialog (stand-in back end)', () => {
  beforeEach(() => resetDatabaseForTests());
  afterEach(() => resetDatabaseForTests());

  it('adds an unticked similar entry as a new payee and merges the exact one', async () => {
    const writes: { sql: string; params: unknown[] }[] = [];
    fakeSelects([[/FROM payees/, PAYEES], [/FROM employee_pay_items/, []]], {
      new_row_id: () => 100,
      save_together: (args) => {
        writes.push(...(args.writes as typeof writes));
        return writes.map(() => ({ rowsAffected: 1, lastInsertId: 0 }));
      },
    });
    const onClose = vi.fn();
    render(<ContactListImport role="vendor" onClose={onClose} />);
    choose('Vendor,Email\n"Acme, Inc.",new@acme.test\nBo Tran,bo@tran.test\n');
    await screen.findByText('2 in the file: 0 new, 2 already in your books (1 gets its missing details filled in).');
    fireEvent.click(screen.getByLabelText('Acme, Inc. → same as ACME Inc'));
    expect(screen.getByText('2 in the file: 1 new, 1 already in your books (1 gets its missing details filled in).')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Import 2' }));
    await waitFor(() => expect(onClose).toHaveBeenCalledWith("Added 1 vendor; 1 already in your books marked as vendors and given the file's missing details."));
    expect(writes.filter((w) => w.sql.startsWith('INSERT INTO payees')).map((w) => w.params.slice(0, 2))).toEqual([[100, 'Acme, Inc.']]);
    expect(writes.filter((w) => w.sql.startsWith('UPDATE payees SET is_vendor')).map((w) => w.params[0])).toEqual([8]);
  });

  it('refuses a bank file and a file without names', async () => {
    fakeSelects([[/FROM payees/, PAYEES]]);
    render(<ContactListImport role="customer" onClose={() => undefined} />);
    choose('Date,Amount\n01/02/2025,-4.50\n01/03/2025,12.00\n');
    await screen.findByText('That looks like a bank or card file (dates and amounts), not a list of names. Import it on the Banking page.');
    choose('Name,Email\n,\nTotal,\n');
    await screen.findByText("Couldn't find any names in that file.");
  });

  it('previews a list of 20,000 by its first six rows', async () => {
    fakeSelects([[/FROM payees/, []]]);
    render(<ContactListImport role="customer" onClose={() => undefined} />);
    choose(['Name,Email', ...Array.from({ length: 20000 }, (_, i) => `Customer ${i},c${i}@x.test`)].join('\n'));
    await screen.findByText('20000 in the file: 20000 new.');
    expect(document.querySelectorAll('.import-sample tr')).toHaveLength(6);
    expect(screen.getByText('…and 19994 more.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Import 20000' })).toBeTruthy();
  });
});
