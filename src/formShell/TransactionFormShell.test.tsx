import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { fakeBackEnd, TEST_COMPANY } from '../testing/fakeBackEnd';
import { RECURRING_SAVE_LABEL, RecurringFirstContext, SaveAndNewContext } from './formContexts';
import { TransactionFormShell, type TransactionFormShellProps } from './TransactionFormShell';

function renderShell(props: Partial<TransactionFormShellProps>, context: { saveAndNew?: boolean; recurring?: boolean } = {}) {
  const setSaveAndNew = vi.fn();
  const all: TransactionFormShellProps = {
    title: 'New transfer',
    noun: 'transfer',
    onSubmit: vi.fn(async () => true),
    onCancel: vi.fn(),
    snapshot: 'x',
    children: <input aria-label="Amount" />,
    ...props,
  };
  render(
    <SaveAndNewContext.Provider value={{ on: context.saveAndNew ?? false, set: setSaveAndNew }}>
      <RecurringFirstContext.Provider value={context.recurring ?? false}>
        <TransactionFormShell {...all} />
      </RecurringFirstContext.Provider>
    </SaveAndNewContext.Provider>,
  );
  return { ...all, setSaveAndNew };
}

const openMenu = () => fireEvent.click(screen.getByRole('button', { name: 'More ways to save' }));
const menuItems = () => screen.getAllByRole('menuitem').map((item) => item.textContent);

describe('TransactionFormShell', () => {
  it('in save-and-new mode saves and starts afresh on Enter, and offers Save and close', async () => {
    fakeBackEnd();
    const saveAndNew = vi.fn(async () => true);
    const props = renderShell({ saveAndNew }, { saveAndNew: true });
    expect(screen.getByRole('button', { name: 'Save and new' })).toBeTruthy();
    openMenu();
    expect(menuItems()).toEqual(['Save and close']);
    await userEvent.type(screen.getByLabelText('Amount'), '12{Enter}');
    await waitFor(() => expect(saveAndNew).toHaveBeenCalledTimes(1));
    expect(props.setSaveAndNew).toHaveBeenCalledWith(true);
    expect(props.onSubmit).not.toHaveBeenCalled();
  });

  it('opened to make a recurring transaction, saves that way first', () => {
    fakeBackEnd();
    const recurring = vi.fn();
    renderShell({ saveAndNew: vi.fn(), saveOptions: [{ label: RECURRING_SAVE_LABEL, onSelect: recurring }] }, { recurring: true, saveAndNew: true });
    fireEvent.click(screen.getByRole('button', { name: RECURRING_SAVE_LABEL }));
    expect(recurring).toHaveBeenCalledTimes(1);
    openMenu();
    expect(menuItems()).toEqual(['Save without repeating']);
  });

  it('editing reads Save changes, with History, Delete and Cancel', () => {
    fakeBackEnd();
    renderShell({ editingId: 7, saveAndNew: vi.fn(), onDelete: vi.fn() }, { saveAndNew: true, recurring: true });
    for (const name of ['Save changes', 'History', 'Delete…', 'Cancel']) expect(screen.getByRole('button', { name })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Save and new' })).toBeNull();
  });

  it('keeps the delete question open with the refusal', async () => {
    fakeBackEnd();
    const onDelete = vi.fn(async () => {
      throw 'This transaction was reconciled in Checking on the 01/31/2025 statement. Undo that reconciliation before deleting it.';
    });
    renderShell({ editingId: 7, onDelete });
    fireEvent.click(screen.getByRole('button', { name: 'Delete…' }));
    expect(screen.getByText('Delete this transfer?')).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Delete transfer' })));
    expect(await screen.findByText(/was reconciled in Checking/)).toBeTruthy();
    expect(screen.getByText('Delete this transfer?')).toBeTruthy();
  });

  it('voids with the reason typed, or none, and shows a refusal under the field', async () => {
    const backEnd = fakeBackEnd({
      current_company: () => TEST_COMPANY,
      'plugin:sql|select': () => [],
      void_transaction: (args) => {
        if (args.reason === 'again') throw 'This is already void.';
        return null;
      },
    });
    const onVoided = vi.fn();
    renderShell({ editingId: 7, onVoided }, {});
    fireEvent.click(screen.getByRole('button', { name: 'Void…' }));
    const why = screen.getByPlaceholderText('e.g. Lost in the mail');
    fireEvent.change(why, { target: { value: 'again' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Void transfer' })));
    expect(await screen.findByText('This is already void.')).toBeTruthy();
    fireEvent.change(why, { target: { value: '   ' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Void transfer' })));
    await waitFor(() => expect(onVoided).toHaveBeenCalled());
    expect(backEnd.callsOf('void_transaction')).toEqual([
      { id: 7, reason: 'again' },
      { id: 7, reason: null },
    ]);
  });
});
