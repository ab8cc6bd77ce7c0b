// The back end's file panels in browser mode: a command asks the page to show
// its path dialog, the user answers there, and the chosen file is written.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { beforeAll, describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { browserSession, type RunningApp } from './harness';

describe('file panels shown by the page', () => {
  const session = browserSession();
  let app: RunningApp;
  let page: Page;
  beforeAll(() => ({ app, page } = session));

  test('a save panel answered in the page, over an open modal dialog, then the export is written', async () => {
    // The first start's welcome is a modal dialog: the panel must still be usable above it.
    await page.locator('dialog.welcome-dialog').waitFor();
    const picked = app.call('pick_save_path', {
      fileName: 'Sales by month.csv',
      filterName: 'CSV spreadsheet',
      extensions: ['csv'],
    });

    const panel = page.getByRole('dialog', { name: 'Save' });
    await panel.waitFor();
    await expect(panel.getByText('CSV spreadsheet (.csv)').isVisible()).resolves.toBe(true);
    const path = panel.getByLabel('Path');
    // The whole path, in the documents folder (this home has none: home itself).
    expect(await path.inputValue()).toBe(join(app.home, 'Sales by month.csv'));
    const target = join(app.home, 'Sales by month'); // the extension is added for the user
    await path.fill(target);
    await panel.getByRole('button', { name: 'OK' }).click();

    const answer = await picked;
    expect(answer).toEqual({ status: 200, body: `${target}.csv` });
    const contents = 'Month,Sales\r\n2024-01,"1,250.00"\r\n';
    expect(await app.call('write_csv_file', { path: `${target}.csv`, contents })).toEqual({ status: 200, body: null });
    expect(readFileSync(`${target}.csv`, 'utf8')).toBe(contents);
  });

  test('a cancelled open panel answers an empty list and registers nothing', async () => {
    const picked = app.call('pick_open_paths', { multiple: false, filterName: null, extensions: ['csv'] });
    const panel = page.getByRole('dialog', { name: 'Open' });
    await panel.waitFor();
    await expect(panel.getByText('Files (.csv)').isVisible()).resolves.toBe(true);
    await panel.getByRole('button', { name: 'Cancel' }).click();
    expect(await picked).toEqual({ status: 200, body: [] });
  });
});
