import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useReportPeriod } from './reportPeriod';

const stored = () => JSON.parse(window.localStorage.getItem('wendrosil.reportPeriod') ?? 'null');

describe('useReportPeriod', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 2, 15, 12));
  });
  afterEach(() => {
    vi.useRealTimers();
    window.localStorage.clear();
  });

  it('starts from the default preset, stores changes and hands them to the next report', () => {
    const first = renderHook(() => useReportPeriod('this-month'));
    expect(first.result.current.range).toEqual({ from: '2026-03-01', to: '2026-03-31' });
    act(() => {
      first.result.current.setPreset('last-month');
      first.result.current.setRange({ from: '2026-02-01', to: '2026-02-28' });
    });
    expect(stored()).toEqual({ preset: 'last-month', from: '2026-02-01', to: '2026-02-28', day: '2026-03-15' });
    const next = renderHook(() => useReportPeriod('this-year'));
    expect(next.result.current.preset).toBe('last-month');
    expect(next.result.current.range.from).toBe('2026-02-01');
  });

  it('ignores a period stored yesterday and never stores a saved report\'s period', () => {
    window.localStorage.setItem('wendrosil.reportPeriod', JSON.stringify({ preset: 'custom', from: '2025-01-01', to: '2025-01-31', day: '2026-03-14' }));
    const fresh = renderHook(() => useReportPeriod('this-year'));
    expect(fresh.result.current.range).toEqual({ from: '2026-01-01', to: '2026-12-31' });
    const saved = renderHook(() => useReportPeriod('this-month', { period: 'custom', from: '2024-01-01', to: '2024-06-30' }));
    expect(saved.result.current.range).toEqual({ from: '2024-01-01', to: '2024-06-30' });
    act(() => saved.result.current.setRange({ from: '2024-01-01', to: '2024-12-31' }));
    expect(stored().day).toBe('2026-03-14');
  });
});
