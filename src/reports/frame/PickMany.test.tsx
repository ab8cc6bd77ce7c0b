import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { PickMany, type PickOption } from './PickMany';

const accounts: PickOption[] = [
  { id: 1, name: 'Rent' },
  { id: 2, name: 'Sales' },
  { id: 3, name: 'Fees' },
];

function Picker({ options }: { options: PickOption[] }) {
  const [value, setValue] = useState<number[]>([3]);
  return <PickMany label="Accounts" allLabel="All accounts" noun="accounts" options={options} value={value} onChange={setValue} />;
}

const boxes = () => screen.queryAllByRole('checkbox').map((box) => box.parentElement?.textContent?.trim());

describe('PickMany', () => {
  it('shows options that arrive after the panel opened', () => {
    const { rerender } = render(<Picker options={[]} />);
    fireEvent.click(screen.getByRole('button', { name: 'Accounts' }));
    expect(screen.getByText('No matches.')).toBeTruthy();
    rerender(<Picker options={accounts} />);
    expect(boxes()).toEqual(['Fees', 'Rent', 'Sales']);
  });

  it('keeps the chosen ones first as they were at opening while boxes are ticked', () => {
    render(<Picker options={accounts} />);
    fireEvent.click(screen.getByRole('button', { name: 'Accounts' }));
    expect(boxes()).toEqual(['Fees', 'Rent', 'Sales']);
    fireEvent.click(screen.getByRole('checkbox', { name: /Sales/ }));
    fireEvent.click(screen.getByRole('checkbox', { name: /Fees/ }));
    expect(boxes()).toEqual(['Fees', 'Rent', 'Sales']);
    expect(screen.getByRole('button', { name: 'Accounts' }).textContent).toBe('Sales');
  });
});
