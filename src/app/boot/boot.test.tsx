import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeBackEnd, TEST_COMPANY } from '../../testing/fakeBackEnd';
import { resetDatabaseForTests } from '../../db/database';
import { closeEvents } from '../../shell/events';
import { readOnlyReason, useReadOnly } from '../context';
import { computePrefs } from '../../companyData';
import { AppProviders } from './boot';
import { installEnterGuard, installMoneyFieldEvaluation, installPrintShortcut } from './documentHandlers';

beforeEach(() => {
  resetDatabaseForTests();
  localStorage.clear();
  history.replaceState(null, '', '/#token=t0k');
});
afterEach(() => {
  closeEvents();
});

describe('document-wide behaviours', () => {
  it.each([
    ['12.50*3', '', '37.50'],
    ['(12.50)', '', '(12.50)'],
    ['5/0', '', '5/0'],
    ['2*3', 'data-not-money', '2*3'],
  ])('a decimal field holding %s (%s) is left with %s', (typed, attribute, shown) => {
    const stop = installMoneyFieldEvaluation();
    const input = document.createElement('input');
    input.inputMode = 'decimal';
    if (attribute) input.setAttribute(attribute, '');
    document.body.append(input);
    input.value = typed;
    const changed = vi.fn();
    input.addEventListener('input', changed);
    input.dispatchEvent(new FocusEvent('focusout', { bubbles: true }));
    expect(input.value).toBe(shown);
    expect(changed).toHaveBeenCalledTimes(typed === shown ? 0 : 1);
    input.remove();
    stop();
  });

  it('Enter does not submit a form unless it holds a password or asks for it', () => {
    const stop = installEnterGuard();
    const press = (html: string) => {
      document.body.innerHTML = html;
      const event = new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true });
      document.querySelector('input')!.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(press('<form><input type="text"></form>')).toBe(true);
    expect(press('<form><input type="text"><input type="password"></form>')).toBe(false);
    expect(press('<form><input type="text"><input type="text" data-password></form>')).toBe(false);
    expect(press('<form data-enter-submits><input type="text"></form>')).toBe(false);
    expect(press('<form><input type="checkbox"></form>')).toBe(false);
    stop();
  });

  it('Ctrl+P presses the visible print button, and does nothing without one', () => {
    const stop = installPrintShortcut();
    const clicked = vi.fn();
    document.body.innerHTML = '<div hidden><button data-print-shortcut>Print</button></div>';
    document.querySelector('button')!.addEventListener('click', clicked);
    const event = new KeyboardEvent('keydown', { key: 'p', ctrlKey: true, cancelable: true });
    window.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(clicked).not.toHaveBeenCalled();
    document.body.innerHTML = '<button data-print-shortcut>Print</button>';
    document.querySelector('button')!.addEventListener('click', clicked);
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'p', ctrlKey: true, cancelable: true }));
    expect(clicked).toHaveBeenCalledTimes(1);
    stop();
  });
});

describe('preferences and the read-only reason', () => {
  it('prefers the per-user settings, then the company settings, and clamps the fiscal month', () => {
    expect(computePrefs({ show_account_codes: false, theme: 'blue' }, { show_account_codes: '1', fiscal_year_start: '14', report_basis: 'cash' })).toMatchObject({
      showAccountCodes: false,
      theme: 'system',
      fiscalStartMonth: 12,
      reportBasis: 'cash',
      settingsConfirmed: true,
    });
    // Never saved: the defaults, not yet confirmed.
    expect(computePrefs({}, { ledger_view: '1', theme: 'dark', fiscal_year_start: 'x' })).toMatchObject({
      ledgerView: true,
      theme: 'dark',
      fiscalStartMonth: 1,
      reportBasis: 'accrual',
      settingsConfirmed: false,
    });
  });

  it('lets a View only role win, and a backup view win over an in-use view', () => {
    const inUse = { user: 'Sam', computer: 'Office PC', since: 0 };
    expect(readOnlyReason(null, 'view_only')).toMatch(/your role is View only/);
    expect(readOnlyReason(null, null)).toBeNull();
    expect(readOnlyReason({ ...TEST_COMPANY, read_only: true, backup_path: '/b.wendbackup', in_use_by: inUse }, null)).toBe(
      "You're looking at a backup, so nothing can be changed here.",
    );
    expect(readOnlyReason({ ...TEST_COMPANY, read_only: true, in_use_by: inUse }, null)).toBe(
      "Sam has this company open on Office PC, so it's read-only here.",
    );
  });
});

function Probe() {
  const { why } = useReadOnly();
  return <p>app shown {why ?? 'writable'}</p>;
}

const readyBackEnd = (extra: Record<string, (args: Record<string, unknown>) => unknown> = {}) =>
  fakeBackEnd({
    locked_company: () => null,
    is_first_launch: () => false,
    current_company: () => TEST_COMPANY,
    you_settings: () => ({}),
    'plugin:sql|select': () => [],
    ...extra,
  });

describe('the gates', () => {
  it('shows a locked company instead of the app; a shared one offers no unlocking', async () => {
    readyBackEnd({ locked_company: () => ({ path: '/b/Team.wendrosil', name: 'Team', holders: [], shared: true, ask_each_time: false }) });
    render(<AppProviders><Probe /></AppProviders>);
    expect(await screen.findByRole('heading', { name: 'Team is locked' })).toBeTruthy();
    expect(screen.getByText("It's a shared company: sign in to the Wendrosil account it's shared with to open it.")).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Unlock…' })).toBeNull();
    expect(screen.queryByText(/app shown/)).toBeNull();
  });

  it('treats accounts that are not available yet as signed out, and lets the user go on without one', async () => {
    readyBackEnd();
    render(<AppProviders><Probe /></AppProviders>);
    fireEvent.click(await screen.findByRole('button', { name: 'Use without an account' }));
    expect(await screen.findByText('app shown writable')).toBeTruthy();
    expect(localStorage.getItem('wendrosil.withoutAccount')).toBe('1');
  });

  it('shows the app on the first launch, or once the choice is stored, or when signed in', async () => {
    for (const [handlers, stored] of [
      [{ is_first_launch: () => true }, false],
      [{}, true],
      [{ account_status: () => ({ signed_in: true }) }, false],
    ] as const) {
      localStorage.clear();
      if (stored) localStorage.setItem('wendrosil.withoutAccount', '1');
      readyBackEnd(handlers);
      const { unmount } = render(<AppProviders><Probe /></AppProviders>);
      expect(await screen.findByText(/app shown/)).toBeTruthy();
      unmount();
    }
  });

  it('opens the gates when the checks fail, and marks read-only books on the body', async () => {
    readyBackEnd({
      locked_company: () => {
        throw 'Something broke.';
      },
      is_first_launch: () => {
        throw 'Something broke.';
      },
      account_status: () => ({ signed_in: true }),
      current_company: () => ({ ...TEST_COMPANY, read_only: true }),
    });
    render(<AppProviders><Probe /></AppProviders>);
    expect(await screen.findByText('app shown These books are open read-only, so nothing can be changed here.')).toBeTruthy();
    expect(document.body.classList.contains('read-only')).toBe(true);
  });
});
