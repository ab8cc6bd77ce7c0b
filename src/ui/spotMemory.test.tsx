import { act } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { enterSpot, forgetSpot } from './spotMemory';

function page(rows: string[]): HTMLElement {
  document.body.innerHTML = `<main class="main"><table><thead><tr><th>Name</th></tr></thead><tbody>${rows
    .map((r) => `<tr><td>${r}</td></tr>`)
    .join('')}</tbody></table></main>`;
  return document.querySelector('main')!;
}

describe('return-to-spot memory', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    // jsdom lays nothing out: treat every element as visible.
    vi.spyOn(HTMLElement.prototype, 'getClientRects').mockReturnValue([{}] as unknown as DOMRectList);
    forgetSpot();
    enterSpot('start');
  });
  afterEach(() => {
    vi.useRealTimers();
    document.body.innerHTML = '';
  });

  it('finds the clicked row by its text after the list changed order', () => {
    page(['Acme', 'Birch']);
    enterSpot('customers');
    document.querySelectorAll('td')[1].click();
    expect(enterSpot('customer:2')).toBeUndefined();
    page(['Birch', 'Acme']);
    const restore = enterSpot('customers');
    expect(restore).toBeTypeOf('function');
    act(() => {
      restore!();
      vi.advanceTimersByTime(20);
    });
    const pulsing = document.querySelector('.return-pulse');
    expect(pulsing?.textContent).toBe('Birch');
    act(() => vi.advanceTimersByTime(2000));
    expect(document.querySelector('.return-pulse')).toBeNull();
  });

  it('falls back to the row at the same place after 800 ms when the text is gone', () => {
    page(['Acme', 'Birch']);
    enterSpot('vendors');
    document.querySelectorAll('td')[1].click();
    enterSpot('vendor:2');
    page(['Acme', 'Cedar']);
    const restore = enterSpot('vendors')!;
    act(() => {
      restore();
      vi.advanceTimersByTime(500);
    });
    expect(document.querySelector('.return-pulse')).toBeNull();
    act(() => vi.advanceTimersByTime(400));
    expect(document.querySelector('.return-pulse')?.textContent).toBe('Cedar');
  });

  it('forgets a spot on request', () => {
    page(['Acme']);
    enterSpot('payees');
    document.querySelector('td')!.click();
    enterSpot('elsewhere');
    forgetSpot('payees');
    expect(enterSpot('payees')).toBeUndefined();
  });
});
