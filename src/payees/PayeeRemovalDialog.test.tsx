import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { fakeBackEnd, TEST_COMPANY } from '../testing/fakeBackEnd';
import type { PayeeRow } from '../ledger';
import { PayeeRemovalDialog } from './PayeeRemovalDialog';

const payee = (change: Partial<PayeeRow>): PayeeRow => ({ id: 5, name: 'Acme', is_active: 1, is_customer: 1, is_vendor: 0, is_employee: 0, ...change }) as PayeeRow;

// The dialog reads the payee's use and the other payees; every other query
// and write is answered plainly.
function backEndWith(usage: { transactions: number; rules: number; time: number }, payees: Partial<PayeeRow>[]) {
  return fakeBackEnd({
    current_company: () => TEST_COMPANY,
    'plugin:sql|select': (args) => (String(args.query).includes('AS transactions') ? [usage] : payees),
    'plugin:sql|execute': () => [1, 0],
    merge_payees: () => 3,
  });
}

describe('PayeeRemovalDialog', () => {
  it('says where a used payee is and offers to make it inactive', async () => {
    const backEnd = backEndWith({ transactions: 3, rules: 1, time: 0 }, []);
    const onClose = vi.fn();
    render(<PayeeRemovalDialog payee={payee({})} role="customer" onClose={onClose} />);
    expect(await screen.findByText(/Acme is on 3 transactions and 1 bank rule, so it can't be deleted\./)).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Make inactive' })));
    await waitFor(() => expect(onClose).toHaveBeenCalledWith('Acme is now inactive.', false));
    expect(backEnd.callsOf('plugin:sql|execute')[0].values).toEqual([0, 5]);
  });

  it('takes only the role away from a payee that has another', async () => {
    backEndWith({ transactions: 0, rules: 0, time: 0 }, [{ id: 5, name: 'Acme', is_customer: 1, is_vendor: 1, is_employee: 0 }]);
    const onClose = vi.fn();
    render(<PayeeRemovalDialog payee={payee({ is_vendor: 1 })} role="customer" onClose={onClose} />);
    expect(await screen.findByText("It isn't used anywhere. Acme is also a vendor, so this only removes it from your customers.")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Remove from customers' })));
    await waitFor(() => expect(onClose).toHaveBeenCalledWith('Removed Acme from your customers.', true));
  });

  it('merges into another payee after asking once more', async () => {
    const backEnd = backEndWith({ transactions: 3, rules: 0, time: 0 }, [
      { id: 5, name: 'Acme', is_customer: 1 },
      { id: 6, name: 'Acme Co', is_customer: 1 },
      { id: 7, name: 'Zed', is_vendor: 1 },
    ]);
    const onClose = vi.fn();
    render(<PayeeRemovalDialog payee={payee({})} role="customer" onClose={onClose} />);
    const into = await screen.findByLabelText('Merge into');
    fireEvent.change(into, { target: { value: 'Acme' } });
    fireEvent.mouseDown(await screen.findByRole('option', { name: /Acme Co/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Merge…' }));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: "Merge into Acme Co — can't be undone" })));
    await waitFor(() => expect(onClose).toHaveBeenCalledWith('Merged Acme into Acme Co (3 transactions moved).', true));
    expect(backEnd.callsOf('merge_payees')).toEqual([{ fromId: 5, intoId: 6 }]);
  });
});
