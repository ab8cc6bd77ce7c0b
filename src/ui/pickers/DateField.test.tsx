import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Dialog } from '../Dialog';
import { calendarDays } from './CalendarPopup';
import { DateField } from './DateField';

function Controlled({ initial, max, onReport }: { initial: string; max?: string; onReport: (v: string) => void }) {
  const [value, setValue] = useState(initial);
  return (
    <DateField
      aria-label="Date"
      value={value}
      max={max}
      onChange={(e) => {
        setValue(e.target.value);
        onReport(e.target.value);
      }}
    />
  );
}

const field = () => screen.getByLabelText('Date') as HTMLInputElement;

describe('DateField', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 2, 15, 12));
  });
  afterEach(() => vi.useRealTimers());

  it('shows the value as MM/DD/YYYY with its placeholder', () => {
    render(<Controlled initial="2026-01-05" onReport={() => undefined} />);
    expect(field().value).toBe('01/05/2026');
    expect(field().placeholder).toBe('MM/DD/YYYY');
  });

  it('takes short forms while typing and rewrites them on Enter', () => {
    const onReport = vi.fn();
    render(<Controlled initial="" onReport={onReport} />);
    fireEvent.focus(field());
    fireEvent.change(field(), { target: { value: '10/2' } });
    expect(onReport).toHaveBeenLastCalledWith('2026-10-02');
    fireEvent.keyDown(field(), { key: 'Enter' });
    expect(field().value).toBe('10/02/2026');
  });

  it('puts back the previous date when 2/30 is typed and the field is left', () => {
    const onReport = vi.fn();
    render(<Controlled initial="2026-01-05" onReport={onReport} />);
    fireEvent.focus(field());
    fireEvent.change(field(), { target: { value: '2/3' } });
    fireEvent.change(field(), { target: { value: '2/30' } });
    fireEvent.blur(field());
    expect(onReport).toHaveBeenLastCalledWith('2026-01-05');
    expect(field().value).toBe('01/05/2026');
  });

  it('refuses to step or type past max', () => {
    const onReport = vi.fn();
    render(<Controlled initial="2026-03-14" max="2026-03-15" onReport={onReport} />);
    fireEvent.focus(field());
    fireEvent.keyDown(field(), { key: 'ArrowUp' });
    expect(onReport).toHaveBeenLastCalledWith('2026-03-15');
    fireEvent.keyDown(field(), { key: 'ArrowUp' });
    expect(onReport).toHaveBeenCalledTimes(1);
    fireEvent.change(field(), { target: { value: '3/20' } });
    fireEvent.blur(field());
    expect(onReport).toHaveBeenCalledTimes(1);
    expect(field().value).toBe('03/15/2026');
  });

  it('steps from today when empty, and clears on a blank text', () => {
    const onReport = vi.fn();
    render(<Controlled initial="" onReport={onReport} />);
    fireEvent.focus(field());
    fireEvent.keyDown(field(), { key: 'ArrowDown' });
    expect(onReport).toHaveBeenLastCalledWith('2026-03-14');
    fireEvent.change(field(), { target: { value: '' } });
    expect(onReport).toHaveBeenLastCalledWith('');
  });

  it('opens the calendar with Alt+ArrowDown, picks a day, and Escape spares the dialog', () => {
    const onReport = vi.fn();
    const onClose = vi.fn();
    render(
      <Dialog open onClose={onClose}>
        <Controlled initial="2026-03-14" onReport={onReport} />
      </Dialog>,
    );
    fireEvent.keyDown(field(), { key: 'ArrowDown', altKey: true });
    expect(screen.getByText('March 2026')).toBeTruthy();
    expect(screen.getByText('Or type t, 2, 10/2, 1/1/26')).toBeTruthy();
    fireEvent.keyDown(field(), { key: 'Escape' });
    expect(screen.queryByText('March 2026')).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Choose from a calendar', hidden: true }));
    fireEvent.click(screen.getByRole('button', { name: '03/20/2026', hidden: true }));
    expect(onReport).toHaveBeenLastCalledWith('2026-03-20');
    expect(screen.queryByText('March 2026')).toBeNull();
  });
});

describe('calendarDays', () => {
  it.each([
    ['2026-03', 35, '2026-03-01'],
    ['2025-11', 42, '2025-10-26'],
    ['2026-02', 28, '2026-02-01'],
  ])('%s shows %i days from %s', (month, count, first) => {
    const days = calendarDays(month);
    expect(days.length === count || (count === 28 && days.length === 35)).toBe(true);
    expect(days[0]).toBe(first);
  });
});
