import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeBackEnd, settle } from '../testing/fakeBackEnd';
import { reloadPage } from './openCompany';
import { keptValuesSaved, loadKeptValues, readStored, removeStored, writeStored } from './storage';

const stored = () => Object.fromEntries(Object.keys(localStorage).map((key) => [key, localStorage.getItem(key)]));

beforeEach(() => history.replaceState(null, '', '/#token=t0k'));
afterEach(async () => {
  await keptValuesSaved();
  localStorage.clear();
});

describe('what the page keeps on this computer', () => {
  it("makes the browser's copy equal to the back end's values at start", async () => {
    localStorage.setItem('wendrosil.withoutAccount', '1');
    localStorage.setItem('wendrosil.theme', 'light');
    const fake = fakeBackEnd({ page_storage: () => ({ 'wendrosil.theme': 'dark', 'wendrosil.sidebarCollapsed': '1' }) });
    await loadKeptValues();
    expect(stored()).toEqual({ 'wendrosil.theme': 'dark', 'wendrosil.sidebarCollapsed': '1' });
    expect(fake.callsOf('set_page_storage')).toEqual([]);
  });

  it("hands the browser's copy to a back end that has kept nothing yet, and keeps it when the back end can't be reached", async () => {
    localStorage.setItem('wendrosil.termsAccepted', '{"version":"2026-12-08"}');
    const fake = fakeBackEnd({ page_storage: () => null, set_page_storage: () => null });
    await loadKeptValues();
    await keptValuesSaved();
    expect(fake.callsOf('set_page_storage')).toEqual([{ changes: { 'wendrosil.termsAccepted': '{"version":"2026-12-08"}' } }]);

    const down = fakeBackEnd({});
    await loadKeptValues();
    expect(stored()).toEqual({ 'wendrosil.termsAccepted': '{"version":"2026-12-08"}' });
    expect(down.callsOf('set_page_storage')).toEqual([]);
  });

  it('sends every change to the back end in order, and a reload waits for the last one', async () => {
    let answer: (() => void) | null = null;
    const fake = fakeBackEnd({
      // The first write is slow to be answered; the others wait behind it.
      set_page_storage: () => (fake.callsOf('set_page_storage').length === 1 ? new Promise<null>((done) => (answer = () => done(null))) : null),
    });
    const reload = vi.fn();
    vi.stubGlobal('location', { ...window.location, reload });

    writeStored('wendrosil.sidebarCollapsed', '1');
    await settle();
    writeStored('wendrosil.sidebarCollapsed', '1'); // unchanged: nothing to send
    writeStored('wendrosil.sidebarCollapsed', '0');
    removeStored('wendrosil.withoutAccount'); // never set: nothing to forget
    writeStored('wendrosil.withoutAccount', '1');
    removeStored('wendrosil.withoutAccount');
    reloadPage();
    await settle();
    expect(reload).not.toHaveBeenCalled();
    expect(fake.callsOf('set_page_storage')).toHaveLength(1);

    answer!();
    await vi.waitFor(() => expect(reload).toHaveBeenCalledOnce());
    expect(fake.callsOf('set_page_storage')).toEqual([
      { changes: { 'wendrosil.sidebarCollapsed': '1' } },
      { changes: { 'wendrosil.sidebarCollapsed': '0', 'wendrosil.withoutAccount': null } },
    ]);
    expect(readStored('wendrosil.sidebarCollapsed')).toBe('0');
    expect(readStored('wendrosil.withoutAccount')).toBeNull();
  });
});
