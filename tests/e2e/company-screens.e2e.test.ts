import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { freshHome, launchBrowser, openNewCompanySavePanel, openPage, saveScreenshot, startApp, type RunningApp } from './harness';

// The company file screens in Chromium against the real back end: creating
// and switching companies, backups, the backup view and the audit log.
describe('company file screens', () => {
  let app: RunningApp;
  let browser: Browser;
  let page: Page;

  const booted = () => page.waitForSelector('html[data-booted="1"]');

  async function chooseInSwitcher(item: string | RegExp) {
    await page.locator('button[title="Switch company or open settings"]').click();
    await page.getByRole('menuitem', { name: item }).click();
  }

  async function answerPathDialog(path: string) {
    const input = page.locator('.shell-path-input');
    await input.waitFor();
    await input.fill(path);
    await page.locator('.shell-path-ok').click();
  }

  async function openCompanyFilePage() {
    await chooseInSwitcher('Backups and company file…');
    await page.getByRole('heading', { name: 'Company file & backups' }).waitFor();
  }

  async function companyNameShown(name: string) {
    await booted();
    await page.locator('button[title="Switch company or open settings"]', { hasText: name }).waitFor();
  }

  beforeAll(async () => {
    app = await startApp();
    browser = await launchBrowser(app.home);
    page = await openPage(browser, app);
    await booted();
    // A first start greets the user; the company step offers to look around.
    await page.getByLabel('I agree to the Terms of Service and Privacy Policy').check();
    await page.getByRole('button', { name: 'Continue without an account' }).click();
    await page.getByRole('heading', { name: 'Start your company' }).waitFor();
    await page.getByRole('button', { name: 'Just look around' }).click();
    await page.locator('dialog.welcome-dialog[open]').waitFor({ state: 'detached' }).catch(() => undefined);
  }, 60_000);
  afterAll(async () => {
    await browser?.close();
    await app?.stop();
  });

  test('the page shows the open file and its backups', async () => {
    await companyNameShown('My Company');
    await openCompanyFilePage();
    await expect.poll(() => page.getByRole('heading', { name: 'My Company' }).count()).toBe(1);
    await expect(page.locator('.file-path').textContent()).resolves.toContain('wendrosil.db');
    // The launch made the day's backup (the list loads after the page shows).
    await expect.poll(() => page.locator('.backups-table tbody tr').count()).toBe(1);
    await expect(page.locator('.backups-table tbody tr').first().textContent()).resolves.toContain('Daily');
    await saveScreenshot(page, 'company-file-page');
  });

  test('a company is created through the dialog, and the switcher goes back', async () => {
    await page.getByRole('button', { name: 'More for company files' }).click();
    await page.getByRole('menuitem', { name: 'New company…' }).click();
    await page.getByLabel('Company name').fill('Harbor Books');
    await page.getByRole('button', { name: 'Save file…' }).click();
    await answerPathDialog(join(app.home, 'Harbor Books.wendrosil'));
    await companyNameShown('Harbor Books');
    await expect(app.call('current_company')).resolves.toMatchObject({
      body: { path: join(app.home, 'Harbor Books', 'Harbor Books.wendrosil'), read_only: false },
    });

    await chooseInSwitcher(/^My Company$/);
    await companyNameShown('My Company');
    await expect(app.call('current_company')).resolves.toMatchObject({ body: { path: expect.stringMatching(/wendrosil\.db$/) } });
  });

  test('a backup made now is listed, opened read-only and closed again', async () => {
    await openCompanyFilePage();
    const rows = page.locator('.backups-table tbody tr');
    // The list loads after the heading shows; count it once it's there (the
    // launch's daily backup is always in it).
    await rows.first().waitFor();
    const before = await rows.count();
    await page.getByRole('button', { name: 'Back up now' }).click();
    await page.getByText('Backed up.').waitFor();
    await expect.poll(() => rows.count()).toBe(before + 1);
    await expect(rows.first().textContent()).resolves.toContain('Manual');

    await rows.first().getByRole('button', { name: 'Restore…' }).click();
    const dialog = page.locator('dialog.backup-dialog');
    await dialog.getByText(/^Nothing has changed in My Company since this backup/).waitFor();
    await expect(dialog.getByRole('button', { name: 'Restore', exact: true }).count()).resolves.toBe(0);
    await saveScreenshot(page, 'backup-dialog');

    await dialog.getByRole('button', { name: 'Open read-only' }).click();
    await booted();
    const banner = page.locator('.banner', { hasText: 'Viewing a backup' });
    await banner.waitFor();
    await expect(app.call('current_company')).resolves.toMatchObject({ body: { read_only: true } });
    await banner.getByRole('button', { name: 'Close backup' }).click();
    // The page reloads; the banner goes with the old page and doesn't come back.
    await banner.waitFor({ state: 'detached' });
    await companyNameShown('My Company');
    await expect(page.locator('.banner', { hasText: 'Viewing a backup' }).count()).resolves.toBe(0);
    await expect(app.call('current_company')).resolves.toMatchObject({ body: { read_only: false, backup_path: null } });
  });

  test('an audited change shows in the audit log, its text as text', async () => {
    const { body } = await app.call('current_company');
    const url = (body as { url: string }).url;
    const name = 'Audit <b>Person</b>';
    await expect(app.call('plugin:sql|execute', { db: url, query: 'INSERT INTO payees (name) VALUES ($1)', values: [name] })).resolves.toMatchObject({ status: 200 });

    const search = page.locator('.top-bar input[aria-label="Search"]');
    await search.click();
    await search.fill('audit log');
    await page.keyboard.press('Enter');
    await page.getByRole('heading', { name: 'Audit log' }).waitFor();
    const set = page.locator('.change-set', { hasText: 'Payee “Audit <b>Person</b>”' });
    await set.waitFor();
    await expect(set.locator('.change-badge').textContent()).resolves.toBe('Created');
    await expect(set.locator('b').count()).resolves.toBe(0);
    await saveScreenshot(page, 'audit-log');
  });

  test('the audit log exports as CSV through the save panel', async () => {
    await page.getByRole('button', { name: 'More report actions' }).click();
    await page.getByRole('menuitem', { name: 'Export CSV' }).click();
    const panel = page.getByRole('dialog', { name: 'Save' });
    // The whole path, in the documents folder (this home has none: home itself).
    const suggested = await panel.getByLabel('Path').inputValue();
    expect(dirname(suggested)).toBe(app.home);
    const name = basename(suggested);
    expect(name).toMatch(/^My Company - Audit log - .+\.csv$/);
    await panel.getByRole('button', { name: 'OK' }).click();

    await page.getByText(`Saved ${name}`).waitFor();
    const lines = readFileSync(suggested, 'utf8').split('\r\n');
    expect(lines.slice(0, 5)).toEqual(['My Company', 'Audit log', lines[2], '', 'When,User,Action,Item,Details']);
    expect(lines.some((line) => line.includes('Audit <b>Person</b>'))).toBe(true);
  });
});

// A user who starts the program from some other folder (a terminal open on a
// project, a launcher): the new company goes into the documents folder by its
// full path, every screen names it, and it is the company the next start opens.
describe('a new company made by a program started from another folder', () => {
  const home = freshHome();
  const documents = join(home, 'Documents');
  const made = join(documents, 'Walk Test Co', 'Walk Test Co.wendrosil');
  const startedIn = mkdtempSync(join(tmpdir(), 'wendrosil-started-in-'));
  let app: RunningApp;
  let browser: Browser;
  let page: Page;

  const booted = () => page.waitForSelector('html[data-booted="1"]');
  const switcher = () => page.locator('button[title="Switch company or open settings"]');

  beforeAll(async () => {
    mkdirSync(documents);
    app = await startApp([], home, startedIn);
    browser = await launchBrowser(home);
    page = await openPage(browser, app);
    await booted();
  }, 60_000);
  afterAll(async () => {
    await browser?.close();
    await app?.stop();
    rmSync(startedIn, { recursive: true, force: true });
  });

  test("the welcome's save panel starts in the documents folder, and the file goes there", async () => {
    const panel = await openNewCompanySavePanel(page, 'Walk Test Co');
    await expect.poll(() => panel.getByLabel('Path').inputValue()).toBe(join(documents, 'Walk Test Co.wendrosil'));
    await saveScreenshot(page, 'new-company-save-panel');
    await panel.getByRole('button', { name: 'OK' }).click();

    await booted();
    await switcher().filter({ hasText: 'Walk Test Co' }).waitFor();
    await expect(app.call('current_company')).resolves.toMatchObject({ body: { path: made, name: 'Walk Test Co' } });
    expect(readdirSync(startedIn)).toEqual([]);
  });

  test('the company file page, its sharing offer and the recent list name the company and its folder', async () => {
    await switcher().click();
    await page.getByRole('menuitem', { name: 'Backups and company file…' }).click();
    await page.getByRole('heading', { name: 'Company file & backups' }).waitFor();
    const filePanel = page.locator('.company-file-panel');
    await expect(filePanel.locator('.panel-title').textContent()).resolves.toBe('Walk Test Co');
    await expect(filePanel.locator('.file-path').textContent()).resolves.toBe(made);
    await expect(page.getByText('My Company').count()).resolves.toBe(0);
    await expect(page.getByText(/Keep Walk Test Co on more than one/).count()).resolves.toBe(1);
    await saveScreenshot(page, 'new-company-file-page');
    await expect(app.call('recent_companies')).resolves.toMatchObject({
      body: [{ exists: true, name: 'Walk Test Co', path: made }, { name: 'My Company' }],
    });
  });

  test('a bare name typed into the save panel is refused, and nothing is made', async () => {
    await switcher().click();
    await page.getByRole('menuitem', { name: 'New company…' }).click();
    await page.getByLabel('Company name').fill('Stray');
    await page.getByRole('button', { name: 'Save file…' }).click();
    const path = page.locator('.shell-path-input');
    await expect.poll(() => path.inputValue()).toBe(join(documents, 'Stray.wendrosil'));
    await path.fill('Stray.wendrosil');
    await page.locator('.shell-path-ok').click();
    await page.getByText('Choose the place again with its full path (one that starts with "/"), not "Stray.wendrosil".').waitFor();
    expect(readdirSync(startedIn)).toEqual([]);
    await expect(app.call('current_company')).resolves.toMatchObject({ body: { path: made } });
  });

  test('the next start, from yet another folder, opens the company', async () => {
    await app.stop({ keepHome: true });
    const elsewhere = mkdtempSync(join(tmpdir(), 'wendrosil-started-in-'));
    try {
      app = await startApp([], home, elsewhere);
      await expect(app.call('current_company')).resolves.toMatchObject({ body: { path: made, name: 'Walk Test Co' } });
      await expect(app.call('recent_companies')).resolves.toMatchObject({
        body: [{ exists: true, name: 'Walk Test Co', path: made }, { name: 'My Company' }],
      });
      expect(readdirSync(elsewhere)).toEqual([]);
    } finally {
      rmSync(elsewhere, { recursive: true, force: true });
    }
  });
});

// The launch's daily backup runs after the company has opened: the page says
// so while it runs and lists the backup once it is made.
describe('the daily backup made after the launch', () => {
  let app: RunningApp;
  let browser: Browser;
  let page: Page;
  const hold = join(mkdtempSync(join(tmpdir(), 'wendrosil-hold-')), 'hold');

  beforeAll(async () => {
    writeFileSync(hold, 'held');
    process.env.WENDROSIL_TEST_HOLD_DAILY_BACKUP = hold;
    try {
      app = await startApp();
    } finally {
      delete process.env.WENDROSIL_TEST_HOLD_DAILY_BACKUP;
    }
    browser = await launchBrowser(app.home);
    page = await openPage(browser, app);
    await page.waitForSelector('html[data-booted="1"]');
    await page.getByLabel('I agree to the Terms of Service and Privacy Policy').check();
    await page.getByRole('button', { name: 'Continue without an account' }).click();
    await page.getByRole('button', { name: 'Just look around' }).click();
    await page.locator('dialog.welcome-dialog[open]').waitFor({ state: 'detached' }).catch(() => undefined);
  }, 60_000);
  afterAll(async () => {
    rmSync(dirname(hold), { recursive: true, force: true });
    await browser?.close();
    await app?.stop();
  });

  test('shows the backup in progress while saves go on, then lists it', async () => {
    await page.locator('button[title="Switch company or open settings"]').click();
    await page.getByRole('menuitem', { name: 'Backups and company file…' }).click();
    await page.getByRole('heading', { name: 'Company file & backups' }).waitFor();
    const line = page.getByRole('status').filter({ hasText: "Making today's backup" });
    await line.waitFor();
    await expect(page.locator('.backups-table tbody tr').count()).resolves.toBe(0);
    // A change goes through while the backup is still being made.
    const { body: company } = await app.call('current_company');
    const saved = await app.call('plugin:sql|execute', {
      db: (company as { url: string }).url,
      query: "INSERT INTO payees (name) VALUES ('During the backup')",
      values: [],
    });
    expect(saved.status).toBe(200);
    await saveScreenshot(page, 'company-file-page-daily-backup-running');

    rmSync(hold);
    await line.waitFor({ state: 'detached' });
    await expect.poll(() => page.locator('.backups-table tbody tr').count()).toBe(1);
    await expect(page.locator('.backups-table tbody tr').first().textContent()).resolves.toContain('Daily');
    await saveScreenshot(page, 'company-file-page-daily-backup-made');
  });
});
