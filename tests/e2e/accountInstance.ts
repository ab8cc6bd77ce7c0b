// One computer of a person with a Wendrosil account: the application in
// browser mode with its own home, its own session bus with an unlocked system
// keyring (where the sign-in token is kept), pointed at an account server,
// with one Chromium tab on it.
import type { Browser, Page } from 'playwright-core';
import { bridgeCalls, freshHome, launchBrowser, openPage, startApp, type RunningApp } from './harness';
import { onBus, startKeyringBus, type KeyringBus } from './keyringBus';

export interface AccountInstance {
  app: RunningApp;
  browser: Browser;
  page: Page;
  ok: <T = unknown>(name: string, args?: unknown) => Promise<T>;
  refused: <T = string>(name: string, args?: unknown) => Promise<T>;
  stop: () => Promise<void>;
}

export async function startAccountInstance(serverArgs: string[]): Promise<AccountInstance> {
  const home = freshHome();
  const bus: KeyringBus = startKeyringBus(home);
  const app = await onBus(bus.address, () => startApp(serverArgs, home));
  const browser = await launchBrowser(home);
  const page = await openPage(browser, app, { termsAsked: true });
  await page.waitForSelector('html[data-booted="1"]');
  const { ok, refused } = bridgeCalls(() => app);
  const stop = async () => {
    await browser.close().catch(() => undefined);
    await app.stop();
    bus.stop();
  };
  return { app, browser, page, ok, refused, stop };
}
