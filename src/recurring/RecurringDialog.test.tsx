import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { fakeBackEnd, TEST_COMPANY } from '../testing/fakeBackEnd';
import type { Template } from '../ledger';
import { RecurringDialog } from './RecurringDialog';

const template: Template = {
  kind: 'expense',
  payeeId: 4,
  memo: 'Rent',
  splits: [{ accountId: 1, amount: -120000 }, { accountId: 2, amount: 120000 }],
  dueDays: null,
};

describe('RecurringDialog', () => {
  it('starts from the transaction, refuses what cannot repeat, and says how it will repeat', async () => {
    const backEnd = fakeBackEnd({
      current_company: () => TEST_COMPANY,
      new_row_id: () => 9,
      'plugin:sql|execute': () => [1, 9],
    });
    const onClose = vi.fn();
    render(<RecurringDialog source={{ template, date: '2025-01-31', payeeName: 'Harbor Rentals' }} onClose={onClose} />);
    expect(screen.getByText('Expense for $1,200.00 · Harbor Rentals')).toBeTruthy();
    expect((screen.getByLabelText('Name') as HTMLInputElement).value).toBe('Harbor Rentals · Expense');
    expect((screen.getByLabelText('Next date') as HTMLInputElement).value).toBe('02/28/2025');
    expect(screen.getByText('Every month on the last day.')).toBeTruthy();

    fireEvent.change(screen.getByLabelText('Name'), { target: { value: '  ' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Make recurring' })));
    expect(screen.getByText('Give it a name, like “Office rent”.')).toBeTruthy();

    fireEvent.change(screen.getByLabelText('Name'), { target: { value: 'Office rent' } });
    fireEvent.change(screen.getByLabelText('Every'), { target: { value: '3' } });
    expect((screen.getByLabelText('Next date') as HTMLInputElement).value).toBe('04/30/2025');
    expect(screen.getByRole('option', { name: 'months' })).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Ends'), { target: { value: 'on' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Make recurring' })));
    expect(screen.getByText('The end date should be on or after the next date.')).toBeTruthy();

    fireEvent.change(screen.getByLabelText('Ends'), { target: { value: 'after' } });
    fireEvent.change(screen.getByLabelText('Times'), { target: { value: '4' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Make recurring' })));
    await waitFor(() => expect(onClose).toHaveBeenCalledWith('“Office rent” repeats every 3 months on the last day; next on 04/30/2025.'));
    const [insert] = backEnd.callsOf('plugin:sql|execute');
    expect(insert.values).toEqual([
      'Office rent', 'expense', JSON.stringify(template), 'monthly', 3, '2025-01-31', '2025-04-30', null, 4, 'remind', 1, 9,
    ]);
  });
});
