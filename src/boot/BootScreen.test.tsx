import { render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { commandOf, jsonResponse, stubFetch } from '../testing/fetchStub';
import { BootScreen } from './BootScreen';

beforeEach(() => {
  delete document.documentElement.dataset.booted;
});

describe('BootScreen, with a stubbed back end', () => {
  it('shows the version the back end reports, then marks the page booted', async () => {
    const fetch = stubFetch(() => jsonResponse(200, '0.1.45'));
    render(<BootScreen />);

    expect(screen.getByRole('heading', { name: 'Wendrosil' })).toBeTruthy();
    expect(document.documentElement.dataset.booted).toBeUndefined();
    expect(await screen.findByText('Version 0.1.45')).toBeTruthy();
    expect(document.documentElement.dataset.booted).toBe('1');
    expect(commandOf(fetch.mock.calls[0][0])).toBe('plugin:app|version');
  });

  it('shows why the version could not be read, and does not mark the page booted', async () => {
    stubFetch(() => jsonResponse(400, 'Command plugin:app|version not allowed by ACL'));
    render(<BootScreen />);

    expect((await screen.findByRole('alert')).textContent).toBe('Command plugin:app|version not allowed by ACL');
    expect(screen.queryByText(/^Version/)).toBeNull();
    expect(document.documentElement.dataset.booted).toBeUndefined();
  });
});
