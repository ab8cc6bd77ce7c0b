// Starts the real application in browser mode for a test, with HOME and the XDG
// folders in a fresh temporary folder, and drives Debian's Chromium against it.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createInterface } from 'node:readline';
import { chromium, type Browser, type BrowserContext, type Locator, type Page } from 'playwright-core';
import { afterAll, beforeAll, expect } from 'vitest';

export const repoRoot = resolve(fileURLToPath(new URL('../..', import.meta.url)));
export const executable = join(repoRoot, process.env.WENDROSIL_BUILD ?? 'build', 'wendrosil');
export const artifactsDir = join(repoRoot, 'test-results');

export interface RunningApp {
  url: string;
  origin: string;
  port: number;
  token: string;
  home: string;
  pid: number;
  stderr: () => string;
  call: (name: string, args?: unknown, init?: { headers?: Record<string, string>; body?: BodyInit }) => Promise<{ status: number; body: unknown }>;
  // Ends the program and removes its home, unless the home is kept for a
  // next start.
  stop: (options?: { keepHome?: boolean }) => Promise<void>;
}

export function freshHome(): string {
  const home = mkdtempSync(join(tmpdir(), 'wendrosil-e2e-'));
  for (const sub of ['.config', '.local/share', '.cache']) mkdirSync(join(home, sub), { recursive: true });
  return home;
}

export function homeEnv(home: string): NodeJS.ProcessEnv {
  return {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_DATA_HOME: join(home, '.local/share'),
    XDG_CACHE_HOME: join(home, '.cache'),
  };
}

// `cwd` is the folder the program is started from (the test's own when absent).
export async function startApp(extraArgs: string[] = [], home = freshHome(), cwd?: string): Promise<RunningApp> {
  const child: ChildProcess = spawn(executable, ['--serve', ...extraArgs], {
    env: homeEnv(home),
    cwd,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderrText = '';
  child.stderr?.on('data', (chunk) => (stderrText += chunk));
  const firstLine = await new Promise<string>((done, failed) => {
    const lines = createInterface({ input: child.stdout! });
    lines.once('line', (line) => done(line));
    child.once('exit', (code) => failed(new Error(`wendrosil exited with ${code}: ${stderrText}`)));
  });
  const match = /^http:\/\/127\.0\.0\.1:(\d+)\/#token=([0-9a-f]+)$/.exec(firstLine);
  if (!match) throw new Error(`unexpected first line: ${firstLine}`);
  const port = Number(match[1]);
  const token = match[2];
  const origin = `http://127.0.0.1:${port}`;

  // Each call on a connection of its own, closed after the answer: the
  // program closes a connection idle for five seconds, and one kept open for
  // the next call may be closed while this worker is busy elsewhere; a call
  // sent on it is lost ("other side closed").
  const call: RunningApp['call'] = async (name, args = {}, init = {}) => {
    const response = await fetch(`${origin}/ipc/${encodeURIComponent(name)}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}`, Connection: 'close', ...init.headers },
      body: init.body ?? JSON.stringify(args),
    });
    const text = await response.text();
    let body: unknown = text;
    try {
      body = JSON.parse(text);
    } catch {
      // not JSON: keep the text
    }
    return { status: response.status, body };
  };

  const stop = async ({ keepHome = false } = {}) => {
    if (child.exitCode === null) {
      const exited = new Promise((done) => child.once('exit', done));
      child.kill('SIGTERM');
      await exited;
    }
    if (!keepHome) rmSync(home, { recursive: true, force: true });
  };

  return { url: firstLine, origin, port, token, home, pid: child.pid!, stderr: () => stderrText, call, stop };
}

// Debian's headless build of Chromium: the same engine without the desktop
// browser around it, so the tests' pages cost less processor time (about an
// eighth less over the whole suite). CHROMIUM names another browser.
const HEADLESS_CHROMIUM = '/usr/bin/chromium-headless-shell';
const browserPath = () => process.env.CHROMIUM ?? (existsSync(HEADLESS_CHROMIUM) ? HEADLESS_CHROMIUM : '/usr/bin/chromium');

const BROWSER_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export async function launchBrowser(home: string): Promise<Browser> {
  return chromium.launch({ executablePath: browserPath(), env: homeEnv(home), args: BROWSER_ARGS });
}

// A browser whose profile is kept in `profile`, as a user's own browser: its
// storage outlives the browser, and each origin (each port browser mode
// listens on) has storage of its own.
export async function launchKeptProfile(home: string, profile: string): Promise<BrowserContext> {
  return chromium.launchPersistentContext(profile, {
    executablePath: browserPath(),
    env: homeEnv(home),
    args: BROWSER_ARGS,
    viewport: { width: 1400, height: 900 },
  });
}

// A machine busy with other suites can take far longer than at rest; these
// are limits for a stuck page, not goals for a quick one.
export function withBusyMachineLimits(page: Page): Page {
  page.setDefaultTimeout(45_000);
  page.setDefaultNavigationTimeout(45_000);
  return page;
}

// A company file that isn't protected offers protection by itself, in a
// dialog over the page, once per file and tab session. Tests of other
// screens start their pages as if that offer had been made already (its
// session keys read as set); the banner that invites protection stays.
export async function offerProtectionAsMade(target: Page | BrowserContext): Promise<void> {
  await target.addInitScript(() => {
    const read = Storage.prototype.getItem;
    Storage.prototype.getItem = function getItem(this: Storage, key: string) {
      return key.startsWith('protect-asked:') ? '1' : read.call(this, key);
    };
  });
}

// Values the page keeps on this computer, written where the program keeps
// them, as the page itself does (null forgets one). The page's own storage is
// only a copy that each start makes equal to these.
export async function keepOnThisComputer(app: RunningApp, changes: Record<string, string | null>): Promise<void> {
  const answer = await app.call('set_page_storage', { changes });
  if (answer.status !== 200) throw new Error(`set_page_storage: ${JSON.stringify(answer.body)}`);
}

// A home whose user has not agreed to the current terms on this computer
// would be asked for them over the page. Tests of other screens start as if
// the user had agreed (the welcome dialog records the same).
export async function termsAgreedHere(app: RunningApp): Promise<void> {
  await keepOnThisComputer(app, { 'wendrosil.termsAccepted': JSON.stringify({ version: '2026-12-08', at: new Date().toISOString() }) });
}

// `protectOffer` leaves the protection offer to open by itself, for the tests
// of protection; `termsAsked` leaves the terms unagreed in this browser, for
// the tests of the account screens.
export async function openPage(browser: Browser, app: RunningApp, { protectOffer = false, termsAsked = false } = {}): Promise<Page> {
  const page = withBusyMachineLimits(await browser.newPage({ viewport: { width: 1400, height: 900 } }));
  if (!protectOffer) await offerProtectionAsMade(page);
  if (!termsAsked) await termsAgreedHere(app);
  await page.goto(app.url);
  return page;
}

export async function saveScreenshot(page: Page, name: string): Promise<void> {
  mkdirSync(artifactsDir, { recursive: true });
  await page.screenshot({ path: join(artifactsDir, `${name}.png`) });
}

export interface BrowserSession {
  app: RunningApp;
  browser: Browser;
  page: Page;
}

// The application in browser mode with one booted Chromium tab on it, for the
// tests of the calling describe block; both are stopped after its last test.
// The options are read when the application starts.
export function browserSession(appArgs: () => string[] = () => []): BrowserSession {
  const session = {} as BrowserSession;
  beforeAll(async () => {
    session.app = await startApp(appArgs());
    session.browser = await launchBrowser(session.app.home);
    session.page = await openPage(session.browser, session.app);
    await session.page.waitForSelector('html[data-booted="1"]');
  }, 60_000);
  afterAll(async () => {
    await session.browser?.close();
    await session.app?.stop();
  });
  return session;
}

// Bridge calls of a running application that must succeed (answering the
// body) or must be refused (answering the refusal's text).
export function bridgeCalls(app: () => RunningApp) {
  const ok = async <T = unknown>(name: string, args: unknown = {}): Promise<T> => {
    const answer = await app().call(name, args);
    expect(answer.status, `${name}: ${JSON.stringify(answer.body)}`).toBe(200);
    return answer.body as T;
  };
  const refused = async <T = string>(name: string, args: unknown = {}): Promise<T> => {
    const answer = await app().call(name, args);
    expect(answer.status, `${name}: ${JSON.stringify(answer.body)}`).toBe(400);
    return answer.body as T;
  };
  return { ok, refused };
}

// The texts on the page holding a pictograph that only a colour emoji font
// draws (many systems have none, and show an empty box): icons must be drawn
// instead.
export async function pictographTexts(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const found: string[] = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode())
      if (/[\u{1F000}-\u{1FAFF}]/u.test(node.textContent ?? '')) found.push((node.textContent ?? '').trim());
    return found;
  });
}

// A new user's first steps in the welcome dialog: agrees to the terms, goes on
// without an account, names the company (its file left unencrypted) and asks
// for the save panel, which it answers.
export async function openNewCompanySavePanel(page: Page, name: string): Promise<Locator> {
  await page.getByLabel('I agree to the Terms of Service and Privacy Policy').check();
  await page.getByRole('button', { name: 'Continue without an account' }).click();
  await page.getByRole('heading', { name: 'Start your company' }).waitFor();
  await page.getByLabel('Company name').fill(name);
  const encrypt = page.getByRole('checkbox', { name: /Encrypt this company file/ });
  if (await encrypt.isVisible()) await encrypt.uncheck();
  await page.getByRole('button', { name: 'Save file…' }).click();
  return page.getByRole('dialog', { name: 'Choose where to put the new company. Wendrosil makes a folder for it there.' });
}
