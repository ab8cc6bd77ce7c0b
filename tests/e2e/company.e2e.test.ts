import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { startApp, type RunningApp } from './harness';

// The company file commands over the bridge, on real company files in a fresh home.
describe('company files', () => {
  let app: RunningApp;
  let config: string;
  let defaultDb: string;

  beforeAll(async () => {
    app = await startApp();
    config = join(app.home, '.config/app.wendrosil.desktop');
    defaultDb = join(config, 'wendrosil.db');
  }, 60_000);
  afterAll(async () => {
    await app?.stop();
  });

  test('a first start opens the default database with its lock and daily backup', async () => {
    await expect(app.call('current_company')).resolves.toEqual({
      status: 200,
      body: {
        url: `sqlite:${defaultDb}`,
        path: defaultDb,
        name: 'My Company',
        read_only: false,
        backup_path: null,
        in_use_by: null,
        view_only: false,
      },
    });
    const info = await app.call('current_company');
    expect(Object.keys(info.body as object)).toEqual([
      'url', 'path', 'name', 'read_only', 'backup_path', 'in_use_by', 'view_only',
    ]);
    expect(existsSync(join(config, '.wendrosil.db.inuse'))).toBe(true);
    // The first open of the day answers before its backup is made: until the
    // backup is done its folder holds the copy being written.
    await expect
      .poll(async () => ((await app.call('daily_backup_state')).body as { running?: boolean } | null)?.running)
      .not.toBe(true);
    const backups = readdirSync(join(app.home, '.local/share/app.wendrosil.desktop/backups/wendrosil'));
    expect(backups).toHaveLength(1);
    expect(backups[0]).toMatch(/^wendrosil \d{4}-\d\d-\d\d \d{6} daily\.wendbackup$/);
    const accounts = await app.call('plugin:sql|select', {
      db: `sqlite:${defaultDb}`,
      query: 'SELECT COUNT(*) AS n FROM accounts',
      values: [],
    });
    expect(accounts).toEqual({ status: 200, body: [{ n: 18 }] });
    await expect(app.call('recent_companies')).resolves.toEqual({
      status: 200,
      body: [{ exists: true, name: 'My Company', path: defaultDb }],
    });
  });

  test('new_company_file makes the file in a folder of its own and names it', async () => {
    const desktop = join(app.home, 'Desktop');
    mkdirSync(desktop, { recursive: true });
    const made = await app.call('new_company_file', { path: join(desktop, 'Acme'), name: ' Acme Ltd ' });
    const file = join(desktop, 'Acme', 'Acme.wendrosil');
    expect(made).toMatchObject({ status: 200, body: { path: file, name: 'My Company', read_only: false } });
    expect(existsSync(join(config, '.wendrosil.db.inuse'))).toBe(false);
    expect(existsSync(join(desktop, 'Acme', '.Acme.wendrosil.inuse'))).toBe(true);
    const recent = await app.call('recent_companies');
    expect(recent.body).toEqual([
      { exists: true, name: 'Acme Ltd', path: file },
      { exists: true, name: 'My Company', path: defaultDb },
    ]);
    await expect(app.call('new_company_file', { path: file, name: 'x' })).resolves.toEqual({
      status: 400,
      body: 'A file with that name already exists. Choose a different name.',
    });
  });

  test('another computer holding a file gives an in-use view unless forced', async () => {
    const now = Math.floor(Date.now() / 1000);
    const lock = { device: 'ffffffffffffffffffffffffffffffff', computer: 'Front desk', user: 'Ann', since: now - 60, seen: now - 10 };
    writeFileSync(join(config, '.wendrosil.db.inuse'), JSON.stringify(lock, null, 2));
    const view = await app.call('open_company_file', { path: defaultDb });
    expect(view).toMatchObject({ status: 200, body: { path: defaultDb, read_only: true, in_use_by: lock } });
    expect((view.body as { url: string }).url).toContain('in use view');
    const written = await app.call('plugin:sql|execute', {
      db: (view.body as { url: string }).url,
      query: "UPDATE company SET name = 'x'",
      values: [],
    });
    expect(written.status).toBe(400);

    const forced = await app.call('open_company_file', { path: defaultDb, force: true });
    expect(forced).toMatchObject({ status: 200, body: { url: `sqlite:${defaultDb}`, read_only: false, in_use_by: null } });
    const taken = JSON.parse(readFileSync(join(config, '.wendrosil.db.inuse'), 'utf8'));
    expect(taken.device).not.toBe(lock.device);
  });

  test('renaming and forgetting recent companies', async () => {
    await expect(app.call('rename_recent_company', { name: 'Home Books' })).resolves.toEqual({ status: 200, body: null });
    await expect(app.call('current_company')).resolves.toMatchObject({ body: { name: 'Home Books' } });
    const acme = join(app.home, 'Desktop', 'Acme', 'Acme.wendrosil');
    await expect(app.call('forget_recent_company', { path: acme })).resolves.toEqual({ status: 200, body: null });
    await expect(app.call('recent_companies')).resolves.toEqual({
      status: 200,
      body: [{ exists: true, name: 'Home Books', path: defaultDb }],
    });
  });

  test('a file that is no company file is refused and the open company stays', async () => {
    const letter = join(app.home, 'letter.wendrosil');
    writeFileSync(letter, 'Dear Ann, this is not a company file at all.');
    await expect(app.call('open_company_file', { path: letter })).resolves.toEqual({
      status: 400,
      body: "That file isn't an Wendrosil company file.",
    });
    await expect(app.call('open_company_file', { path: join(app.home, 'missing.wendrosil') })).resolves.toEqual({
      status: 400,
      body: "That file doesn't exist.",
    });
    await expect(app.call('current_company')).resolves.toMatchObject({ body: { path: defaultDb } });
    expect(existsSync(join(config, '.wendrosil.db.inuse'))).toBe(true);
  });
});
