import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { PinButton, PinContext } from './shortcuts';

afterEach(() => window.localStorage.clear());

describe('PinButton', () => {
  it('shows nothing for a page without a pin label', () => {
    const { container } = render(
      <PinContext.Provider value={{ pageId: 'form', label: null }}>
        <PinButton />
      </PinContext.Provider>,
    );
    expect(container.innerHTML).toBe('');
  });

  it('pins and unpins the current page', () => {
    render(
      <PinContext.Provider value={{ pageId: 'banking', label: 'Banking' }}>
        <PinButton />
      </PinContext.Provider>,
    );
    const button = screen.getByRole('button', { name: 'Add Banking to Shortcuts' });
    expect(button.title).toBe('Add to Shortcuts');
    act(() => fireEvent.click(button));
    const pinned = screen.getByRole('button', { name: 'Remove Banking from Shortcuts' });
    expect(pinned.className).toBe('pin-ribbon pinned no-print');
    expect(pinned.getAttribute('aria-pressed')).toBe('true');
    expect(window.localStorage.getItem('wendrosil.shortcuts')).toBe('["banking"]');
  });
});
