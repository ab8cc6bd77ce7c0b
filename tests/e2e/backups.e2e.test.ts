import { existsSync, mkdirSync, readdirSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { bridgeCalls, startApp, type RunningApp } from './harness';

interface CompanyInfo {
  url: string;
  path: string;
  name: string;
  read_only: boolean;
  backup_path: string | null;
  in_use_by: unknown;
  view_only: boolean;
}

interface BackupFile {
  path: string;
  file_name: string;
  size: number;
}

// Backups, the backup view, restoring, copying and moving, driven through the
// bridge exactly as the page calls it, on the default company the launch opens.
describe('backups and company files through the bridge', () => {
  let app: RunningApp;

  const { ok, refused } = bridgeCalls(() => app);
  async function current(): Promise<CompanyInfo> {
    return ok<CompanyInfo>('current_company');
  }
  async function payees(named: string): Promise<number> {
    const { url } = await current();
    const rows = await ok<Array<{ n: number }>>('plugin:sql|select', {
      db: url,
      query: 'SELECT COUNT(*) AS n FROM payees WHERE name = $1',
      values: [named],
    });
    return rows[0].n;
  }
  async function addPayee(name: string): Promise<void> {
    const { url } = await current();
    await ok('plugin:sql|execute', { db: url, query: 'INSERT INTO payees (name) VALUES ($1)', values: [name] });
  }

  beforeAll(async () => {
    app = await startApp();
  });
  afterAll(async () => {
    await app?.stop();
  });

  test('a manual backup is listed first and inspects as the same company', async () => {
    const made = await ok<string>('backup_now');
    expect(basename(made)).toMatch(/^wendrosil \d{4}-\d\d-\d\d \d{6} manual( \d+)?\.wendbackup$/);
    const list = await ok<BackupFile[]>('list_backups');
    expect(list[0]).toEqual({ path: made, file_name: basename(made), size: expect.any(Number) });
    expect(list.some((file) => file.file_name.endsWith(' daily.wendbackup'))).toBe(true);

    const same = await ok<Record<string, unknown>>('inspect_backup', { path: made });
    expect(same).toMatchObject({ relation: 'same', changes: 0, company: 'My Company', current_company: 'My Company' });
    await addPayee('After the backup');
    const older = await ok<Record<string, unknown>>('inspect_backup', { path: made });
    expect(older).toMatchObject({ relation: 'older', newer_app: false });
    expect(older.changes).toBeGreaterThan(0);
    await expect(refused('inspect_backup', { path: join(app.home, 'gone.wendbackup') })).resolves.toBe(
      'That backup file no longer exists.',
    );
  });

  test('viewing a backup shows it read-only until the view is closed', async () => {
    const company = await current();
    const [newest] = await ok<BackupFile[]>('list_backups');
    const view = await ok<CompanyInfo>('view_backup', { backupPath: newest.path });
    expect(view).toMatchObject({ read_only: true, backup_path: newest.path, in_use_by: null });
    expect(view.path).toContain('/backup view/');
    expect(view.url).toBe(`sqlite:${view.path}`);
    await expect(payees('After the backup')).resolves.toBe(0);
    // The page's own SQL can't change the backup.
    expect((await app.call('plugin:sql|execute', { db: view.url, query: "INSERT INTO payees (name) VALUES ('x')", values: [] })).status).toBe(400);

    const back = await ok<CompanyInfo>('close_backup_view');
    expect(back).toMatchObject({ path: company.path, read_only: false, backup_path: null });
    await expect(payees('After the backup')).resolves.toBe(1);
  });

  test('restoring brings the backup back and keeps what it replaced', async () => {
    const company = await current();
    const made = await ok<string>('backup_now');
    await addPayee('Undone by the restore');
    await expect(refused('restore_backup', { backupPath: company.path })).resolves.toBe(
      "That's the company file itself, not a backup of it. Choose one of its backups.",
    );
    const restored = await ok<CompanyInfo>('restore_backup', { backupPath: made });
    expect(restored).toMatchObject({ path: company.path, read_only: false });
    await expect(payees('Undone by the restore')).resolves.toBe(0);
    const list = await ok<BackupFile[]>('list_backups');
    expect(list.some((file) => file.file_name.endsWith(' before restore.wendbackup'))).toBe(true);
    expect(readdirSync(dirname(company.path)).filter((name) => name.includes('.tmp-'))).toEqual([]);
  });

  test('restore as a separate company, copy it and move it', async () => {
    const [newest] = await ok<BackupFile[]>('list_backups');
    const elsewhere = join(app.home, 'Elsewhere');
    mkdirSync(elsewhere);
    const separate = await ok<CompanyInfo>('restore_backup_as', { backupPath: newest.path, path: join(elsewhere, 'Acme (restored)') });
    expect(separate.path).toBe(join(elsewhere, 'Acme (restored).wendrosil'));
    await expect(current()).resolves.toMatchObject({ path: separate.path });
    await expect(refused('restore_backup_as', { backupPath: newest.path, path: separate.path })).resolves.toBe(
      'A file with that name already exists. Choose a different name.',
    );

    const copy = await ok<string>('save_company_copy', { path: join(elsewhere, 'Copy') });
    expect(copy).toBe(join(elsewhere, 'Copy.wendrosil'));
    expect(existsSync(copy)).toBe(true);
    await expect(current()).resolves.toMatchObject({ path: separate.path });
    await expect(refused('save_company_copy', { path: separate.path })).resolves.toBe(
      "Choose a different file than the one that's open.",
    );

    const cloud = join(app.home, 'Cloud');
    mkdirSync(cloud);
    const moved = await ok<CompanyInfo>('move_company_file', { folder: cloud });
    expect(moved).toMatchObject({ path: join(cloud, 'Acme (restored)', 'Acme (restored).wendrosil'), read_only: false });
    expect(existsSync(separate.path)).toBe(false);
    const recent = await ok<Array<{ path: string }>>('recent_companies');
    expect(recent.map((entry) => entry.path)).toContain(moved.path);
    expect(recent.map((entry) => entry.path)).not.toContain(separate.path);
    await expect(refused('move_company_file', { folder: cloud })).resolves.toBe('The company is already in that folder.');
  });
});
