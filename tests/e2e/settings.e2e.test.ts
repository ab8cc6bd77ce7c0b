// The person's own settings and the company settings store, against the real
// back end: the file they live in, the company's user name, and what the page
// does with them.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { beforeAll, describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { browserSession, startApp, type RunningApp } from './harness';

const youFile = (app: RunningApp) => join(app.home, '.local/share/app.wendrosil.desktop/you.json');

async function select(app: RunningApp, query: string): Promise<Record<string, unknown>[]> {
  const company = (await app.call('current_company')).body as { url: string };
  const answer = await app.call('plugin:sql|select', { db: company.url, query, values: [] });
  expect(answer.status).toBe(200);
  return answer.body as Record<string, unknown>[];
}

const companyUserName = async (app: RunningApp) =>
  (await select(app, 'SELECT user_name FROM company WHERE id = 1'))[0].user_name;

describe('per-user settings through the bridge', () => {
  let app: RunningApp;
  beforeAll(async () => {
    app = await startApp();
    return () => app.stop();
  });

  test('stores the known keys trimmed and in order, and names the person in the company', async () => {
    await expect(
      app.call('set_you_settings', { changes: { name: '  Pat  ', theme: 'dark', colour: 'red' } }),
    ).resolves.toEqual({ status: 200, body: null });
    expect(readFileSync(youFile(app), 'utf8')).toBe('{\n  "name": "Pat",\n  "theme": "dark"\n}');
    await expect(app.call('you_settings')).resolves.toEqual({ status: 200, body: { name: 'Pat', theme: 'dark' } });
    expect(await companyUserName(app)).toBe('Pat');
  });

  test('refuses changes that are not an object and writes nothing', async () => {
    const before = readFileSync(youFile(app), 'utf8');
    await expect(app.call('set_you_settings', { changes: 5 })).resolves.toEqual({
      status: 400,
      body: 'invalid args `changes` for command `set_you_settings`: invalid type: integer `5`, expected a map',
    });
    expect(readFileSync(youFile(app), 'utf8')).toBe(before);
  });

  test('four calls at once, each with its own key, leave all four', async () => {
    const answers = await Promise.all(
      [{ name: 'Sam' }, { theme: 'light' }, { ledger_view: true }, { show_account_codes: true }].map((changes) =>
        app.call('set_you_settings', { changes }),
      ),
    );
    expect(answers.every((answer) => answer.status === 200)).toBe(true);
    expect(JSON.parse(readFileSync(youFile(app), 'utf8'))).toEqual({
      name: 'Sam',
      theme: 'light',
      ledger_view: true,
      show_account_codes: true,
    });
    expect(await companyUserName(app)).toBe('Sam');
  });
});

const sidebar = (page: Page) => page.getByRole('navigation', { name: 'Main' });

// What saveSetting sends, from inside the page: one batch, then the event.
async function saveSettingInPage(page: Page, app: RunningApp, key: string, value: string | null): Promise<void> {
  const write =
    value === null
      ? { sql: 'DELETE FROM settings WHERE key = $1', params: [key] }
      : {
          sql: 'INSERT INTO settings (key, value) VALUES ($1, $2) ON CONFLICT (key) DO UPDATE SET value = excluded.value',
          params: [key, value],
        };
  const status = await page.evaluate(
    async ({ token, write }) => {
      const response = await fetch('/ipc/save_together', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
        body: JSON.stringify({ writes: [write] }),
      });
      if (response.ok) window.dispatchEvent(new Event('wendrosil:settings-changed'));
      return response.status;
    },
    { token: app.token, write },
  );
  expect(status).toBe(200);
}

describe('per-user settings in the page', () => {
  const session = browserSession();
  let app: RunningApp;
  let page: Page;
  beforeAll(() => ({ app, page } = session));

  test("the welcome dialog's name is kept in you.json and in the company after a reload", async () => {
    const welcome = page.locator('dialog.welcome-dialog');
    await welcome.getByLabel('Your name').fill('  Robin Lee ');
    await welcome.getByRole('checkbox').check();
    await welcome.getByRole('button', { name: 'Continue without an account' }).click();
    await welcome.getByRole('button', { name: 'Just look around' }).click();
    await welcome.waitFor({ state: 'hidden' });

    await page.reload();
    await page.waitForSelector('html[data-booted="1"]');
    await expect.poll(() => page.locator('.user-chip .user-name').textContent()).toBe('Robin Lee');
    expect(JSON.parse(readFileSync(youFile(app), 'utf8'))).toEqual({ name: 'Robin Lee' });
    expect(await companyUserName(app)).toBe('Robin Lee');
  });

  test('showing account codes takes the hiding class off the body', async () => {
    expect(await page.evaluate(() => document.body.classList.contains('hide-account-codes'))).toBe(true);
    await app.call('set_you_settings', { changes: { show_account_codes: true } });
    await page.reload();
    await page.waitForSelector('html[data-booted="1"]');
    await expect.poll(() => page.evaluate(() => document.body.classList.contains('hide-account-codes'))).toBe(false);
  });

  test('the inventory setting shows and hides the Inventory entry at once', async () => {
    const inventoryEntry = sidebar(page).locator('button.nav-item').filter({ hasText: /^Inventory$/ });
    await sidebar(page).getByRole('button', { name: 'Wendrosil — go to Home' }).waitFor();
    expect(await inventoryEntry.count()).toBe(0);
    await saveSettingInPage(page, app, 'inventory', '1');
    await inventoryEntry.waitFor();
    expect(await select(app, "SELECT value FROM settings WHERE key = 'inventory'")).toEqual([{ value: '1' }]);
    await saveSettingInPage(page, app, 'inventory', null);
    await inventoryEntry.waitFor({ state: 'detached' });
    expect(await select(app, "SELECT value FROM settings WHERE key = 'inventory'")).toEqual([]);
  });
});
