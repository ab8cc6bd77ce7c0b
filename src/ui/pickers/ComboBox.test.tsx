import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { Dialog } from '../Dialog';
import { ComboBox, type ComboOption } from './ComboBox';

const OPTIONS: ComboOption[] = [
  { id: 1, name: 'Smith Hardware' },
  { id: 2, name: 'Blacksmith Co' },
  { id: 3, name: 'Anna Small' },
];

function Controlled(props: { initial?: number | null; onSelect?: (id: number | string | null) => void; onCreate?: (name: string) => void; createWhenEmpty?: boolean }) {
  const [selected, setSelected] = useState<number | string | null>(props.initial ?? null);
  return (
    <ComboBox
      options={OPTIONS}
      selectedId={selected}
      ariaLabel="Payee"
      onSelect={(id) => {
        setSelected(id);
        props.onSelect?.(id);
      }}
      onCreate={props.onCreate}
      createWhenEmpty={props.createWhenEmpty}
    />
  );
}

const input = () => screen.getByRole('combobox', { name: 'Payee' }) as HTMLInputElement;
const rowTexts = () => screen.queryAllByRole('option').map((r) => r.textContent);

describe('ComboBox', () => {
  it('opens with every option on focus and ranks what is typed', () => {
    render(<Controlled />);
    fireEvent.focus(input());
    expect(rowTexts()).toEqual(['Smith Hardware', 'Blacksmith Co', 'Anna Small']);
    fireEvent.change(input(), { target: { value: 'sm' } });
    expect(rowTexts()).toEqual(['Smith Hardware', 'Anna Small', 'Blacksmith Co']);
  });

  it('as a filter, stays closed when focused and opens on a click or ArrowDown', () => {
    render(<ComboBox options={OPTIONS} ariaLabel="Payee" onSelect={() => undefined} openOnFocus={false} />);
    fireEvent.focus(input());
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(input().getAttribute('aria-expanded')).toBe('false');
    fireEvent.click(input());
    expect(rowTexts()).toEqual(['Smith Hardware', 'Blacksmith Co', 'Anna Small']);
    fireEvent.keyDown(input(), { key: 'Escape' });
    fireEvent.keyDown(input(), { key: 'ArrowDown' });
    expect(screen.getByRole('listbox')).toBeTruthy();
  });

  it('chooses with the arrow keys and Enter', () => {
    const onSelect = vi.fn();
    render(<Controlled onSelect={onSelect} />);
    fireEvent.focus(input());
    fireEvent.keyDown(input(), { key: 'ArrowDown' });
    fireEvent.keyDown(input(), { key: 'ArrowDown' });
    fireEvent.keyDown(input(), { key: 'ArrowDown' });
    fireEvent.keyDown(input(), { key: 'ArrowUp' });
    fireEvent.keyDown(input(), { key: 'Enter' });
    expect(onSelect).toHaveBeenCalledWith(2);
    expect(input().value).toBe('Blacksmith Co');
    expect(screen.queryByRole('listbox')).toBeNull();
  });

  it('selects an option typed in another case on leaving, showing its stored name', () => {
    const onSelect = vi.fn();
    render(<Controlled onSelect={onSelect} />);
    fireEvent.focus(input());
    fireEvent.change(input(), { target: { value: 'anna small' } });
    fireEvent.blur(input());
    expect(onSelect).toHaveBeenCalledWith(3);
    expect(input().value).toBe('Anna Small');
  });

  it('reports null once when the text is cleared, and nothing for an empty field', () => {
    const onSelect = vi.fn();
    render(<Controlled initial={1} onSelect={onSelect} />);
    fireEvent.focus(input());
    fireEvent.change(input(), { target: { value: '' } });
    fireEvent.blur(input());
    expect(onSelect).toHaveBeenCalledTimes(1);
    expect(onSelect).toHaveBeenCalledWith(null);
    fireEvent.focus(input());
    fireEvent.change(input(), { target: { value: ' ' } });
    fireEvent.blur(input());
    expect(onSelect).toHaveBeenCalledTimes(1);
  });

  it('restores the shown name when unknown text is left without creation', () => {
    render(<Controlled initial={1} />);
    fireEvent.focus(input());
    fireEvent.change(input(), { target: { value: 'Nobody' } });
    fireEvent.blur(input());
    expect(input().value).toBe('Smith Hardware');
  });

  it('offers an Add row for a new name', () => {
    const onCreate = vi.fn();
    render(<Controlled onCreate={onCreate} />);
    fireEvent.focus(input());
    fireEvent.change(input(), { target: { value: '  Zed Corp ' } });
    expect(rowTexts()).toEqual(['+ Add “Zed Corp”']);
    fireEvent.keyDown(input(), { key: 'Enter' });
    expect(onCreate).toHaveBeenCalledWith('Zed Corp');
  });

  it('offers the Add row in empty mode and creates with an empty name', () => {
    const onCreate = vi.fn();
    render(<Controlled onCreate={onCreate} createWhenEmpty />);
    fireEvent.focus(input());
    expect(rowTexts().at(-1)).toBe('+ Add…');
    fireEvent.mouseDown(screen.getByText('+ Add…'));
    expect(onCreate).toHaveBeenCalledWith('');
  });

  it('chooses the highlighted row on Tab after typing', () => {
    const onSelect = vi.fn();
    render(<Controlled onSelect={onSelect} />);
    fireEvent.focus(input());
    fireEvent.change(input(), { target: { value: 'bla' } });
    fireEvent.keyDown(input(), { key: 'Tab' });
    fireEvent.blur(input());
    expect(onSelect).toHaveBeenCalledTimes(1);
    expect(onSelect).toHaveBeenCalledWith(2);
  });

  it('closes its list on Escape without closing the dialog around it', () => {
    const onClose = vi.fn();
    render(
      <Dialog open onClose={onClose}>
        <Controlled initial={1} />
      </Dialog>,
    );
    fireEvent.focus(input());
    fireEvent.change(input(), { target: { value: 'bl' } });
    fireEvent.keyDown(input(), { key: 'Escape' });
    expect(screen.queryByRole('listbox', { hidden: true })).toBeNull();
    expect(input().value).toBe('Smith Hardware');
    expect(onClose).not.toHaveBeenCalled();
  });

  it('shows group headers when the group changes', () => {
    render(
      <ComboBox
        ariaLabel="Payee"
        options={[
          { id: 1, name: 'Cash', group: 'Assets' },
          { id: 2, name: 'Bank', group: 'Assets' },
          { id: 3, name: 'Loan', group: 'Liabilities' },
        ]}
        onSelect={() => undefined}
      />,
    );
    fireEvent.focus(input());
    const list = screen.getByRole('listbox');
    expect(Array.from(list.querySelectorAll('.combo-group')).map((g) => g.textContent)).toEqual(['Assets', 'Liabilities']);
  });
});
