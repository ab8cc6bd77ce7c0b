import { act, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { fakeBackEnd, settle, TEST_COMPANY, type FakeBackEnd } from '../../testing/fakeBackEnd';
import { resetDatabaseForTests } from '../../db/database';
import { closeEvents } from '../../shell/events';
import { saveSetting, settingWrite, SETTINGS_CHANGED_EVENT, usePrefs, type PrefsContextValue } from '../../companyData';
import { PrefsProvider } from './PrefsProvider';

const UPSERT = 'INSERT INTO settings (key, value) VALUES ($1, $2) ON CONFLICT (key) DO UPDATE SET value = excluded.value';

beforeEach(() => {
  resetDatabaseForTests();
  localStorage.clear();
  history.replaceState(null, '', '/#token=t0k');
});
afterEach(() => {
  closeEvents();
  document.body.className = '';
  delete document.documentElement.dataset.theme;
});

function countAnnouncements() {
  const seen = { count: 0 };
  const listener = () => seen.count++;
  window.addEventListener(SETTINGS_CHANGED_EVENT, listener);
  return { seen, stop: () => window.removeEventListener(SETTINGS_CHANGED_EVENT, listener) };
}

describe('settingWrite', () => {
  it.each([
    ['a null value deletes the key', 'inventory', null, { sql: 'DELETE FROM settings WHERE key = $1', params: ['inventory'] }],
    ['a text is upserted', 'estimate_name', 'Quote', { sql: UPSERT, params: ['estimate_name', 'Quote'] }],
    ['an empty text is still a value', 'invoice_footer', '', { sql: UPSERT, params: ['invoice_footer', ''] }],
  ])('%s', (_case, key, value, write) => {
    expect(settingWrite(key, value)).toEqual(write);
  });
});

describe('saveSetting', () => {
  it('sends its one write as a batch and announces the change after it is saved', async () => {
    const { seen, stop } = countAnnouncements();
    const announcedBefore: number[] = [];
    const back = fakeBackEnd({
      save_together: () => {
        announcedBefore.push(seen.count);
        return [{ rowsAffected: 1, lastInsertId: 0 }];
      },
    });
    await saveSetting('inventory', null);
    await saveSetting('inventory', '1');
    expect(back.callsOf('save_together')).toEqual([
      { writes: [{ sql: 'DELETE FROM settings WHERE key = $1', params: ['inventory'] }] },
      { writes: [{ sql: UPSERT, params: ['inventory', '1'] }] },
    ]);
    expect(announcedBefore).toEqual([0, 1]);
    expect(seen.count).toBe(2);
    stop();
  });

  it.each([
    ['the read-only reason for a read-only database', 'attempt to write a readonly database', 'These books are open read-only, so nothing can be changed here.'],
    ["the gate's own text", 'No company file is open.', 'No company file is open.'],
    ["the database's text", 'database is locked', 'database is locked'],
  ])('throws %s and announces nothing', async (_case, failure, shown) => {
    const { seen, stop } = countAnnouncements();
    fakeBackEnd({
      save_together: () => {
        throw failure;
      },
    });
    const error = await saveSetting('theme', 'dark').then(
      () => null,
      (e: unknown) => (e instanceof Error ? e.message : String(e)),
    );
    expect(error).toBe(shown);
    expect(seen.count).toBe(0);
    stop();
  });
});

function PrefsProbe({ expose }: { expose: (value: PrefsContextValue) => void }) {
  const value = usePrefs();
  expose(value);
  const { prefs } = value;
  return (
    <p>
      name={prefs.yourName} codes={String(prefs.showAccountCodes)} theme={prefs.theme} ledger={String(prefs.ledgerView)} basis=
      {prefs.reportBasis} month={prefs.fiscalStartMonth}
    </p>
  );
}

function renderPrefs(back: FakeBackEnd) {
  let current: PrefsContextValue | null = null;
  render(
    <PrefsProvider>
      <PrefsProbe expose={(value) => (current = value)} />
    </PrefsProvider>,
  );
  return { back, prefs: () => current! };
}

const settingsRows = (rows: Record<string, string>) => () => Object.entries(rows).map(([key, value]) => ({ key, value }));

describe('PrefsProvider', () => {
  it('takes the per-user keys first and the company settings only as fallbacks', async () => {
    renderPrefs(
      fakeBackEnd({
        current_company: () => TEST_COMPANY,
        you_settings: () => ({ name: 'Pat', show_account_codes: false }),
        'plugin:sql|select': settingsRows({ show_account_codes: '1', ledger_view: '1', theme: 'dark', report_basis: 'cash', fiscal_year_start: '4' }),
      }),
    );
    expect(await screen.findByText('name=Pat codes=false theme=dark ledger=true basis=cash month=4')).toBeTruthy();
    // Both follow in effects after the render that shows the figures.
    await waitFor(() => expect(document.body.classList.contains('hide-account-codes')).toBe(true));
    await waitFor(() => expect(document.documentElement.dataset.theme).toBe('dark'));
  });

  it('keeps the defaults of the per-user part when you.json cannot be read', async () => {
    renderPrefs(
      fakeBackEnd({
        current_company: () => TEST_COMPANY,
        you_settings: () => {
          throw 'Something broke.';
        },
        'plugin:sql|select': settingsRows({ show_account_codes: '1', ledger_view: '1' }),
      }),
    );
    expect(await screen.findByText('name= codes=true theme=system ledger=true basis=accrual month=1')).toBeTruthy();
    await waitFor(() => expect(document.body.classList.contains('hide-account-codes')).toBe(false));
  });

  it('sends the per-user keys in one call, company keys as settings, and nothing for neither', async () => {
    const { back, prefs } = renderPrefs(
      fakeBackEnd({
        current_company: () => TEST_COMPANY,
        you_settings: () => ({}),
        set_you_settings: () => null,
        save_together: () => [],
        'plugin:sql|select': () => [],
      }),
    );
    await screen.findByText(/name=/);
    await act(() => prefs().update({ yourName: '  Pat ', theme: 'light', showAccountCodes: true, ledgerView: false }));
    expect(back.callsOf('set_you_settings')).toEqual([
      { changes: { name: 'Pat', show_account_codes: true, theme: 'light', ledger_view: false } },
    ]);
    expect(screen.getByText('name=Pat codes=true theme=light ledger=false basis=accrual month=1')).toBeTruthy();

    await act(() => prefs().update({ reportBasis: 'cash', fiscalStartMonth: 1 }));
    expect(back.callsOf('set_you_settings')).toHaveLength(1);
    expect(back.callsOf('save_together')).toEqual([
      { writes: [{ sql: UPSERT, params: ['report_basis', 'cash'] }] },
      { writes: [{ sql: 'DELETE FROM settings WHERE key = $1', params: ['fiscal_year_start'] }] },
    ]);
  });

  it('takes a name filled in at sign-in without asking the back end', async () => {
    const { back } = renderPrefs(
      fakeBackEnd({ current_company: () => TEST_COMPANY, you_settings: () => ({}), 'plugin:sql|select': () => [] }),
    );
    await screen.findByText(/name=/);
    await settle();
    back.emit('name-filled', 'Robin');
    await waitFor(() => expect(screen.getByText(/name=Robin/)).toBeTruthy());
    expect(back.callsOf('set_you_settings')).toHaveLength(0);
  });
});
