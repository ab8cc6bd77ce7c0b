import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { showToast, Toast } from './Toast';

describe('Toast', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('lives in the toast stack and dismisses itself after six seconds', () => {
    const onDismiss = vi.fn();
    render(<Toast message="Backup made." onDismiss={onDismiss} />);
    const toast = screen.getByRole('status');
    expect(toast.closest('#toast-stack')?.className).toBe('toast-stack');
    act(() => vi.advanceTimersByTime(5999));
    expect(onDismiss).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(onDismiss).toHaveBeenCalledTimes(1);
  });

  it('restarts the countdown when the message changes', () => {
    const onDismiss = vi.fn();
    const { rerender } = render(<Toast message="One" onDismiss={onDismiss} />);
    act(() => vi.advanceTimersByTime(4000));
    rerender(<Toast message="Two" onDismiss={onDismiss} />);
    act(() => vi.advanceTimersByTime(4000));
    expect(onDismiss).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(2000));
    expect(onDismiss).toHaveBeenCalledTimes(1);
  });

  it('keeps an error toast until dismissed, as an alert', () => {
    const onDismiss = vi.fn();
    render(<Toast message="Backup failed: disk full" error onDismiss={onDismiss} />);
    const toast = screen.getByRole('alert');
    expect(toast.classList.contains('toast-error')).toBe(true);
    act(() => vi.advanceTimersByTime(60000));
    expect(onDismiss).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(onDismiss).toHaveBeenCalledTimes(1);
  });

  it('runs its action and then dismisses', () => {
    const onDismiss = vi.fn();
    const onClick = vi.fn();
    render(<Toast message="Saved." onDismiss={onDismiss} action={{ label: 'Undo', onClick }} />);
    fireEvent.click(screen.getByText('Undo'));
    expect(onClick).toHaveBeenCalledTimes(1);
    expect(onDismiss).toHaveBeenCalledTimes(1);
  });

  it('shows markup in a message as text', () => {
    render(<Toast message="<img src=x onerror=alert(1)>" onDismiss={() => undefined} />);
    expect(screen.getByRole('status').querySelector('img')).toBeNull();
    expect(screen.getByText('<img src=x onerror=alert(1)>')).toBeTruthy();
  });

  it('showToast shows a toast from anywhere and removes it after its time', () => {
    act(() => {
      showToast('Copied.');
    });
    expect(screen.getByText('Copied.')).toBeTruthy();
    act(() => vi.advanceTimersByTime(6000));
    expect(screen.queryByText('Copied.')).toBeNull();
  });
});
