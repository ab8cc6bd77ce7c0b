import { act, renderHook } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { PRINT_LATER_KEY } from './checks';
import { usePrintLater } from './usePrintLater';

describe('usePrintLater', () => {
  beforeEach(() => localStorage.clear());

  it('starts a new form from the last choice and remembers each change', () => {
    localStorage.setItem(PRINT_LATER_KEY, '1');
    const { result } = renderHook(() => usePrintLater(null));
    expect(result.current[0]).toBe(true);
    act(() => result.current[1](false));
    expect([result.current[0], localStorage.getItem(PRINT_LATER_KEY)]).toEqual([false, '0']);
  });

  it('reads anything but "1" as unticked', () => {
    localStorage.setItem(PRINT_LATER_KEY, 'yes');
    expect(renderHook(() => usePrintLater(null)).result.current[0]).toBe(false);
  });
});
