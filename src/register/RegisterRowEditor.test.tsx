import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { fakeBackEnd, TEST_COMPANY } from '../testing/fakeBackEnd';
import type { AccountRow } from '../ledger';
import { RegisterRowEditor } from './RegisterRowEditor';
import type { RegisterEntry } from './registerModel';

const account = (id: number, name: string, type: string, subtype: string | null = null): AccountRow => ({
  id, code: null, name, type, subtype, parent_id: null, description: null, is_active: 1, institution: null,
  account_last4: null, credit_limit: null, cost_of_sales: 0, detail: null, opened_on: null, cash_flow: null,
});
const ACCOUNTS = [account(1, 'Checking', 'asset', 'bank'), account(2, 'Supplies', 'expense'), account(3, 'Rent', 'expense')];

const entry: RegisterEntry = {
  key: 's11', transactionId: 40, splitId: 11, kind: 'expense', date: '2025-01-05', reference: '501', payee: 'Vern',
  memo: 'Paper', counterpart: 'Supplies', debit: 0, credit: 500, balance: 0, reconciled: false, cleared: true,
  voided: false, generated: false,
};

// The strip reads the transaction, its line ids, the payees and its bank lines.
function books(bankStatus: 'added' | 'matched' | null) {
  return fakeBackEnd({
    current_company: () => TEST_COMPANY,
    'plugin:sql|select': (args) => {
      const query = String(args.query);
      if (query.includes('FROM transactions WHERE id')) {
        return [{ kind: 'expense', date: '2025-01-05', reference: '501', memo: 'Paper', payee_id: 8, due_date: null, ship_to: null, delivery: null, no_tax_reason: null, tax_state: null }];
      }
      if (query.includes('billed_time_id')) {
        return [
          { id: 11, account_id: 1, amount: -500, memo: null },
          { id: 12, account_id: 2, amount: 500, memo: null },
        ];
      }
      if (query.startsWith('SELECT id FROM splits')) return [{ id: 11 }, { id: 12 }];
      if (query.includes('FROM bank_lines')) {
        return bankStatus ? [{ id: 70, account_id: 1, account: 'Checking', date: '2025-01-06', amount: -500, description: 'CHECK 501', status: bankStatus, transaction_id: 40 }] : [];
      }
      if (query.includes('FROM payees')) return [{ id: 8, name: 'Vern', is_active: 1, is_customer: 0, is_vendor: 1, is_employee: 0 }];
      return [];
    },
    'plugin:sql|execute': () => [0, 0],
    save_transactions: () => [40],
    delete_transaction: () => null,
    unmatch_bank_line: () => null,
  });
}

function renderStrip() {
  const onSaved = vi.fn();
  render(
    <table>
      <tbody>
        <RegisterRowEditor entry={entry} accountId={1} compact={false} accounts={ACCOUNTS} onCancel={vi.fn()} onSaved={onSaved} onOpen={vi.fn()} />
      </tbody>
    </table>,
  );
  return onSaved;
}

describe('RegisterRowEditor', () => {
  it('saves a new memo and category of an expense as a whole transaction', async () => {
    const backEnd = books(null);
    const onSaved = renderStrip();
    const memo = await screen.findByLabelText('Memo');
    for (const field of ['Date', 'Payee', 'Category']) expect(screen.getByLabelText(field)).toBeTruthy();
    fireEvent.change(memo, { target: { value: 'Toner' } });
    fireEvent.change(screen.getByLabelText('Category'), { target: { value: 'Ren' } });
    fireEvent.mouseDown(await screen.findByRole('option', { name: 'Rent' }));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Save' })));
    await waitFor(() => expect(onSaved).toHaveBeenCalledWith('Saved.'));
    // One write: the payee's vendor mark goes in front of the changed expense.
    const [call] = backEnd.callsOf('save_transactions') as { saves: { id: number; txn: unknown }[]; before: { sql: string; params: unknown[] }[] }[];
    expect(call.saves).toHaveLength(1);
    expect(call.saves[0].id).toBe(40);
    expect(call.saves[0].txn).toMatchObject({
      memo: 'Toner', payeeId: 8, date: '2025-01-05',
      splits: [{ id: 11, accountId: 1, amount: -500 }, { id: 12, accountId: 3, amount: 500 }],
    });
    expect(call.before).toEqual([{ sql: expect.stringContaining('UPDATE payees SET is_vendor = 1'), params: [8, 0] }]);
    expect(backEnd.callsOf('plugin:sql|execute')).toEqual([]);
  });

  it('sends a line added from the bank back to review by deleting its transaction', async () => {
    const backEnd = books('added');
    const onSaved = renderStrip();
    fireEvent.click(await screen.findByRole('button', { name: 'Undo bank match' }));
    expect(screen.getByText(/this transaction comes out of your books until you add it again/)).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Undo' })));
    await waitFor(() => expect(onSaved).toHaveBeenCalledWith('Sent back to review.'));
    expect(backEnd.callsOf('delete_transaction')).toEqual([{ id: 40 }]);
    expect(backEnd.callsOf('unmatch_bank_line')).toEqual([]);
  });

  it('unmatches a matched line and keeps the transaction', async () => {
    const backEnd = books('matched');
    const onSaved = renderStrip();
    fireEvent.click(await screen.findByRole('button', { name: 'Undo bank match' }));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Undo' })));
    await waitFor(() => expect(onSaved).toHaveBeenCalledWith('Sent back to review.'));
    expect(backEnd.callsOf('unmatch_bank_line')).toEqual([{ lineId: 70 }]);
  });
});
