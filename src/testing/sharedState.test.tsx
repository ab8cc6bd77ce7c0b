import { render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { fakeBackEnd } from './fakeBackEnd';
import { listen } from '../shell/events';
import { showToast } from '../ui';
import { resetSharedState } from './sharedState';

// What one test file leaves behind, and what the next file in the same worker
// must find instead.
describe('resetSharedState', () => {
  it('leaves the page, the storage, the address, the timers and the globals as a fresh worker has them', async () => {
    render(<p>Drawn by a component</p>);
    document.body.insertAdjacentHTML('beforeend', '<button data-print-shortcut>Print</button>');
    showToast("That file's name can't be used here.", { error: true });
    document.body.className = 'printing-checks';
    document.documentElement.dataset.theme = 'dark';
    document.title = 'Acme';
    history.replaceState({ page: 2 }, '', '/reports?x=1#token=t0k');
    localStorage.setItem('wendrosil.recent', '[]');
    sessionStorage.setItem('wendrosil.bridgeToken', 't0k');
    vi.useFakeTimers();
    const alert = vi.fn();
    vi.stubGlobal('alert', alert);

    await resetSharedState();

    expect(document.documentElement.outerHTML).toBe('<html><head></head><body></body></html>');
    expect([location.href, history.state]).toEqual([`${location.origin}/`, null]);
    expect([localStorage.length, sessionStorage.length]).toEqual([0, 0]);
    expect(vi.isFakeTimers()).toBe(false);
    expect(window.alert).not.toBe(alert);
  });

  it("closes the event stream, so the next file's listeners hear its own back end", async () => {
    fakeBackEnd();
    await listen('company-switched', () => undefined);

    await resetSharedState();

    const next = fakeBackEnd();
    const heard = vi.fn();
    await listen('company-switched', heard);
    next.emit('company-switched', 'Beta');
    await vi.waitFor(() => expect(heard).toHaveBeenCalledWith('Beta'));
  });
});
