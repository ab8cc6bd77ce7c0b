import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { fakeBackEnd, TEST_COMPANY } from '../testing/fakeBackEnd';
import type { AccountRow } from '../ledger';
import { JournalEntryForm } from './JournalEntryForm';

const account = (id: number, name: string, type: string): AccountRow => ({
  id, code: null, name, type, subtype: null, parent_id: null, description: null, is_active: 1, institution: null,
  account_last4: null, credit_limit: null, cost_of_sales: 0, detail: null, opened_on: null, cash_flow: null,
});
const ACCOUNTS = [account(1, 'Office Supplies', 'expense'), account(2, "Owner's Equity", 'equity')];

async function choose(line: number, name: string) {
  await userEvent.type(screen.getByLabelText(`Account, line ${line}`), name.slice(0, 5));
  await userEvent.click(await screen.findByRole('option', { name }));
}

describe('JournalEntryForm', () => {
  it('balances on the second line, tidies amounts, and posts the entry and its reversal as one save', async () => {
    // The books refuse a reversal on the 5th: nothing of the entry is posted then.
    const backEnd = fakeBackEnd({
      current_company: () => TEST_COMPANY,
      'plugin:sql|select': () => [],
      save_transactions: (args) => {
        const saves = args.saves as { txn: { date: string } }[];
        if (saves.some((save) => save.txn.date === '2025-03-05')) throw 'The books are closed through 03/05/2025.';
        return [7];
      },
    });
    const onPosted = vi.fn();
    render(<JournalEntryForm accounts={ACCOUNTS} editing={null} onPosted={onPosted} onFinish={vi.fn()} />);
    fireEvent.change(screen.getByLabelText('Date'), { target: { value: '03/04/2025' } });
    fireEvent.blur(screen.getByLabelText('Date'));
    await waitFor(() => expect((screen.getByLabelText('Journal no.') as HTMLInputElement).value).toBe('250304-1'));

    await choose(1, 'Office Supplies');
    const debit = screen.getByLabelText('Debit, line 1') as HTMLInputElement;
    fireEvent.change(debit, { target: { value: '1,234.5' } });
    fireEvent.blur(debit);
    expect(debit.value).toBe('1,234.50');
    expect(screen.getByText('Out of balance by 1,234.50 (needs credit)')).toBeTruthy();
    await choose(2, "Owner's Equity");
    expect((screen.getByLabelText('Credit, line 2') as HTMLInputElement).value).toBe('1,234.50');
    expect(screen.getByText('Balanced')).toBeTruthy();
    // Typing a debit on a credit line empties its credit.
    fireEvent.change(screen.getByLabelText('Debit, line 2'), { target: { value: '5' } });
    expect((screen.getByLabelText('Credit, line 2') as HTMLInputElement).value).toBe('');
    fireEvent.change(screen.getByLabelText('Credit, line 2'), { target: { value: '1,234.50' } });

    fireEvent.click(screen.getByRole('switch', { name: 'Reverse it on' }));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Post transaction' })));
    expect(await screen.findByText('The books are closed through 03/05/2025.')).toBeTruthy();
    expect(onPosted).not.toHaveBeenCalled();
    expect((screen.getByLabelText('Debit, line 1') as HTMLInputElement).value).toBe('1,234.50');
    const [{ saves }] = backEnd.callsOf('save_transactions') as { saves: { txn: unknown; also: unknown }[] }[];
    expect(saves.map((save) => save.txn)).toEqual([
      { date: '2025-03-04', reference: '250304-1', splits: [{ accountId: 1, amount: 123450 }, { accountId: 2, amount: -123450 }] },
      expect.objectContaining({ kind: 'journal', date: '2025-03-05', reference: '250304-1R' }),
    ]);
    // The reversal's memo names the entry by the id the same save gives it.
    expect(saves[1].also).toEqual([
      { sql: "UPDATE transactions SET memo = 'Reverses #' || $1 || $2 WHERE id = $3", params: [{ savedOf: 0 }, '', { savedId: true }] },
    ]);

    fireEvent.click(screen.getByRole('switch', { name: 'Reverse it on' }));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Post transaction' })));
    expect(await screen.findByText('Posted transaction #7.')).toBeTruthy();
    expect(onPosted).toHaveBeenCalled();
    expect((screen.getByLabelText('Debit, line 1') as HTMLInputElement).value).toBe('');
  });

  it('refuses to post until the lines balance', async () => {
    fakeBackEnd({ current_company: () => TEST_COMPANY, 'plugin:sql|select': () => [] });
    render(<JournalEntryForm accounts={ACCOUNTS} editing={null} onPosted={vi.fn()} onFinish={vi.fn()} />);
    await choose(1, 'Office Supplies');
    fireEvent.change(screen.getByLabelText('Debit, line 1'), { target: { value: '100' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Post transaction' })));
    expect(screen.getByText('A transaction needs at least two lines.')).toBeTruthy();
  });
});
