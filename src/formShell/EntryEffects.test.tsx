import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { EntryEffects } from './EntryEffects';

const accounts = [
  { id: 1, name: 'Checking', type: 'asset', subtype: 'bank' },
  { id: 2, name: 'Wages', type: 'expense' },
];
const splits = [
  { accountId: 2, amount: 100000 },
  { accountId: 1, amount: -100000 },
];

describe('EntryEffects', () => {
  it('shows nothing, not even its title, for an entry without effects', () => {
    const { container } = render(<EntryEffects title="What this payroll does" accounts={accounts} splits={[]} />);
    expect(container.innerHTML).toBe('');
  });

  it('speaks in plain words, with a switch to the ledger unless the toggle is off', () => {
    const { rerender } = render(<EntryEffects title="What this payroll does" accounts={accounts} splits={splits} />);
    const panel = screen.getByRole('region', { name: 'What this payroll does' });
    expect(panel.textContent).toContain('↑ Increases Wages by 1,000.00');
    expect(panel.textContent).toContain('↓ Decreases Checking by 1,000.00');
    expect(screen.getByRole('button', { name: 'Ledger view' }).title).toBe('Switch to ledger view: the debits and credits');
    rerender(<EntryEffects title="What this payroll does" accounts={accounts} splits={splits} ledgerToggle={false} />);
    expect(screen.queryByRole('button', { name: 'Ledger view' })).toBeNull();
  });
});
