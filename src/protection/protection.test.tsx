import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LockedCompanyScreen } from '../app/gates/LockedCompanyScreen';
import { openCompanyFile, reloadPage } from '../companyData/openCompany';
import { fakeBackEnd, TEST_COMPANY, type CommandHandler } from '../testing/fakeBackEnd';
import { encryptSensitive } from '../secure';
import { closeEvents } from '../shell/events';
import { COMPUTER_WORD } from '../ui';
import { ChangePasswordDialog } from './ChangePasswordDialog';
import { LockedBanner } from './LockedBanner';
import { ProtectDialog } from './ProtectDialog';
import { ProtectionPrompts } from './ProtectionPrompts';
import { ProtectionSection } from './ProtectionSection';
import { UnlockFilePrompt } from './UnlockFileDialog';

// jsdom cannot reload a page, so the reload is a recorded stand-in.
vi.mock('../companyData/openCompany', async (original) => ({
  ...(await original<typeof import('../companyData/openCompany')>()),
  reloadPage: vi.fn(),
}));

const RECOVERY_KEY = 'ABCD-EFGH-JKLM-NPQR-STUV-WXYZ';
const PROTECT_TEXT =
  '[protect] SSNs, tax IDs and bank account numbers are saved only encrypted. Protect this company file first (Settings → Books → Protection).';
const LOCKED_TEXT = `Sensitive information is locked on this ${COMPUTER_WORD}. Unlock it first (the banner at the top).`;

const PASSWORD = { kind: 'password', label: null };
const RECOVERY = { kind: 'recovery', label: null };
const status = (fields: Record<string, unknown> = {}) => ({
  enabled: false,
  unlocked: false,
  holders: [],
  plain: 0,
  file_encrypted: false,
  ask_each_time: false,
  ...fields,
});
const UNPROTECTED = status({ plain: 3 });
const PARTLY = status({ enabled: true, unlocked: true, holders: [PASSWORD, RECOVERY] });
const ENCRYPTED = status({ enabled: true, unlocked: true, file_encrypted: true, holders: [PASSWORD, RECOVERY] });

let alert: ReturnType<typeof vi.fn>;
beforeEach(() => {
  vi.mocked(reloadPage).mockClear();
  sessionStorage.clear();
  alert = vi.fn();
  vi.stubGlobal('alert', alert);
});
afterEach(() => closeEvents());

// A stand-in back end: the protection commands answer from the handlers.
function backEnd(handlers: Record<string, CommandHandler> = {}) {
  return fakeBackEnd({
    current_company: () => TEST_COMPANY,
    is_first_launch: () => false,
    account_status: () => ({ signed_in: false }),
    ...handlers,
  });
}

async function answered() {
  await act(() => new Promise((done) => setTimeout(done, 20)));
}

const type = (label: string | RegExp, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
const click = (name: string | RegExp) => fireEvent.click(screen.getByRole('button', { name }));
const shownText = (element: HTMLElement) => element.textContent?.replace(/\s+/g, ' ').trim();

describe('ProtectionSection (stand-in back end)', () => {
  it('shows nothing with no company open', async () => {
    backEnd({
      secure_status: () => {
        throw 'No company file is open.';
      },
    });
    const { container } = render(<ProtectionSection />);
    await answered();
    expect(container.innerHTML).toBe('');
  });

  it.each([
    ['unprotected', UNPROTECTED, null, 'Off. This company file isn\'t encrypted.', ['Protect…']],
    [
      'protected, values only, unlocked',
      PARTLY,
      null,
      `Protected, but only SSNs, tax IDs and bank account numbers are encrypted. Unlocks with this file's password, or the recovery key. Unlocked on this ${COMPUTER_WORD}.`,
      ['Encrypt…', 'Change password…', `Lock on this ${COMPUTER_WORD}`],
    ],
    [
      'encrypted, with the login, locked',
      status({ enabled: true, file_encrypted: true, ask_each_time: true, holders: [RECOVERY, { kind: 'account', label: 'pat@example.com' }] }),
      null,
      `Encrypted. Unlocks with the Wendrosil login pat@example.com, or the recovery key. Locked on this ${COMPUTER_WORD}.`,
      ['Change password…', 'Unlock…'],
    ],
    ['encrypted with a shared key', status({ file_encrypted: true }), null, "Encrypted with this shared company's key.", []],
    ['unprotected, seen by a bookkeeper', UNPROTECTED, 'bookkeeper', "Off. This company file isn't encrypted.", []],
    [
      'protected, seen by someone with View only',
      PARTLY,
      'view_only',
      `Protected, but only SSNs, tax IDs and bank account numbers are encrypted. Unlocks with this file's password, or the recovery key. Unlocked on this ${COMPUTER_WORD}.`,
      [`Lock on this ${COMPUTER_WORD}`],
    ],
  ])('%s', async (_, answer, role, text, buttons) => {
    backEnd({ secure_status: () => answer, ...(role ? { sync_status: () => ({ role }) } : {}) });
    render(<ProtectionSection />);
    const section = await screen.findByRole('region', { name: 'Protection' });
    await answered();
    expect(shownText(section.querySelector('.protection-row p') as HTMLElement)).toBe(text);
    const actions = within(section)
      .queryAllByRole('button')
      .map((b) => b.textContent)
      .filter((name) => name !== '?');
    expect(actions).toEqual(buttons);
    expect(within(section).queryByRole('checkbox') !== null).toBe(answer.enabled && answer.file_encrypted);
  });

  it('asks each time when ticked, reads the status again, and says why a change failed', async () => {
    let asking = false;
    const back = backEnd({
      secure_status: () => ({ ...ENCRYPTED, ask_each_time: asking }),
      secure_ask_each_time: ({ on }) => {
        if (!on) throw "Couldn't save the key to the system keyring: no keyring";
        asking = true;
        return null;
      },
    });
    render(<ProtectionSection />);
    const box = (await screen.findByRole('checkbox', { name: `Ask for the password each time it opens on this ${COMPUTER_WORD}` })) as HTMLInputElement;
    expect(box.checked).toBe(false);
    fireEvent.click(box);
    await vi.waitFor(() => expect(box.checked).toBe(true));
    expect(back.callsOf('secure_ask_each_time')).toEqual([{ on: true }]);

    fireEvent.click(box);
    await vi.waitFor(() => expect(alert).toHaveBeenCalledWith("Couldn't save the key to the system keyring: no keyring"));
    await vi.waitFor(() => expect(box.checked).toBe(true));
  });

  it('locks on this computer and starts the window again', async () => {
    const back = backEnd({ secure_status: () => PARTLY, secure_lock: () => null });
    render(<ProtectionSection />);
    fireEvent.click(await screen.findByRole('button', { name: `Lock on this ${COMPUTER_WORD}` }));
    await vi.waitFor(() => expect(reloadPage).toHaveBeenCalledOnce());
    expect(back.callsOf('secure_lock')).toEqual([{}]);
  });
});

describe('ProtectDialog (stand-in back end)', () => {
  it('switches protection on with a password of the file, keeps the key in view until it is saved, then encrypts', async () => {
    const onClose = vi.fn();
    const back = backEnd({ secure_enable: () => ({ recovery_key: RECOVERY_KEY, encrypted: 3 }), encrypt_company_file: () => TEST_COMPANY });
    render(<ProtectDialog onClose={onClose} />);
    await answered();
    // Nobody is signed in, so the login can't be chosen.
    expect((screen.getByRole('radio', { name: /Unlock with my Wendrosil login/ }) as HTMLInputElement).disabled).toBe(true);
    expect(screen.getByText('(sign in first: Your settings → Wendrosil account)', { exact: false })).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Protect' }) as HTMLButtonElement).disabled).toBe(true);

    type('Password (at least 10 characters)', 'correct horse');
    type(/^Type it again/, 'correct horsf');
    click('Protect');
    expect((await screen.findByRole('alert')).textContent).toBe("The two passwords don't match.");
    expect(back.callsOf('secure_enable')).toEqual([]);

    type(/^Type it again/, 'correct horse');
    click('Protect');
    expect(await screen.findByLabelText('Recovery key')).toBeTruthy();
    expect(screen.getByLabelText('Recovery key').textContent).toBe(RECOVERY_KEY);
    expect(back.callsOf('secure_enable')).toEqual([{ kind: 'password', password: 'correct horse' }]);
    // The password is gone from the page once it has done its work.
    expect(document.querySelector('input[type="password"]')).toBeNull();

    // A stray Escape doesn't lose the key.
    fireEvent.keyDown(document.querySelector('dialog')!, { key: 'Escape' });
    expect(onClose).not.toHaveBeenCalled();

    fireEvent.click(screen.getByRole('checkbox', { name: "I've saved the recovery key somewhere safe" }));
    click('Done');
    await vi.waitFor(() => expect(onClose).toHaveBeenCalledWith(true));
    expect(back.callsOf('encrypt_company_file')).toEqual([{}]);
    expect(reloadPage).toHaveBeenCalledOnce();
  });

  it('unlocks with the login when signed in, and leaves the company protected when encrypting fails', async () => {
    const onClose = vi.fn();
    const back = backEnd({
      account_status: () => ({ signed_in: true, email: 'pat@example.com' }),
      secure_enable: () => ({ recovery_key: RECOVERY_KEY, encrypted: 0 }),
      encrypt_company_file: () => {
        throw 'Backup failed: disk full';
      },
    });
    render(<ProtectDialog onClose={onClose} why="Why it is asked." />);
    await answered();
    expect(screen.getByText('Why it is asked.')).toBeTruthy();
    expect((screen.getByRole('radio', { name: /Unlock with my Wendrosil login/ }) as HTMLInputElement).checked).toBe(true);
    expect(screen.queryByLabelText(/^Type it again/)).toBeNull();
    type('Your Wendrosil password', 'account secret');
    click('Protect');
    fireEvent.click(await screen.findByRole('checkbox', { name: "I've saved the recovery key somewhere safe" }));
    click('Done');
    expect((await screen.findByRole('alert')).textContent).toBe(
      "Protected, but the file couldn't be encrypted yet: Backup failed: disk full Try again from Settings → Books → Protection.",
    );
    expect(back.callsOf('secure_enable')).toEqual([{ kind: 'account', password: 'account secret' }]);
    expect(reloadPage).not.toHaveBeenCalled();
    // With the key kept and the failure shown, Escape may close it.
    fireEvent.keyDown(document.querySelector('dialog')!, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledWith(true);
  });

  it("shows the back end's refusal and keeps the form", async () => {
    backEnd({
      secure_enable: () => {
        throw 'Use a password of at least 10 characters.';
      },
    });
    render(<ProtectDialog onClose={vi.fn()} />);
    await answered();
    type('Password (at least 10 characters)', 'short one');
    type(/^Type it again/, 'short one');
    click('Protect');
    expect((await screen.findByRole('alert')).textContent).toBe('Use a password of at least 10 characters.');
    expect((screen.getByLabelText(/^Type it again/) as HTMLInputElement).value).toBe('short one');
  });
});

describe('ChangePasswordDialog (stand-in back end)', () => {
  it('checks the new password twice, shows refusals, and closes once changed', async () => {
    const onClose = vi.fn();
    let refuse = true;
    const back = backEnd({
      secure_change_password: () => {
        if (refuse) throw "That password or recovery key doesn't unlock this company file.";
        return null;
      },
    });
    render(<ChangePasswordDialog onClose={onClose} />);
    await answered();
    const submit = screen.getByRole('button', { name: 'Change password' }) as HTMLButtonElement;
    type('New password (at least 10 characters)', 'new password!');
    expect(submit.disabled).toBe(true);
    type('Current password or recovery key', 'abcd-efgh-jklm-npqr-stuv-wxyz');
    type(/^Type it again/, 'new password?');
    click('Change password');
    expect((await screen.findByRole('alert')).textContent).toBe("The two new passwords don't match.");

    type(/^Type it again/, 'new password!');
    click('Change password');
    expect((await screen.findByRole('alert')).textContent).toBe("That password or recovery key doesn't unlock this company file.");
    refuse = false;
    click('Change password');
    await vi.waitFor(() => expect(onClose).toHaveBeenCalledOnce());
    expect(back.callsOf('secure_change_password').at(-1)).toEqual({ secret: 'abcd-efgh-jklm-npqr-stuv-wxyz', kind: 'password', password: 'new password!' });
  });
});

describe('LockedBanner (stand-in back end)', () => {
  const lockedStatus = () => status({ enabled: true, unlocked: false, holders: [PASSWORD, RECOVERY] });

  it.each([
    ['unprotected', UNPROTECTED, false],
    ['unlocked', PARTLY, false],
    ['locked', lockedStatus(), true],
  ])('is shown only while the key is not on this computer (%s)', async (_, answer, shown) => {
    backEnd({ secure_status: () => answer });
    render(<LockedBanner />);
    await answered();
    expect(screen.queryByText(`Sensitive information is locked on this ${COMPUTER_WORD}.`) !== null).toBe(shown);
  });

  it('stays away for the session once put off', async () => {
    backEnd({ secure_status: lockedStatus });
    const { unmount } = render(<LockedBanner />);
    fireEvent.click(await screen.findByRole('button', { name: 'Not now' }));
    expect(screen.queryByRole('status')).toBeNull();
    expect(sessionStorage.getItem('locked-banner-dismissed')).toBe('1');
    unmount();
    render(<LockedBanner />);
    await answered();
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('unlocks with a password or the recovery key, and starts the window again', async () => {
    const back = backEnd({
      secure_status: lockedStatus,
      secure_unlock: ({ secret }) => {
        if (secret !== 'correct horse') throw "That password or recovery key doesn't unlock this company file.";
        return null;
      },
    });
    render(<LockedBanner />);
    fireEvent.click(await screen.findByRole('button', { name: 'Unlock…' }));
    const dialog = await screen.findByRole('dialog');
    expect(within(dialog).getByRole('heading').textContent).toBe('Unlock this company');
    expect(within(dialog).getByText("Your Wendrosil password, this file's password, or the recovery key (ABCD-EFGH-…).")).toBeTruthy();
    type(/^Password or recovery key/, 'wrong horse');
    click('Unlock');
    expect((await within(dialog).findByRole('alert')).textContent).toBe("That password or recovery key doesn't unlock this company file.");
    expect(reloadPage).not.toHaveBeenCalled();
    type(/^Password or recovery key/, 'correct horse');
    click('Unlock');
    await vi.waitFor(() => expect(reloadPage).toHaveBeenCalledOnce());
    expect(back.callsOf('secure_unlock')).toEqual([{ secret: 'wrong horse' }, { secret: 'correct horse' }]);
  });
});

describe('opening a locked company file (stand-in back end)', () => {
  const record = { path: '/books/Acme.wendrosil', name: 'Acme', holders: [PASSWORD, RECOVERY], shared: false, ask_each_time: true };
  const lockedOpen = (unlocked: () => boolean) => () => {
    if (!unlocked()) throw `[locked] ${JSON.stringify(record)}`;
    return TEST_COMPANY;
  };

  it('fails as locked with no unlock prompt, and as shared for a shared copy', async () => {
    backEnd({ open_company_file: lockedOpen(() => false) });
    await expect(openCompanyFile(record.path)).rejects.toBe('Acme is locked.');
    backEnd({
      open_company_file: () => {
        throw `[locked] ${JSON.stringify({ ...record, name: 'Team', shared: true })}`;
      },
    });
    await expect(openCompanyFile(record.path)).rejects.toBe("Team is a shared company: sign in to the Wendrosil account it's shared with to open it.");
  });

  it('asks for the password, and opens the file once it is unlocked', async () => {
    let unlocked = false;
    const back = backEnd({
      open_company_file: lockedOpen(() => unlocked),
      unlock_company_file: () => {
        unlocked = true;
        return null;
      },
    });
    render(<UnlockFilePrompt />);
    const opening = openCompanyFile(record.path);
    const dialog = await screen.findByRole('dialog');
    expect(within(dialog).getByRole('heading').textContent).toBe('Unlock Acme');
    expect(within(dialog).getByText("This file's password or the recovery key (ABCD-EFGH-…).")).toBeTruthy();
    // The file asks each time, so it isn't remembered unless ticked.
    const remember = within(dialog).getByRole('checkbox', { name: `Remember on this ${COMPUTER_WORD}` }) as HTMLInputElement;
    expect(remember.checked).toBe(false);
    fireEvent.click(remember);
    type(/^Password or recovery key/, 'abcdefghjklmnpqrstuvwxyz');
    click('Unlock');
    await expect(opening).resolves.toEqual(TEST_COMPANY);
    expect(back.callsOf('unlock_company_file')).toEqual([{ path: record.path, secret: 'abcdefghjklmnpqrstuvwxyz', remember: true }]);
    expect(back.callsOf('open_company_file')).toHaveLength(2);
    await vi.waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });

  it('at launch, the locked company asks for its password through the frame, then opens and starts the window again', async () => {
    let unlocked = false;
    const back = backEnd({
      open_company_file: lockedOpen(() => unlocked),
      unlock_company_file: ({ secret }) => {
        if (secret !== 'correct horse') throw "That password or recovery key doesn't unlock this company file.";
        unlocked = true;
        return null;
      },
    });
    render(<LockedCompanyScreen locked={{ ...record, ask_each_time: false }} />);
    const dialog = await screen.findByRole('dialog');
    expect(within(dialog).getByRole('heading').textContent).toBe('Unlock Acme');
    expect((within(dialog).getByRole('checkbox', { name: `Remember on this ${COMPUTER_WORD}` }) as HTMLInputElement).checked).toBe(true);
    type(/^Password or recovery key/, 'wrong horse');
    click('Unlock');
    expect((await within(dialog).findByRole('alert')).textContent).toBe("That password or recovery key doesn't unlock this company file.");
    type(/^Password or recovery key/, 'correct horse');
    click('Unlock');
    await vi.waitFor(() => expect(reloadPage).toHaveBeenCalledOnce());
    expect(back.callsOf('unlock_company_file').at(-1)).toEqual({ path: record.path, secret: 'correct horse', remember: true });
    expect(back.callsOf('open_company_file')).toEqual([{ path: record.path, force: false }]);
  });

  it('fails as locked when the dialog is cancelled', async () => {
    const back = backEnd({ open_company_file: lockedOpen(() => false) });
    render(<UnlockFilePrompt />);
    const opening = openCompanyFile(record.path);
    await screen.findByRole('dialog');
    click('Cancel');
    await expect(opening).rejects.toBe('Acme is locked.');
    expect(back.callsOf('open_company_file')).toHaveLength(1);
  });
});

describe('ProtectionPrompts (stand-in back end)', () => {
  const offerTitle = () => screen.queryByRole('heading', { name: 'Protect this company file' });

  it('offers protection once per file and session, with the banner', async () => {
    backEnd({ secure_status: () => UNPROTECTED });
    const { unmount } = render(<ProtectionPrompts />);
    await vi.waitFor(() => expect(offerTitle()).toBeTruthy());
    expect(sessionStorage.getItem('protect-asked:/books/Acme.wendrosil')).toBe('1');
    click('Cancel');
    expect(offerTitle()).toBeNull();
    expect(shownText(screen.getByRole('status').querySelector('.banner-text') as HTMLElement)).toBe("This company file isn't encrypted. Anyone with a copy can read it.");
    unmount();

    render(<ProtectionPrompts />);
    await answered();
    expect(offerTitle()).toBeNull();
    click('Protect…');
    expect(offerTitle()).toBeTruthy();
  });

  it.each([
    ['on the first launch', { is_first_launch: () => true }],
    ['for a backup view', { current_company: () => ({ ...TEST_COMPANY, read_only: true, backup_path: '/b/x.wendbackup' }) }],
    ['for an in-use view', { current_company: () => ({ ...TEST_COMPANY, read_only: true, in_use_by: { user: 'Sam', computer: 'Office', since: 0 } }) }],
    ['to a bookkeeper', { sync_status: () => ({ role: 'bookkeeper' }) }],
  ])('offers nothing %s', async (_, handlers) => {
    backEnd({ secure_status: () => UNPROTECTED, ...handlers });
    render(<ProtectionPrompts />);
    await answered();
    await answered();
    expect(offerTitle()).toBeNull();
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('waits on a new computer whose account has a shared company not opened here yet, banner aside', async () => {
    backEnd({
      secure_status: () => UNPROTECTED,
      sync_status: () => ({ shared: false, state: 'off', waiting: 0, synced_at: null, role: null }),
      sync_shared_companies: () => [{ company_ref: 'r1', name: 'Acme', role: 'owner', ready: true, snapshot_size: 1, here: null }],
    });
    render(<ProtectionPrompts />);
    await answered();
    await answered();
    expect(offerTitle()).toBeNull();
    expect(sessionStorage.getItem('protect-asked:/books/Acme.wendrosil')).toBeNull();
    expect(shownText(screen.getByRole('status').querySelector('.banner-text') as HTMLElement)).toBe("This company file isn't encrypted. Anyone with a copy can read it.");
  });

  it("offers a shared company's copy protection once it has synced, not before", async () => {
    const back = backEnd({
      secure_status: () => UNPROTECTED,
      sync_status: () => ({ shared: true, state: 'waiting', waiting: 0, synced_at: null, role: null }),
    });
    render(<ProtectionPrompts />);
    await answered();
    await answered();
    expect(offerTitle()).toBeNull();
    act(() => back.emit('sync-status', { shared: true, state: 'up_to_date', waiting: 0, synced_at: 1_800_000_000, role: 'owner' }));
    await vi.waitFor(() => expect(offerTitle()).toBeTruthy());
  });

  it('invites a partly protected company to encrypt the rest', async () => {
    backEnd({ secure_status: () => PARTLY });
    render(<ProtectionPrompts />);
    const banner = await screen.findByRole('status');
    expect(shownText(banner.querySelector('.banner-text') as HTMLElement)).toBe('Only SSNs, tax IDs and bank account numbers are encrypted. Encrypt the rest of this company file.');
    click('Encrypt…');
    expect(screen.getByRole('heading', { name: 'Encrypt this company file?' })).toBeTruthy();
  });

  it('asks a save of a sensitive value to protect the company first, and saves once it is protected', async () => {
    let protectedNow = false;
    const back = backEnd({
      secure_status: () => (protectedNow ? PARTLY : UNPROTECTED),
      secure_encrypt: ({ values }) => {
        if (!protectedNow) throw PROTECT_TEXT;
        return (values as string[]).map(() => 'enc1:c2VhbGVk:6789');
      },
      secure_enable: () => {
        protectedNow = true;
        return { recovery_key: RECOVERY_KEY, encrypted: 0 };
      },
      encrypt_company_file: () => TEST_COMPANY,
    });
    // This file was offered protection already this session.
    sessionStorage.setItem('protect-asked:/books/Acme.wendrosil', '1');
    render(<ProtectionPrompts />);
    await answered();

    const saving = encryptSensitive(['123-45-6789']);
    await screen.findByText('SSNs, tax IDs and bank account numbers are saved only encrypted. Protect this company file to save this one.');
    await answered();
    type('Password (at least 10 characters)', 'correct horse');
    type(/^Type it again/, 'correct horse');
    click('Protect');
    fireEvent.click(await screen.findByRole('checkbox', { name: "I've saved the recovery key somewhere safe" }));
    click('Done');
    await expect(saving).resolves.toEqual(['enc1:c2VhbGVk:6789']);
    expect(back.callsOf('secure_encrypt')).toHaveLength(2);
    expect(back.callsOf('encrypt_company_file')).toEqual([{}]);
    // The save goes on, so the window isn't started again under it.
    expect(reloadPage).not.toHaveBeenCalled();
    await vi.waitFor(() => expect(screen.getByRole('status').textContent).toContain('Only SSNs, tax IDs and bank account numbers are encrypted.'));
  });

  it('lets a declined question fail the save with the sentence alone, and passes the locked text on', async () => {
    backEnd({
      secure_status: () => UNPROTECTED,
      secure_encrypt: () => {
        throw PROTECT_TEXT;
      },
    });
    sessionStorage.setItem('protect-asked:/books/Acme.wendrosil', '1');
    render(<ProtectionPrompts />);
    await answered();
    const saving = encryptSensitive(['123-45-6789']);
    await screen.findByRole('heading', { name: 'Protect this company file' });
    click('Cancel');
    await expect(saving).rejects.toBe(PROTECT_TEXT.slice('[protect] '.length));

    backEnd({
      secure_status: () => PARTLY,
      secure_encrypt: () => {
        throw LOCKED_TEXT;
      },
    });
    await expect(encryptSensitive(['123-45-6789'])).rejects.toBe(LOCKED_TEXT);
    expect(screen.queryByRole('heading', { name: 'Protect this company file' })).toBeNull();
  });

  it('gives a bookkeeper no question: the save fails with the sentence alone', async () => {
    const back = backEnd({
      secure_status: () => UNPROTECTED,
      sync_status: () => ({ role: 'bookkeeper' }),
      secure_encrypt: () => {
        throw PROTECT_TEXT;
      },
    });
    render(<ProtectionPrompts />);
    await answered();
    await expect(encryptSensitive(['123-45-6789'])).rejects.toBe(PROTECT_TEXT.slice('[protect] '.length));
    expect(back.callsOf('secure_enable')).toEqual([]);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
