import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { fakeBackEnd, TEST_COMPANY } from '../db/fakeBackEnd';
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
  // A transfer that saved but whose files could not be attached must not be
  // saved again as a second transfer: the form goes on editing the saved one.
  it('edits the saved transfer when attaching its files fails', async () => {
    const backEnd = fakeBackEnd({
      current_company: () => TEST_COMPANY,
      'plugin:sql|select': () => [],
      pick_open_paths: () => ['/home/me/receipt.pdf'],
      save_transaction: () => 41,
      add_attachment: () => {
        throw "This isn't available yet.";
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

    expect(await screen.findByText("This isn't available yet.", { selector: '.form-message' })).toBeTruthy();
    expect(screen.getByRole('heading', { name: 'Edit transfer' })).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Save changes' })));
    await waitFor(() => expect(backEnd.callsOf('save_transaction')).toHaveLength(2));
    expect(backEnd.callsOf('save_transaction').map((args) => args.id)).toEqual([null, 41]);
  });
});
