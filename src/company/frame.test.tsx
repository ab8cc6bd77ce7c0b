import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { reloadPage } from '../companyData/openCompany';
import type { CompanyInfo, InUse } from '../db';
import { fakeBackEnd, TEST_COMPANY, type CommandHandler } from '../testing/fakeBackEnd';
import { closeEvents } from '../shell/events';
import { CompanyFilePage } from './CompanyFilePage';
import { CompanySwitcher } from './CompanySwitcher';
import type { RecentCompany } from './commands';
import { InUseBanner } from './InUseBanner';
import { OpenedFileHandler } from './OpenedFileHandler';

// jsdom cannot reload a page, so the reload is a recorded stand-in.
vi.mock('../companyData/openCompany', async (original) => ({
  ...(await original<typeof import('../companyData/openCompany')>()),
  reloadPage: vi.fn(),
}));

const BACKUP_SUMMARY = {
  company: 'Acme',
  file_name: 'Acme 2025-03-14 093005 daily.wendbackup',
  transactions: 4,
  relation: 'older',
  changes: 2,
  newer_app: false,
  last_change_at: null,
  current_last_change_at: null,
  current_company: 'Acme',
};

let alert: ReturnType<typeof vi.fn>;
beforeEach(() => {
  vi.mocked(reloadPage).mockClear();
  alert = vi.fn();
  vi.stubGlobal('alert', alert);
});
afterEach(() => closeEvents());

// Lets the back end's answers and pushed events reach the components.
async function answered() {
  await act(() => new Promise((done) => setTimeout(done, 20)));
}

const opened = (company: Partial<CompanyInfo> = {}): CommandHandler => () => ({ ...TEST_COMPANY, ...company });

describe('OpenedFileHandler (page reload stood in)', () => {
  // take_opened_file hands out the queued paths one per call, then null.
  function handOver(paths: (string | null)[], handlers: Record<string, CommandHandler> = {}) {
    return fakeBackEnd({
      take_opened_file: () => paths.shift() ?? null,
      inspect_backup: () => BACKUP_SUMMARY,
      open_company_file: opened(),
      ...handlers,
    });
  }

  it.each([
    ['/x/Acme 2025-03-14 093005 daily.wendbackup'],
    ['/x/Old Books.WENDBACKUP'],
  ])('describes the backup %s instead of opening it', async (path) => {
    const back = handOver([path]);
    render(<OpenedFileHandler />);
    await screen.findByText('Backup of Acme');
    expect(back.callsOf('inspect_backup')).toEqual([{ path }]);
    expect(back.callsOf('open_company_file')).toEqual([]);
  });

  it('opens a company file and reloads the page', async () => {
    const back = handOver(['/books/Beta.wendrosil']);
    render(<OpenedFileHandler />);
    await vi.waitFor(() => expect(reloadPage).toHaveBeenCalledOnce());
    expect(back.callsOf('open_company_file')).toEqual([{ path: '/books/Beta.wendrosil', force: false }]);
  });

  it('shows a failure to open in an alert and stays', async () => {
    handOver(['/books/Broken.wendrosil'], {
      open_company_file: () => {
        throw "Broken.wendrosil isn't a Wendrosil company file.";
      },
    });
    render(<OpenedFileHandler />);
    await vi.waitFor(() => expect(alert).toHaveBeenCalledWith("Broken.wendrosil isn't a Wendrosil company file."));
    expect(reloadPage).not.toHaveBeenCalled();
  });

  it('does nothing with no file, and asks again for each "file-opened" event', async () => {
    const paths: (string | null)[] = [null];
    const back = handOver(paths);
    const { container } = render(<OpenedFileHandler />);
    await answered();
    expect(back.callsOf('take_opened_file')).toHaveLength(1);
    expect(container.innerHTML).toBe('');
    expect(back.callsOf('open_company_file')).toEqual([]);

    paths.push('/books/Later.wendrosil');
    back.emit('file-opened', null);
    await vi.waitFor(() => expect(reloadPage).toHaveBeenCalledOnce());
    expect(back.callsOf('take_opened_file')).toHaveLength(2);
    expect(back.callsOf('open_company_file')).toEqual([{ path: '/books/Later.wendrosil', force: false }]);
  });
});

const HOLDER: InUse = { user: 'Sam', computer: 'Front Desk PC', since: 1767225600 };
const flat = (element: Element | null) => element?.textContent?.replace(/\s+/g, ' ').trim();

describe('InUseBanner (page reload stood in)', () => {
  it('explains an in-use view and opens anyway only after confirming', async () => {
    const back = fakeBackEnd({ current_company: opened({ read_only: true, in_use_by: HOLDER }), open_company_file: opened() });
    render(<InUseBanner />);
    const banner = await screen.findByRole('status');
    expect(flat(banner.querySelector('strong'))).toBe('Sam has this company open on Front Desk PC');
    expect(flat(banner)).toMatch(
      /\(since .+\)\. You're seeing it read-only, as it was when you opened it, so neither of you loses changes\./,
    );

    fireEvent.click(within(banner).getByRole('button', { name: 'Open anyway…' }));
    expect(await screen.findByText('Open it for changes anyway?')).toBeTruthy();
    expect(screen.getByText(/^Only if you're sure it's closed on Front Desk PC \(it's switched off/)).toBeTruthy();
    expect(back.callsOf('open_company_file')).toEqual([]);
    fireEvent.click(screen.getByRole('button', { name: 'Open anyway', hidden: true }));
    await vi.waitFor(() => expect(reloadPage).toHaveBeenCalledOnce());
    expect(back.callsOf('open_company_file')).toEqual([{ path: TEST_COMPANY.path, force: true }]);

    fireEvent.click(within(banner).getByRole('button', { name: 'Check again' }));
    await vi.waitFor(() => expect(reloadPage).toHaveBeenCalledTimes(2));
    expect(back.callsOf('open_company_file')[1]).toEqual({ path: TEST_COMPANY.path, force: false });
  });

  it('warns when another computer takes the company, and switches to read-only on request', async () => {
    const back = fakeBackEnd({ current_company: opened(), open_company_file: opened({ read_only: true, in_use_by: HOLDER }) });
    const { container } = render(<InUseBanner />);
    await answered();
    expect(container.innerHTML).toBe('');

    back.emit('company-taken', HOLDER);
    const banner = await screen.findByRole('alert');
    expect(flat(banner.querySelector('strong'))).toBe('Sam just opened this company on Front Desk PC.');
    expect(flat(banner)).toContain('If you both make changes, one set will be lost. Switch to read-only and let them finish, or ask them to close it.');
    fireEvent.click(within(banner).getByRole('button', { name: 'Switch to read-only' }));
    await vi.waitFor(() => expect(reloadPage).toHaveBeenCalledOnce());
    expect(back.callsOf('open_company_file')).toEqual([{ path: TEST_COMPANY.path, force: false }]);
  });

  it('shows nothing without an open company, even when a takeover is reported', async () => {
    const back = fakeBackEnd({});
    const { container } = render(<InUseBanner />);
    await answered();
    back.emit('company-taken', HOLDER);
    await answered();
    expect(container.innerHTML).toBe('');
  });
});

describe('CompanySwitcher (page reload stood in)', () => {
  const RECENT: RecentCompany[] = [
    { exists: true, name: 'Acme', path: TEST_COMPANY.path },
    { exists: true, name: 'Beta', path: '/books/Beta.wendrosil' },
    { exists: false, name: 'Gone', path: '/old/Gone.wendrosil' },
    { exists: true, name: null, path: '/books/Nameless Books.wendrosil' },
  ];

  function switcher(handlers: Record<string, CommandHandler> = {}) {
    const back = fakeBackEnd({
      current_company: opened(),
      recent_companies: () => RECENT,
      forget_recent_company: () => null,
      open_company_file: opened(),
      ...handlers,
    });
    render(<CompanySwitcher onSettings={vi.fn()} onManage={vi.fn()} />);
    return back;
  }

  const openMenu = async () => {
    fireEvent.click(screen.getByTitle('Switch company or open settings'));
    const menu = await screen.findByRole('menu');
    await within(menu).findByText('Beta');
    return menu;
  };
  const items = (menu: HTMLElement) => within(menu).getAllByRole('menuitem').map((item) => item.textContent);

  it('lists the recent companies once, a missing one as not found, a nameless one by its file name', async () => {
    switcher();
    const menu = await openMenu();
    expect(items(menu).slice(0, 4)).toEqual(['✓My Company', 'Beta', 'GoneNot found', 'Nameless Books.wendrosil']);
    const gone = within(menu).getByRole('menuitem', { name: /Gone/ }) as HTMLButtonElement;
    expect(gone.disabled).toBe(true);
    expect(gone.title).toBe('Not found: /old/Gone.wendrosil');
    expect((within(menu).getByRole('menuitem', { name: 'Beta' }) as HTMLButtonElement).title).toBe('/books/Beta.wendrosil');
  });

  it('forgets a missing company and keeps the menu open', async () => {
    const back = switcher();
    const menu = await openMenu();
    fireEvent.click(within(menu).getByRole('button', { name: 'Remove' }));
    await vi.waitFor(() => expect(within(menu).queryByText('Gone')).toBeNull());
    expect(back.callsOf('forget_recent_company')).toEqual([{ path: '/old/Gone.wendrosil' }]);
    expect(screen.getByRole('menu')).toBe(menu);
  });

  it('opens a recent company and reloads; Escape closes the menu', async () => {
    const back = switcher();
    fireEvent.click(within(await openMenu()).getByRole('menuitem', { name: 'Beta' }));
    expect(screen.queryByRole('menu')).toBeNull();
    await vi.waitFor(() => expect(reloadPage).toHaveBeenCalledOnce());
    expect(back.callsOf('open_company_file')).toEqual([{ path: '/books/Beta.wendrosil', force: false }]);

    await openMenu();
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('shows the sync state of a shared company before its name', async () => {
    switcher({ sync_status: () => ({ shared: true, state: 'up_to_date', waiting: 0, synced_at: null, message: null, role: null }) });
    const indicator = await screen.findByRole('button', { name: 'Sync: Up to date' });
    expect(indicator.nextElementSibling?.getAttribute('title')).toBe('Switch company or open settings');
  });
});

describe('CompanyFilePage', () => {
  it.each([
    ['the open company', true, {}],
    ['a backup view', false, { read_only: true, backup_path: '/b/Acme 2025-03-14 093005 daily.wendbackup' }],
  ])('shows the sharing card for %s: %s', async (_, offered, company) => {
    fakeBackEnd({ current_company: opened(company), list_backups: () => [] });
    render(<CompanyFilePage />);
    await screen.findByText('No backups yet.');
    expect(screen.queryByRole('heading', { name: 'Use on your other computers' }) !== null).toBe(offered);
  });
});
