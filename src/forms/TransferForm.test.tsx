import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { fakeBackEnd, TEST_COMPANY } from '../testing/fakeBackEnd';
import type { AccountRow } from '../ledger';
import { TransferForm } from './TransferForm';

const account = (id: number, name: string): AccountRow => ({
  id, code: null, name, type: 'asset', subtype: 'bank', parent_id: null, description: null, is_active: 1, institution: null,
  account_last4: null, credit_limit: null, cost_of_sales: 0, detail: null, opened_on: null, cash_flow: null,
});

async function choose(label: string, name: string) {
  await userEvent.type(screen.getByLabelText(label), name.slice(0, 4));
  await userEvent.click(await screen.findByRole('option', { name }));
}

describe('TransferForm', () => {
  // The files picked for a new transfer are stored by its own save: when that
  // fails nothing was saved, so trying again saves it once, files and all.
  it('sends its files with the save, and a failed save leaves the form new', async () => {
    let failures = 1;
    const backEnd = fakeBackEnd({
      current_company: () => TEST_COMPANY,
      'plugin:sql|select': () => [],
      pick_open_paths: () => ['/home/me/receipt.pdf'],
      save_transactions: () => {
        if (failures-- > 0) throw "Couldn't read that file: No such file or directory";
        return [41];
      },
    });
    const onClose = vi.fn();
    render(<TransferForm accounts={[account(1, 'Checking'), account(2, 'Savings')]} editing={null} onClose={onClose} onSaveAndNew={vi.fn()} />);
    await choose('From account', 'Checking');
    await choose('To account', 'Savings');
    fireEvent.change(screen.getByLabelText('Amount'), { target: { value: '75' } });
    await userEvent.click(screen.getByRole('button', { name: 'Attach file…' }));
    await screen.findByText('receipt.pdf');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Save transfer' })));

    expect(await screen.findByText("Couldn't read that file: No such file or directory", { selector: '.form-message' })).toBeTruthy();
    expect(screen.getByRole('heading', { name: 'New transfer' })).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Save transfer' })));
    await waitFor(() => expect(onClose).toHaveBeenCalledWith('Saved transfer #41.'));
    const calls = backEnd.callsOf('save_transactions');
    expect(calls).toHaveLength(2);
    for (const call of calls) {
      expect(call.saves).toMatchObject([{ id: null, attachments: [{ path: '/home/me/receipt.pdf', emailWith: false }] }]);
    }
    expect(backEnd.callsOf('save_transaction')).toEqual([]);
    expect(backEnd.callsOf('add_attachment')).toEqual([]);
  });
});
