import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { periodRange, today } from '../format';
import { DEFAULT_REGISTER_FILTER, type RegisterFilter } from './registerModel';
import { RegisterFilterBar } from './RegisterFilterBar';

function Bar({ start = DEFAULT_REGISTER_FILTER, onChange }: { start?: RegisterFilter; onChange: (f: RegisterFilter) => void }) {
  const [filter, setFilter] = useState(start);
  return (
    <RegisterFilterBar
      filter={filter}
      onChange={(next) => {
        onChange(next);
        setFilter(next);
      }}
      loadChoices={async () => ({ kinds: ['transfer', 'deposit', 'expense'], payees: ['Ann', 'Bo'] })}
      matched={4}
      total={250}
      debits={4390}
      credits={0}
      labels={{ debit: 'Deposit', credit: 'Payment' }}
    />
  );
}

describe('RegisterFilterBar', () => {
  it('lists the kinds present by their labels, counts what is set, and resets all but the search', async () => {
    const onChange = vi.fn();
    render(<Bar start={{ ...DEFAULT_REGISTER_FILTER, search: 'rent' }} onChange={onChange} />);
    fireEvent.click(screen.getByRole('button', { name: 'Filter' }));
    await waitFor(() => expect(screen.getAllByRole('option', { name: 'Deposit' })).toHaveLength(1));
    const typeOptions = [...(screen.getByLabelText('Type') as HTMLSelectElement).options].map((o) => o.text);
    expect(typeOptions).toEqual(['All', 'Deposit', 'Expense', 'Transfer']);
    fireEvent.change(screen.getByLabelText('Status'), { target: { value: 'neither' } });
    fireEvent.change(screen.getByLabelText('Payee'), { target: { value: 'Bo' } });
    expect(screen.getByRole('button', { name: 'Filter (2)' })).toBeTruthy();
    expect(screen.getByText(/4 of 250 lines · Deposit: 43\.90 · Payment: 0\.00/)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Reset' }));
    expect(onChange).toHaveBeenLastCalledWith({ ...DEFAULT_REGISTER_FILTER, search: 'rent' });
    fireEvent.click(screen.getByRole('button', { name: 'Clear' }));
    expect(onChange).toHaveBeenLastCalledWith(DEFAULT_REGISTER_FILTER);
  });

  it('fills the dates from a preset, and a typed date makes the choice custom', () => {
    const onChange = vi.fn();
    render(<Bar onChange={onChange} />);
    fireEvent.click(screen.getByRole('button', { name: 'Filter' }));
    fireEvent.change(screen.getByLabelText('Date'), { target: { value: 'last-month' } });
    const range = periodRange('last-month', today(), 1)!;
    expect(onChange).toHaveBeenLastCalledWith({ ...DEFAULT_REGISTER_FILTER, datePreset: 'last-month', from: range.from, to: range.to });
    fireEvent.change(screen.getByLabelText('Date'), { target: { value: 'all' } });
    expect(onChange).toHaveBeenLastCalledWith(DEFAULT_REGISTER_FILTER);
  });

  it('searches once typing pauses', async () => {
    vi.useFakeTimers();
    const onChange = vi.fn();
    render(<Bar onChange={onChange} />);
    fireEvent.change(screen.getByLabelText('Search this register'), { target: { value: '>$' } });
    fireEvent.change(screen.getByLabelText('Search this register'), { target: { value: '>$100' } });
    expect(onChange).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTime(300));
    expect(onChange).toHaveBeenCalledTimes(1);
    expect(onChange).toHaveBeenLastCalledWith({ ...DEFAULT_REGISTER_FILTER, search: '>$100' });
    vi.useRealTimers();
  });
});
