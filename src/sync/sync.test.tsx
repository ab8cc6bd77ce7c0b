import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { SyncStatus } from '../db';
import { fakeBackEnd, type CommandHandler } from '../testing/fakeBackEnd';
import { closeEvents } from '../shell/events';
import { COMPUTER_WORD } from '../ui';
import { OtherComputersPanel as SharingPanel } from './OtherComputersPanel';
import { syncStatusText } from './statusText';
import { SyncIndicator } from './SyncIndicator';

const OFF: SyncStatus = { shared: false, state: 'off', waiting: 0, synced_at: null, message: null, role: null, waiting_since: null };
const WAITING: SyncStatus = { ...OFF, shared: true, state: 'waiting', waiting: 2 };
const OFFLINE: SyncStatus = { ...WAITING, state: 'offline', message: "Couldn't reach the Wendrosil server." };
const SIGNED_IN: CommandHandler = () => ({ signed_in: true, email: 'pat@example.com' });

afterEach(() => {
  closeEvents();
});

describe('syncStatusText', () => {
  it.each([
    [{ state: 'up_to_date' }, /^Up to date$/],
    [{ state: 'waiting', waiting: 1 }, /^1 change waiting$/],
    [{ state: 'waiting', waiting: 0 }, /^0 changes waiting$/],
    [{ state: 'offline', synced_at: null }, /^Offline$/],
    [{ state: 'offline', synced_at: 1767225600 }, /^Offline since \d{1,2}:\d{2}\s(AM|PM)$/],
    [{ state: 'error' }, /^Not syncing$/],
    [{ state: 'off' }, /^$/],
  ] as [SyncStatus, RegExp][])('%j', (status, text) => expect(syncStatusText(status)).toMatch(text));
});

const text = (element: Element) => element.textContent?.replace(/\s+/g, ' ').trim();

describe('SharingPanel', () => {
  it('offers sharing, disabled, with the sign-in sentence while nobody is signed in', async () => {
    fakeBackEnd({});
    render(<SharingPanel name="Acme" readOnly={false} />);
    expect(screen.getByRole('heading').textContent).toBe('Use on your other computers');
    const sentence = await screen.findByText(/Sign in to your Wendrosil account first/);
    expect(text(sentence)).toBe(
      `Keep Acme on more than one ${COMPUTER_WORD}, each with its own full copy that works offline. Changes go between them through your Wendrosil account, encrypted with a key only your computers have. Sign in to your Wendrosil account first (Your settings → Wendrosil account).`,
    );
    expect((screen.getByRole('button', { name: 'Share with my other computers…' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it.each([
    ['signed in', false, true],
    ['a read-only company', true, false],
  ])('the share button with %s', async (_, readOnly, enabled) => {
    fakeBackEnd({ sync_status: () => OFF, account_status: SIGNED_IN, account_key_fingerprint: () => 'ABCD-0123-4567-89EF', account_key_post_quantum: () => true });
    render(<SharingPanel name="Acme" readOnly={readOnly} />);
    await answered();
    expect(screen.queryByText(/Sign in to your Wendrosil account first/)).toBeNull();
    const share = screen.getByRole('button', { name: 'Share with my other computers…' }) as HTMLButtonElement;
    expect(share.disabled).toBe(!enabled);
    if (!enabled) return;
    fireEvent.click(share);
    expect(screen.getByRole('heading', { name: 'Share Acme?' })).toBeTruthy();
  });

  it('shows how a shared company syncs and syncs on request', async () => {
    const back = fakeBackEnd({ sync_status: () => OFFLINE, account_status: SIGNED_IN, sync_now: () => WAITING });
    render(<SharingPanel name="Acme" readOnly={false} />);
    await screen.findByRole('heading', { name: 'On your other computers' });
    expect(screen.getByText(/^Offline · /).textContent).toBe("Offline · Couldn't reach the Wendrosil server.");
    expect(text(screen.getByText(/syncs through your Wendrosil account/))).toMatch(
      /^Acme syncs through your Wendrosil account, encrypted so the server can't read it\. To use it on another .+ choose “Open a shared company…” in the company menu\./,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Sync now' }));
    await vi.waitFor(() => expect(back.callsOf('sync_now')).toHaveLength(1));
    expect(screen.queryByRole('button', { name: 'Share with my other computers…' })).toBeNull();
  });
});

describe('SyncIndicator', () => {
  it.each([
    ['sync is not built yet', {}],
    ['the company is not shared', { sync_status: () => OFF }],
  ])('shows nothing when %s', async (_, handlers: Record<string, CommandHandler>) => {
    const back = fakeBackEnd(handlers);
    const { container } = render(<SyncIndicator />);
    await answered();
    expect(back.callsOf('sync_status')).toHaveLength(1);
    expect(container.innerHTML).toBe('');
  });

  it('shows the state of a shared company, follows its events and syncs when clicked', async () => {
    let finishSync: (status: SyncStatus) => void = () => undefined;
    const back = fakeBackEnd({
      sync_status: () => OFFLINE,
      sync_now: () => new Promise<SyncStatus>((done) => (finishSync = done)),
    });
    render(<SyncIndicator />);
    const button = (await screen.findByRole('button', { name: 'Sync: Offline' })) as HTMLButtonElement;
    expect(button.title).toBe("Offline · Couldn't reach the Wendrosil server. · click to sync now");
    expect(button.className).toBe('sync-indicator sync-offline');

    fireEvent.click(button);
    expect(button.getAttribute('aria-label')).toBe('Sync: Syncing…');
    expect(button.disabled).toBe(true);
    expect(button.className).toBe('sync-indicator sync-waiting');
    await vi.waitFor(() => expect(back.callsOf('sync_now')).toHaveLength(1));
    finishSync(WAITING);
    await waitForLabel('Sync: Offline');

    back.emit('sync-status', { ...WAITING, state: 'up_to_date', waiting: 0 });
    await waitForLabel('Sync: Up to date');
    expect(screen.getByRole('button').title).toBe('Up to date · click to sync now');
  });
});

// Lets the first answers of the back end reach the component.
async function answered() {
  await act(() => new Promise((done) => setTimeout(done, 20)));
}

async function waitForLabel(name: string) {
  await screen.findByRole('button', { name });
}
