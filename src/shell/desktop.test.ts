import { afterEach, describe, expect, it, vi } from 'vitest';
import { commandOf, jsonResponse, stubFetch } from '../testing/fetchStub';
import { closeEvents, listen } from './events';
import { openDialog, saveDialog } from './dialogs';
import { listenToWindowDrags, type WindowDrag } from './drags';

// The page as the desktop window serves it, from its own "app:" scheme.
// jsdom cannot host a page on that scheme (it refuses web storage to it), so
// the mode is stubbed here; the window's own tests load the real page.
vi.mock('./mode', () => ({
  shellMode: () => 'desktop',
  bridgeToken: () => null,
}));

afterEach(() => {
  closeEvents();
});

describe('desktop mode (mode stubbed)', () => {
  it('takes events from the window and opens no stream', async () => {
    const fetch = stubFetch(() => jsonResponse(200, null));
    const handler = vi.fn();
    const unlisten = await listen('name-filled', handler);

    window.__wendrosilEvent?.('name-filled', 'Pat');
    window.__wendrosilEvent?.('sync-status', { state: 'idle' });
    unlisten();
    window.__wendrosilEvent?.('name-filled', 'Sam');

    expect(handler.mock.calls).toEqual([['Pat']]);
    expect(fetch).not.toHaveBeenCalled();
  });

  it('shows the native panels through the dialog plugin', async () => {
    const fetch = stubFetch((url) =>
      jsonResponse(200, commandOf(url) === 'plugin:dialog|open' ? ['/a.csv', '/b.csv'] : null),
    );
    const filters = [{ name: 'CSV', extensions: ['csv'] }];

    await expect(openDialog({ multiple: true, filters })).resolves.toEqual(['/a.csv', '/b.csv']);
    await expect(saveDialog({ defaultPath: 'Books.wendrosil' })).resolves.toBeNull();

    expect(fetch.mock.calls.map(([url, init]) => [commandOf(url), JSON.parse(String(init.body))])).toEqual([
      ['plugin:dialog|open', { options: { multiple: true, filters } }],
      ['plugin:dialog|save', { options: { defaultPath: 'Books.wendrosil' } }],
    ]);
    expect(document.querySelector('[role="dialog"]')).toBeNull();
  });

  it("hands the window's drags to the page's listener until it stops listening", async () => {
    const seen: WindowDrag[] = [];
    const stop = await listenToWindowDrags((drag) => seen.push(drag));
    window.__wendrosilDrag?.({ type: 'enter' });
    window.__wendrosilDrag?.({ type: 'drop', paths: ['/home/pat/bill.pdf'] });
    stop();
    expect(window.__wendrosilDrag).toBeUndefined();
    expect(seen).toEqual([{ type: 'enter' }, { type: 'drop', paths: ['/home/pat/bill.pdf'] }]);
  });
});
