import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { fakeBackEnd, settle } from '../testing/fakeBackEnd';
import { closeEvents } from '../shell/events';
import { registerDirtyForm, setLeavePrompt } from '../ui';
import { UpdateBanner } from './UpdateBanner';

afterEach(() => {
  closeEvents();
  setLeavePrompt(null);
});

const bannerText = () => document.querySelector('.update-banner .banner-text')?.textContent?.replace(/\s+/g, ' ').trim();

describe('UpdateBanner', () => {
  it('shows nothing until an update is installed, then the release and its notes', async () => {
    const back = fakeBackEnd({ installed_update: () => null });
    render(<UpdateBanner />);
    await settle();
    expect(document.querySelector('.update-banner')).toBeNull();
    await act(async () => {
      back.emit('update-installed', { version: '0.1.46', notes: 'Faster reports.' });
      await settle();
    });
    expect(bannerText()).toBe('Wendrosil 0.1.46 is ready. Faster reports.');
    expect(screen.getByRole('status').className).toContain('backup-banner update-banner');
  });

  it('shows an update installed earlier in this run after a reload, with the restart line when it has no notes', async () => {
    fakeBackEnd({ installed_update: () => ({ version: '0.2.0', notes: null }) });
    render(<UpdateBanner />);
    await screen.findByRole('status');
    expect(bannerText()).toBe('Wendrosil 0.2.0 is ready. Restart to start using it.');
    fireEvent.click(screen.getByRole('button', { name: 'Later' }));
    expect(document.querySelector('.update-banner')).toBeNull();
  });

  it('restarts at once, or only after unsaved changes have been dealt with', async () => {
    const back = fakeBackEnd({ installed_update: () => ({ version: '0.1.46', notes: null }), restart_for_update: () => null });
    let pendingStep: (() => void) | null = null;
    setLeavePrompt((step) => (pendingStep = step));
    const unregister = registerDirtyForm({ isDirty: () => true, save: () => true });
    render(<UpdateBanner />);
    fireEvent.click(await screen.findByRole('button', { name: 'Restart now' }));
    await settle();
    expect(back.callsOf('restart_for_update')).toHaveLength(0);
    expect(pendingStep).not.toBeNull();
    await act(async () => {
      pendingStep?.();
      await settle();
    });
    expect(back.callsOf('restart_for_update')).toHaveLength(1);
    unregister();
  });
});
