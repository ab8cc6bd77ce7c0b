import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { AccountCreatorContext, AccountPicker, accountOptions } from './AccountPicker';
import type { PickerAccount } from './accounts';

const ACCOUNTS: PickerAccount[] = [
  { id: 1, name: 'Checking', type: 'asset', subtype: 'bank', is_active: 1 },
  { id: 2, name: 'Equipment', type: 'asset', subtype: null, is_active: 1 },
  { id: 3, name: 'Visa', type: 'liability', subtype: 'credit_card', is_active: 1 },
  { id: 4, name: 'Loan', type: 'liability', subtype: null, is_active: 1 },
  { id: 5, name: 'Old rent', type: 'expense', subtype: null, is_active: 0 },
  { id: 6, name: 'Rent', type: 'expense', subtype: null, is_active: 1 },
];

const ORDER = ['asset', 'liability', 'equity', 'income', 'expense'] as const;

describe('accountOptions', () => {
  it('puts the transfer group right after the first class', () => {
    const options = accountOptions(ACCOUNTS, null, (a) => a.name, () => true, ORDER, true);
    expect(options.map((o) => [o.group, o.name])).toEqual([
      ['Assets', 'Equipment'],
      ['Transfer to or from another account', 'Transfer: Checking'],
      ['Transfer to or from another account', 'Transfer: Visa'],
      ['Liabilities', 'Loan'],
      ['Expenses', 'Rent'],
    ]);
  });

  it('keeps an inactive account that is the current value', () => {
    const options = accountOptions(ACCOUNTS, 5, (a) => a.name, (a) => a.type === 'expense', ORDER, false);
    expect(options.map((o) => o.name)).toEqual(['Old rent', 'Rent']);
  });
});

describe('AccountPicker', () => {
  it('creates an account through the editor and chooses it', async () => {
    const creator = vi.fn(async () => ({ id: 9, name: 'Savings', type: 'asset', subtype: 'bank', is_active: 1 }));
    const onChange = vi.fn();
    render(
      <AccountCreatorContext.Provider value={creator}>
        <AccountPicker accounts={[]} value={null} onChange={onChange} allowCreate="bank" ariaLabel="Account" />
      </AccountCreatorContext.Provider>,
    );
    const input = screen.getByRole('combobox', { name: 'Account' }) as HTMLInputElement;
    expect(input.placeholder).toBe('Add a bank, card, or cash account…');
    fireEvent.focus(input);
    await act(async () => fireEvent.mouseDown(screen.getByText('+ Add account…')));
    expect(creator).toHaveBeenCalledWith({ name: '', preset: { type: 'asset', subtype: 'bank', detail: 'checking' }, bankOnly: true });
    expect(onChange).toHaveBeenCalledWith(9);
  });
});
