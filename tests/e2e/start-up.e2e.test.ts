// Starting again: what the page keeps on this computer outlives a restart of
// browser mode (which listens on a new port, so its page has a new origin
// and, in the browser, storage of its own), and the questions the
// application asks by itself at start open one at a time.
import { existsSync, readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import type { BrowserContext, Page } from 'playwright-core';
import { afterEach, describe, expect, test } from 'vitest';
import {
  freshHome,
  keepOnThisComputer,
  launchBrowser,
  launchKeptProfile,
  offerProtectionAsMade,
  openPage,
  saveScreenshot,
  startApp,
  withBusyMachineLimits,
  type RunningApp,
} from './harness';

const GATE_TEXT = 'Sign in to open your books, or create an account.';

// A port nothing listens on now, other than `not`.
async function freePortOtherThan(not: number): Promise<number> {
  for (;;) {
    const port = await new Promise<number>((done, failed) => {
      const probe = createServer();
      probe.once('error', failed);
      probe.listen(0, '127.0.0.1', () => {
        const { port: taken } = probe.address() as { port: number };
        probe.close(() => done(taken));
      });
    });
    if (port !== not) return port;
  }
}

const openDialogs = (page: Page) => page.locator('dialog[open]');

async function frameDrawn(page: Page): Promise<void> {
  await page.waitForSelector('html[data-booted="1"]');
  await page.getByRole('heading', { name: 'Home', level: 1 }).waitFor();
}

describe('starting browser mode again', () => {
  const running: RunningApp[] = [];
  const browsers: { close: () => Promise<void> }[] = [];
  afterEach(async () => {
    for (const browser of browsers.splice(0)) await browser.close().catch(() => undefined);
    for (const app of running.splice(0)) await app.stop();
  });

  test('shows the frame directly, as it was left, on a new port and in a new browser profile', async () => {
    const home = freshHome();
    const first = await startApp([], home);
    running.push(first);
    const profile: BrowserContext = await launchKeptProfile(home, join(home, 'browser-profile'));
    browsers.push(profile);
    // The company is offered protection once per tab session; that offer is
    // the other test's business.
    await offerProtectionAsMade(profile);

    // The first start, as a user makes it: the welcome, the terms, no
    // account, then the sidebar folded.
    const page = withBusyMachineLimits(await profile.newPage());
    await page.goto(first.url);
    const welcome = page.locator('dialog.welcome-dialog[open]');
    await welcome.getByLabel('Your name').fill('Pat Smith');
    await welcome.getByLabel('I agree to the Terms of Service and Privacy Policy').check();
    await welcome.getByRole('button', { name: 'Continue without an account' }).click();
    await welcome.getByRole('button', { name: 'Just look around' }).click();
    await welcome.waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Collapse the sidebar' }).click();
    await page.waitForSelector('nav.sidebar.collapsed');
    await page.close();
    // Every value reached the program before it stopped.
    const kept = join(home, '.local/share/app.wendrosil.desktop/page-storage.json');
    await expect.poll(() => existsSync(kept) && JSON.parse(readFileSync(kept, 'utf8'))).toMatchObject({
      'wendrosil.withoutAccount': '1',
      'wendrosil.sidebarCollapsed': '1',
      'wendrosil.termsAccepted': expect.stringContaining('"version":"2026-12-08"'),
    });
    await first.stop({ keepHome: true });
    running.length = 0;

    const second = await startApp(['--port', String(await freePortOtherThan(first.port))], home);
    running.push(second);
    expect(second.origin).not.toBe(first.origin);

    const expectLeftAsItWas = async (again: Page) => {
      await frameDrawn(again);
      await expect(again.getByText(GATE_TEXT).count()).resolves.toBe(0);
      expect(await again.locator('nav.sidebar').getAttribute('class')).toContain('collapsed');
      // No question at all: the terms were agreed to on this computer.
      await again.getByText("This company file isn't encrypted.").waitFor();
      await expect(openDialogs(again).count()).resolves.toBe(0);
    };

    // The same browser profile, on the program's new origin.
    const again = withBusyMachineLimits(await profile.newPage());
    await again.goto(second.url);
    await expectLeftAsItWas(again);
    await saveScreenshot(again, 'start-up-again');

    // Another browser profile on the same computer.
    const otherBrowser = await launchBrowser(home);
    browsers.push(otherBrowser);
    const other = withBusyMachineLimits(await otherBrowser.newPage({ viewport: { width: 1400, height: 900 } }));
    await offerProtectionAsMade(other);
    await other.goto(second.url);
    await expectLeftAsItWas(other);
  });

  test('opens the questions of the start one after the other, the terms first', async () => {
    // Past the first start, working without an account, the current terms
    // not agreed to yet, and the company file not protected.
    const app = await startApp();
    running.push(app);
    expect((await app.call('finish_welcome')).status).toBe(200);
    await keepOnThisComputer(app, { 'wendrosil.withoutAccount': '1' });
    const browser = await launchBrowser(app.home);
    browsers.push(browser);
    const page = await openPage(browser, app, { protectOffer: true, termsAsked: true });

    const terms = page.locator('dialog.terms-dialog[open]');
    await terms.getByRole('heading', { name: 'Our terms have changed' }).waitFor();
    // The protection banner shows once the offer has made up its mind.
    await page.getByText("This company file isn't encrypted.").waitFor();
    await expect(openDialogs(page).count()).resolves.toBe(1);
    await saveScreenshot(page, 'start-up-terms-first');

    await terms.getByRole('button', { name: 'Not now' }).click();
    const protect = page.locator('dialog[open]', { has: page.getByRole('heading', { name: 'Protect this company file' }) });
    await protect.waitFor();
    await expect(openDialogs(page).count()).resolves.toBe(1);
    await saveScreenshot(page, 'start-up-protect-after');

    await protect.getByRole('button', { name: 'Cancel' }).click();
    await protect.waitFor({ state: 'detached' });
    await expect(openDialogs(page).count()).resolves.toBe(0);
  });
});
