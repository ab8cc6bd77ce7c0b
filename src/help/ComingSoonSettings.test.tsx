import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { commandOf, jsonResponse, stubFetch } from '../testing/fetchStub';
import { ComingSoonSettings } from './ComingSoonSettings';

// The account server's interest list, answered through the bridge's
// server_request (jsdom has no back end: the fetch stand-in answers).
function serverWith(listed: string[], failRegister = false) {
  return stubFetch((url, init) => {
    if (commandOf(url) !== 'server_request') return jsonResponse(400, 'unexpected');
    const { method } = JSON.parse(String(init.body)) as { method: string };
    if (method === 'GET') return jsonResponse(200, { features: listed });
    if (method === 'POST' && failRegister) return jsonResponse(400, "Couldn't reach the Wendrosil server. Check your internet connection.");
    return jsonResponse(200, {});
  });
}

afterEach(() => vi.unstubAllGlobals());

describe('ComingSoonSettings', () => {
  it('shows nothing signed out', () => {
    const calls = serverWith([]);
    const { container } = render(<ComingSoonSettings signedIn={false} />);
    expect(container.innerHTML).toBe('');
    expect(calls).not.toHaveBeenCalled();
  });

  it('shows the list, and a failed change puts the switch back with the reason', async () => {
    serverWith(['payroll'], true);
    render(<ComingSoonSettings signedIn />);
    const billPay = await screen.findByRole('switch', { name: "Bill pay: email me when it's ready" });
    expect(screen.getByRole('switch', { name: "Payroll: email me when it's ready" }).getAttribute('aria-checked')).toBe('true');
    expect(billPay.getAttribute('aria-checked')).toBe('false');
    await act(async () => {
      fireEvent.click(billPay);
    });
    await waitFor(() => expect(screen.getByText("Couldn't reach the Wendrosil server. Check your internet connection.")).toBeTruthy());
    expect(screen.getByRole('switch', { name: "Bill pay: email me when it's ready" }).getAttribute('aria-checked')).toBe('false');
  });
});
