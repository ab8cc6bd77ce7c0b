// A browser session on the ledger screens: the application with one booted
// Chromium tab past the first-start welcome, and the bridge calls the tests
// use to set up books the way a user's would look.
import type { Page } from 'playwright-core';
import { bridgeCalls, browserSession, type BrowserSession } from './harness';

export interface LedgerSession extends BrowserSession {
  ok: (name: string, args?: unknown) => Promise<unknown>;
  select: (query: string, values?: unknown[]) => Promise<Record<string, unknown>[]>;
  write: (...writes: { sql: string; params?: unknown[] }[]) => Promise<void>;
  save: (txn: Record<string, unknown>) => Promise<number>;
  go: (label: string, section?: string) => Promise<void>;
}

// Starter chart accounts of a new company.
export const STARTER = { receivable: 3, payable: 5, sales: 11, officeSupplies: 17 } as const;

// Pages whose welcome was already answered (or waited for) in this run.
const pastWelcome = new WeakSet<Page>();

// A fresh home always starts with the welcome, but it opens only after the
// page has read the user's settings, which a busy machine can take a while
// to do: the first call for a page waits for it; later calls only look.
export async function dismissWelcome(page: Page): Promise<void> {
  const welcome = page.locator('dialog.welcome-dialog[open]');
  if (!pastWelcome.has(page)) {
    pastWelcome.add(page);
    await welcome.waitFor({ timeout: 30_000 }).catch(() => undefined);
  }
  if ((await welcome.count()) === 0) return;
  await page.getByLabel('I agree to the Terms of Service and Privacy Policy').check();
  await page.getByRole('button', { name: 'Continue without an account' }).click();
  await page.getByRole('button', { name: 'Just look around' }).click();
  await welcome.waitFor({ state: 'detached' }).catch(() => undefined);
}

export function ledgerSession(appArgs?: () => string[]): LedgerSession {
  const session = browserSession(appArgs) as LedgerSession;
  let db = '';
  const { ok } = bridgeCalls(() => session.app);
  session.ok = ok;
  session.select = async (query, values = []) => {
    if (!db) db = ((await ok('current_company')) as { url: string }).url;
    return (await ok('plugin:sql|select', { db, query, values })) as Record<string, unknown>[];
  };
  session.write = async (...writes) => {
    await ok('save_together', { writes: writes.map((w) => ({ sql: w.sql, params: w.params ?? [] })) });
  };
  session.save = async (txn) => (await ok('save_transaction', { id: null, txn })) as number;
  // Through the sidebar, as a user would get there.
  session.go = async (label, section) => {
    // A test that failed part-way can leave a dialog open over the frame,
    // and every later test of the file would then time out behind it.
    const leftOpen = session.page.locator('dialog[open]');
    for (let tries = 0; tries < 3 && (await leftOpen.count()) > 0; tries++) await session.page.keyboard.press('Escape');
    const nav = session.page.locator('nav[aria-label="Main"]');
    if (section) {
      const toggle = nav.locator('button.nav-section-toggle', { hasText: section });
      if ((await toggle.getAttribute('aria-expanded')) !== 'true') await toggle.click();
    }
    await nav.locator('button.nav-item', { hasText: new RegExp(`^${label}$`) }).first().click();
  };
  return session;
}
