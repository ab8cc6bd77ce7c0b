import { mkdirSync, symlinkSync, writeFileSync } from 'node:fs';
import { createServer, request } from 'node:http';
import type { AddressInfo } from 'node:net';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { launchBrowser, startApp, type RunningApp } from './harness';

// fetch won't send a Host of our choosing; a plain request will.
function statusWithHost(port: number, host: string): Promise<number> {
  return new Promise((done, failed) => {
    const sent = request({ host: '127.0.0.1', port, path: '/', headers: { Host: host } }, (response) => {
      response.resume();
      done(response.statusCode ?? 0);
    });
    sent.on('error', failed);
    sent.end();
  });
}

// The bridge over real HTTP on loopback, as the page reaches it in browser mode.
describe('the bridge', () => {
  let app: RunningApp;
  const opened = '/tmp/some folder/Books 2026.wendrosil';

  beforeAll(async () => {
    app = await startApp(['--', opened]);
  });
  afterAll(async () => {
    await app?.stop();
  });

  test.each([
    ['an unknown name', 'no_such_command', {}, 'Command no_such_command not found'],
    ['a name differing only by case', 'Current_company', {}, 'Command Current_company not found'],
    ['a name with a trailing blank', 'current_company ', {}, 'Command current_company  not found'],
    ['a missing required key', 'open_company_file', {}, 'command open_company_file missing required key path'],
    [
      'a value of the wrong type',
      'new_row_id',
      { table: 5 },
      'invalid args `table` for command `new_row_id`: invalid type: integer `5`, expected a string',
    ],
    ['a plugin command outside the permission list', 'plugin:window|set_size', {}, 'Command plugin:window|set_size not allowed by ACL'],
    ['the account server from the page', 'account_set_server', { url: 'https://example.invalid' }, 'Command account_set_server not allowed by ACL'],
    ['an update check in a development build', 'check_for_update', {}, "This copy of Wendrosil doesn't update itself."],
    ['loading a database from the page', 'plugin:sql|load', { db: 'sqlite:/etc/passwd' }, 'The application opens and closes the company file, not the page.'],
    ['a query on another database than the open company', 'plugin:sql|select', { db: 'sqlite:x', query: 'SELECT 1', values: [] }, "That database isn't the open company file."],
  ])('refuses %s with one plain text', async (_case, name, args, text) => {
    await expect(app.call(name, args)).resolves.toEqual({ status: 400, body: text });
  });

  test("a file's bytes as the body go to the command's bytes argument; a command with none refuses them", async () => {
    const file = await app.call('spreadsheet_to_csv', undefined, {
      headers: { 'Content-Type': 'application/octet-stream' },
      body: new Uint8Array([1, 2, 3]),
    });
    expect(file).toEqual({ status: 400, body: "Couldn't read that spreadsheet: Cannot detect file format" });
    const keyed = await app.call('file_size', undefined, {
      headers: { 'Content-Type': 'application/octet-stream' },
      body: new Uint8Array([1, 2, 3]),
    });
    expect(keyed).toEqual({
      status: 400,
      body: 'command file_size expected a value for key path but the IPC call used a bytes payload',
    });
  });

  test('answers the direct commands that need no company', async () => {
    await expect(app.call('plugin:app|version')).resolves.toEqual({ status: 200, body: '0.1.45' });
    await expect(app.call('is_first_launch', { extra: 'ignored' })).resolves.toEqual({ status: 200, body: true });
    await expect(app.call('you_settings')).resolves.toEqual({ status: 200, body: {} });
    await expect(app.call('locked_company')).resolves.toEqual({ status: 200, body: null });
    await expect(app.call('installed_update')).resolves.toEqual({ status: 200, body: null });
    await expect(app.call('account_key_fingerprint')).resolves.toEqual({ status: 200, body: null });
    await expect(app.call('account_key_post_quantum')).resolves.toEqual({ status: 200, body: false });
    await expect(app.call('sync_soon')).resolves.toEqual({ status: 200, body: null });
    await expect(app.call('open_company_file', { path: '/x', force: null })).resolves.toEqual({
      status: 400,
      body: "That file doesn't exist.",
    });
  });

  test('a file given on the command line waits until the page takes it, once', async () => {
    await expect(app.call('take_opened_file')).resolves.toEqual({ status: 200, body: opened });
    await expect(app.call('take_opened_file')).resolves.toEqual({ status: 200, body: null });
  });

  test('file_size answers only for the application\'s own files', async () => {
    const data = join(app.home, '.local/share/app.wendrosil.desktop');
    mkdirSync(data, { recursive: true });
    writeFileSync(join(data, 'page.pdf'), 'x'.repeat(1234));
    symlinkSync(join(data, 'page.pdf'), join(data, 'link.pdf'));
    await expect(app.call('file_size', { path: join(data, 'page.pdf') })).resolves.toEqual({ status: 200, body: 1234 });
    await expect(app.call('file_size', { path: join(data, 'link.pdf') })).resolves.toEqual({ status: 200, body: 1234 });
    await expect(app.call('file_size', { path: join(data, 'missing.pdf') })).resolves.toEqual({ status: 200, body: 0 });
    await expect(app.call('file_size', { path: '/etc/passwd' })).resolves.toEqual({ status: 200, body: 0 });
  });

  test('finish_welcome clears the first-launch flag', async () => {
    await expect(app.call('finish_welcome')).resolves.toEqual({ status: 200, body: null });
    await expect(app.call('is_first_launch')).resolves.toEqual({ status: 200, body: false });
  });

  test('refuses calls without the token and requests for another host', async () => {
    const withoutToken = await fetch(`${app.origin}/ipc/is_first_launch`, { method: 'POST', body: '{}' });
    expect(withoutToken.status).toBe(401);
    const wrongToken = await app.call('is_first_launch', {}, { headers: { Authorization: 'Bearer 00' } });
    expect(wrongToken.status).toBe(401);
    // A page of another site resolving to 127.0.0.1 sends its own Host name.
    await expect(statusWithHost(app.port, `evil.example:${app.port}`)).resolves.toBe(403);
    await expect(statusWithHost(app.port, `127.0.0.1:${app.port + 1}`)).resolves.toBe(403);
    const localhost = await fetch(`http://localhost:${app.port}/`);
    expect(localhost.status).toBe(200);
  });

  test('a page of another site can read no answer, even knowing the token', async () => {
    const site = createServer((_request, response) => {
      response.writeHead(200, { 'Content-Type': 'text/html' });
      response.end('<!doctype html><title>Another site</title>');
    });
    await new Promise<void>((done) => site.listen(0, '127.0.0.1', done));
    const browser = await launchBrowser(app.home);
    try {
      const page = await browser.newPage();
      await page.goto(`http://127.0.0.1:${(site.address() as AddressInfo).port}/`);
      const outcomes = await page.evaluate(
        async ({ origin, token }) => {
          const attempts: Record<string, RequestInit & { path: string }> = {
            call: { path: 'is_first_launch', method: 'POST', body: '{}', headers: { Authorization: `Bearer ${token}` } },
            'call without the token': { path: 'is_first_launch', method: 'POST', body: '{}' },
            'event stream': { path: 'events', headers: { Authorization: `Bearer ${token}` } },
          };
          const seen: Record<string, string> = {};
          for (const [name, { path, ...init }] of Object.entries(attempts)) {
            try {
              const response = await fetch(`${origin}/ipc/${path}`, init);
              seen[name] = `read ${response.status}`;
            } catch {
              seen[name] = 'blocked';
            }
          }
          return seen;
        },
        { origin: app.origin, token: app.token },
      );
      expect(outcomes).toEqual({ call: 'blocked', 'call without the token': 'blocked', 'event stream': 'blocked' });
    } finally {
      await browser.close();
      site.close();
    }
  });
});
