import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { MoreMenu, placeMenu } from './MoreMenu';
import { SaveMenu } from './SaveMenu';
import { SplitButton } from './SplitButton';
import { isWriteActionLabel } from './writeActions';

describe('isWriteActionLabel', () => {
  it.each([
    ['Delete…', true],
    ['  Edit invoice', true],
    ['Mark as paid', true],
    ['Marketing', false],
    ['Pay bills', true],
    ['Payment history', false],
    ['Restore…', true],
    ['Print', false],
    ['delete', false],
  ])('%j → %s', (label, writes) => expect(isWriteActionLabel(label)).toBe(writes));
});

describe('menu keyboard', () => {
  const options = () => [
    { label: 'First', onSelect: vi.fn() },
    { label: 'Second', onSelect: vi.fn(), disabledNote: 'Not now' },
    { label: 'Third', onSelect: vi.fn() },
  ];

  it('opens from the keyboard on the first item, skips disabled ones, wraps, and Escape returns to the button', () => {
    render(<SaveMenu options={options()} label="More ways to save" />);
    const trigger = screen.getByRole('button', { name: 'More ways to save' });
    fireEvent.keyDown(trigger, { key: 'ArrowDown' });
    const first = screen.getByRole('menuitem', { name: 'First' });
    expect(document.activeElement).toBe(first);
    fireEvent.keyDown(first, { key: 'ArrowDown' });
    expect(document.activeElement).toBe(screen.getByRole('menuitem', { name: 'Third' }));
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowDown' });
    expect(document.activeElement).toBe(first);
    fireEvent.keyDown(first, { key: 'End' });
    expect(document.activeElement).toBe(screen.getByRole('menuitem', { name: 'Third' }));
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(trigger);
  });

  it('shows a note on a disabled option and runs a chosen one after closing', () => {
    const given = options();
    render(<SplitButton label="Open company…" onClick={vi.fn()} options={given} menuLabel="More for company files" />);
    fireEvent.click(screen.getByRole('button', { name: 'More for company files' }));
    const second = screen.getByRole('menuitem', { name: /Second/ });
    expect((second as HTMLButtonElement).disabled).toBe(true);
    expect(second.textContent).toContain('Not now');
    fireEvent.click(screen.getByRole('menuitem', { name: 'Third' }));
    expect(given[2].onSelect).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('closes on a press outside', () => {
    render(<MoreMenu items={[{ label: 'Delete', onSelect: vi.fn(), danger: true }]} />);
    fireEvent.click(screen.getByRole('button', { name: /More/ }));
    expect(screen.getByRole('menuitem', { name: 'Delete' }).className).toContain('menu-item-danger');
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('menu')).toBeNull();
  });
});

describe('placeMenu', () => {
  const button = (top: number) => ({ top, bottom: top + 30 }) as DOMRect;
  it('opens below when it fits, above when there is more room there, capped to the room', () => {
    expect(placeMenu(button(100), 200, 800)).toEqual({ top: 134, maxHeight: undefined });
    expect(placeMenu(button(700), 200, 800)).toEqual({ bottom: 104, maxHeight: 688 });
    expect(placeMenu(button(100), 900, 800)).toEqual({ top: 134, maxHeight: 658 });
  });
});
