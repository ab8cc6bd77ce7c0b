import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetDatabaseForTests } from '../db/database';
import { fakeSelects } from '../testing/fakeSelects';
import { AccountListImport } from './AccountListImport';
import { categoryAccountsFromBankLines } from './accountList';

const BOOKS = [{ id: 1, code: '1100', name: 'Accounts Receivable', type: 'asset', subtype: 'receivable', is_active: 1, account_last4: null }];

describe('the Add missing categories dialog (stand-in back end)', () => {
  beforeEach(() => resetDatabaseForTests());
  afterEach(() => resetDatabaseForTests());

  const planned = categoryAccountsFromBankLines([
    { category_hint: 'Office Supplies', amount: -500 },
    { category_hint: 'Accounts Receivable', amount: 100 },
    { category_hint: 'Odd Fees', amount: -100 },
    { category_hint: 'Travel', amount: -100 },
  ]);

  it('starts a receivable row unticked; choosing a kind ticks it; a failed add names it and keeps only it ticked', async () => {
    let batches = 0;
    const back = fakeSelects([[/FROM accounts/, BOOKS]], {
      new_row_id: () => 500,
      save_together: ({ writes }) => {
        batches += 1;
        const list = writes as { params: unknown[] }[];
        if (list.some((w) => w.params[1] === 'Travel')) throw 'UNIQUE constraint failed: accounts.name';
        return list.map(() => ({ rowsAffected: 1, lastInsertId: 0 }));
      },
    });
    const onClose = vi.fn();
    render(<AccountListImport planned={planned} intro="Your bank file names these categories." onClose={onClose} />);
    await screen.findByText('Your bank file names these categories.');
    expect(screen.getByRole('heading', { name: 'Add missing categories' })).toBeTruthy();
    const box = (name: string) => screen.getByLabelText(`Add ${name}`) as HTMLInputElement;
    expect([box('Office Supplies').checked, box('Accounts Receivable').checked, box('Odd Fees').checked, box('Travel').checked]).toEqual([true, false, true, true]);
    expect(screen.getByText('3 of 4 to add')).toBeTruthy();

    fireEvent.change(screen.getByLabelText('Kind for Accounts Receivable'), { target: { value: 'other_asset' } });
    expect(box('Accounts Receivable').checked).toBe(true);
    await waitFor(() => expect((screen.getByRole('button', { name: 'Add 4 accounts' }) as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(screen.getByRole('button', { name: 'Add 4 accounts' }));
    await screen.findByText("Added 3. Couldn't add Travel; the name may already be in use.");
    // One batch for all four, then one at a time once it failed.
    expect(batches).toBe(5);
    expect([box('Office Supplies').checked, box('Odd Fees').checked, box('Travel').checked]).toEqual([false, false, true]);
    expect(onClose).not.toHaveBeenCalled();
    expect(back.callsOf('new_row_id')).toEqual([{ table: 'accounts', count: 4 }]);
  });

  it.each([
    [true, "Bank and card accounts come in with no balance; the next step sets every account's opening balance from your Trial Balance."],
    [false, "Bank and card accounts come in with no balance; set each one's opening balance in Banking."],
  ])('moving in (%s), says where the new bank accounts get their balances', async (movingIn, text) => {
    fakeSelects([[/FROM accounts/, BOOKS]]);
    render(<AccountListImport movingIn={movingIn} onClose={vi.fn()} />);
    await waitFor(() => expect(screen.getByRole('button', { name: 'Add accounts' })).toBeTruthy());
    const csv = 'Account,Type,Detail Type\nBusiness Checking (4821),Bank,Checking\nRent,Expenses,Rent\n';
    const file = Object.assign(new File([csv], 'Accounts.csv'), { text: async () => csv });
    fireEvent.change(screen.getByTestId('file-picker-input'), { target: { files: [file] } });
    expect(await screen.findByText(text)).toBeTruthy();
  });
});
