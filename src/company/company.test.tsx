import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BackupDialog } from './BackupDialog';
import type { BackupSummary } from './commands';
import { fileStem, isBackupFile, parseBackupName, sizeText } from './fileNames';

vi.mock('../companyData/openCompany', async (original) => ({
  ...(await original<typeof import('../companyData/openCompany')>()),
  reloadPage: vi.fn(),
}));

describe('backup file names', () => {
  it.each([
    ['Acme 2025-03-14 093005 daily.wendbackup', { date: '2025-03-14', time: '09:30:05', reason: 'daily' }],
    ['Acme 2025-03-14 093005 before restore 2.wendbackup', { date: '2025-03-14', time: '09:30:05', reason: 'before restore' }],
    ['Acme.wendrosil', { date: null, time: null, reason: '' }],
  ])('%s', (name, parsed) => expect(parseBackupName(name)).toEqual(parsed));

  it.each([
    ['/x/Old Books.WENDBACKUP', true],
    ['/x/Acme 2025-03-14 093005 manual.wendrosil', true],
    ['C:\\x\\Acme 2025-03-14 before upgrade.wendrosil', true],
    ['/x/Acme.wendrosil', false],
  ])('isBackupFile(%s) is %s', (path, backup) => expect(isBackupFile(path)).toBe(backup));

  it('gives sizes and stems', () => {
    expect([sizeText(1023), sizeText(1024 * 10.4), sizeText(1048576 * 2.25)]).toEqual(['1023 B', '10 KB', '2.3 MB']);
    expect(fileStem('/a/b.c/Acme Books.wendrosil')).toBe('Acme Books');
    expect(fileStem('C:\\a\\Acme')).toBe('Acme');
  });
});

// jsdom has no back end: commands are answered by a fetch stub.
function stubCommands(summary: Partial<BackupSummary>) {
  const calls: Array<{ name: string; args: unknown }> = [];
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    const name = decodeURIComponent(String(url).replace(/^\/ipc\//, ''));
    calls.push({ name, args: JSON.parse(String(init.body)) });
    const answer =
      name === 'inspect_backup'
        ? {
            company: 'Acme',
            file_name: 'Acme 2025-03-14 093005 daily.wendbackup',
            transactions: 1,
            relation: 'older',
            changes: 3,
            newer_app: false,
            last_change_at: null,
            current_last_change_at: '2025-03-15T10:00:00Z',
            current_company: 'Acme',
            ...summary,
          }
        : {};
    return new Response(JSON.stringify(answer));
  });
  return calls;
}

const buttons = () => screen.getAllByRole('button', { hidden: true }).map((b) => b.textContent);

describe('BackupDialog (back end stood in by a fetch stub)', () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ['same', {}, /^Nothing has changed in Acme since this backup/, ['Close', 'Restore as a separate company…', 'Open read-only']],
    ['older', {}, /^Acme has 3 changes since this backup \(the newest .+\)\. Restoring would undo them\.$/, ['Cancel', 'Restore as a separate company…', 'Open read-only', 'Restore']],
    ['newer', { changes: 1 }, /^This backup has 1 change that Acme doesn't .*nothing in Acme is lost\.$/, ['Cancel', 'Restore as a separate company…', 'Open read-only', 'Restore']],
    ['empty', { current_company: null }, /^This backup has no changes recorded in it\. Restoring replaces your company file with it\.$/, ['Cancel', 'Restore as a separate company…', 'Open read-only', 'Restore']],
    ['other', { company: 'Beta' }, /^This is a backup of Beta, not of Acme\. You can look at it/, ['Cancel', 'Restore as a separate company…', 'Open read-only']],
    ['older', { newer_app: true }, /^This backup was made by a newer version of Wendrosil\./, ['Cancel']],
  ])('relation %s %j', async (relation, extra, notice, offered) => {
    stubCommands({ relation, ...extra });
    render(<BackupDialog path="/b/x.wendbackup" onClose={vi.fn()} />);
    const shown = await screen.findByText((_, element) => Boolean(element?.classList.contains('notice')), undefined, { timeout: 2000 });
    expect(shown.textContent?.replace(/\s+/g, ' ')).toMatch(notice);
    expect(buttons()).toEqual(offered);
  });

  it('asks before restoring over newer changes, and restores "newer" at once', async () => {
    let calls = stubCommands({ relation: 'older' });
    render(<BackupDialog path="/b/x.wendbackup" onClose={vi.fn()} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Restore', hidden: true }));
    expect(await screen.findByText('Restore this backup over Acme?')).toBeTruthy();
    expect(screen.getByText(/^The 3 changes made since it will be undone\./)).toBeTruthy();
    expect(calls.some((c) => c.name === 'restore_backup')).toBe(false);
    const confirm = screen.getAllByRole('button', { name: 'Restore', hidden: true }).at(-1)!;
    fireEvent.click(confirm);
    await vi.waitFor(() => expect(calls).toContainEqual({ name: 'restore_backup', args: { backupPath: '/b/x.wendbackup' } }));

    cleanup();
    vi.unstubAllGlobals();
    calls = stubCommands({ relation: 'newer' });
    render(<BackupDialog path="/b/y.wendbackup" onClose={vi.fn()} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Restore', hidden: true }));
    await vi.waitFor(() => expect(calls).toContainEqual({ name: 'restore_backup', args: { backupPath: '/b/y.wendbackup' } }));
    expect(screen.queryByText(/^Restore this backup over/)).toBeNull();
  });
});
