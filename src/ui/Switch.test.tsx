import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { Switch } from './Switch';

function Controlled({ disabled = false, onChange }: { disabled?: boolean; onChange?: (on: boolean) => void }) {
  const [on, setOn] = useState(false);
  return (
    <Switch
      checked={on}
      label="Track inventory"
      disabled={disabled}
      onChange={(next) => {
        onChange?.(next);
        setOn(next);
      }}
    />
  );
}

describe('Switch', () => {
  it('is a labelled switch that turns on and off by click, Space and Enter', async () => {
    const user = userEvent.setup();
    const changes: boolean[] = [];
    render(<Controlled onChange={(on) => changes.push(on)} />);
    const control = screen.getByRole('switch', { name: 'Track inventory' });
    expect(control.getAttribute('aria-checked')).toBe('false');

    await user.click(control);
    expect(control.getAttribute('aria-checked')).toBe('true');
    await user.keyboard(' ');
    expect(control.getAttribute('aria-checked')).toBe('false');
    await user.keyboard('{Enter}');
    expect(control.getAttribute('aria-checked')).toBe('true');
    expect(changes).toEqual([true, false, true]);
  });

  it('does nothing while disabled', async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<Controlled disabled onChange={onChange} />);
    const control = screen.getByRole('switch', { name: 'Track inventory' });
    await user.click(control);
    control.focus();
    await user.keyboard(' {Enter}');
    expect(onChange).not.toHaveBeenCalled();
    expect((control as HTMLButtonElement).disabled).toBe(true);
  });
});
