import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { reloadPage } from '../companyData/openCompany';
import { fakeBackEnd, TEST_COMPANY, type CommandHandler } from '../testing/fakeBackEnd';
import { NewCompanyStep } from './NewCompanyStep';

// jsdom cannot reload a page, so the reload is a recorded stand-in.
vi.mock('../companyData/openCompany', async (original) => ({
  ...(await original<typeof import('../companyData/openCompany')>()),
  reloadPage: vi.fn(),
}));

// The back end puts a new company into a folder of its own.
const NEW_COMPANY = { ...TEST_COMPANY, path: '/books/Acme/Acme.wendrosil' };
const RECOVERY_KEY = 'ABCD-EFGH-JKLM-NPQR';

beforeEach(() => {
  vi.mocked(reloadPage).mockClear();
  sessionStorage.clear();
  // A test that failed midway may leave the shell's path panel behind.
  for (const panel of document.querySelectorAll('.shell-path-backdrop')) panel.remove();
  for (const shielded of document.querySelectorAll('[inert]')) shielded.removeAttribute('inert');
});

function backEnd(handlers: Record<string, CommandHandler> = {}) {
  return fakeBackEnd({
    'plugin:path|resolve_directory': () => '/home/pat/Documents',
    new_company_file: () => NEW_COMPANY,
    rename_recent_company: () => null,
    secure_enable: () => ({ recovery_key: RECOVERY_KEY, encrypted: 0 }),
    encrypt_company_file: () => NEW_COMPANY,
    ...handlers,
  });
}

async function showStep() {
  const onDone = vi.fn();
  render(<NewCompanyStep onDone={onDone} />);
  // The form waits for the account to say whether anyone is signed in.
  await act(() => new Promise((done) => setTimeout(done, 20)));
  return onDone;
}

const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
const saveFile = () => fireEvent.click(screen.getByRole('button', { name: 'Save file…' }));
const checkbox = () => screen.queryByRole('checkbox', { name: /Encrypt this company file/ });

// Browser mode has no native save panel: the page asks for the path itself,
// starting in the documents folder.
async function answerSavePanel(path: string | null) {
  const panel = await screen.findByRole('dialog');
  expect(within(panel).getByRole('heading').textContent).toBe('Choose where to put the new company. Wendrosil makes a folder for it there.');
  const field = within(panel).getByLabelText('Path') as HTMLInputElement;
  expect(field.value).toBe('/home/pat/Documents/Acme.wendrosil');
  if (path === null) {
    fireEvent.click(within(panel).getByRole('button', { name: 'Cancel' }));
  } else {
    fireEvent.change(field, { target: { value: path } });
    fireEvent.click(within(panel).getByRole('button', { name: 'OK' }));
  }
}

describe('NewCompanyStep (page reload stood in)', () => {
  it.each([
    ['too short', '123456789', '123456789', 'Use a password of at least 10 characters.'],
    ['typed differently', 'correct horse', 'correct horsf', "The two passwords don't match."],
  ])('refuses a password %s before any panel opens', async (_, password, again, problem) => {
    const back = backEnd();
    await showStep();
    type('Company name', 'Acme');
    type('Password for this file (at least 10 characters)', password);
    type('Type it again', again);
    saveFile();
    expect((await screen.findByRole('alert')).textContent).toBe(problem);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(back.callsOf('new_company_file')).toEqual([]);
  });

  it.each([
    ['signed out: a password of its own', false, 'Password for this file (at least 10 characters)', 'password'],
    ['signed in: the Wendrosil login', true, 'Your Wendrosil password', 'account'],
  ])('creates, protects and encrypts the file (%s)', async (_, signedIn, passwordLabel, kind) => {
    const back = backEnd({ account_status: () => ({ signed_in: signedIn, email: 'pat@example.com' }) });
    const onDone = await showStep();
    expect((checkbox() as HTMLInputElement).checked).toBe(true);
    expect(screen.queryByText('(unlocks with your Wendrosil login)') !== null).toBe(signedIn);
    expect(screen.queryByLabelText('Type it again') !== null).toBe(!signedIn);

    type('Company name', '  Acme ');
    type(passwordLabel, 'correct horse');
    if (!signedIn) type('Type it again', 'correct horse');
    saveFile();
    await answerSavePanel('/books/Acme.wendrosil');

    await screen.findByRole('heading', { name: 'Save your recovery key' });
    expect(back.callsOf('new_company_file')).toEqual([{ path: '/books/Acme.wendrosil', name: 'Acme' }]);
    // The open company, held as "My Company" since its file was made, takes the name.
    expect(back.callsOf('rename_recent_company')).toEqual([{ name: 'Acme' }]);
    expect(back.callsOf('secure_enable')).toEqual([{ kind, password: 'correct horse' }]);
    expect(screen.getByLabelText('Recovery key').textContent).toBe(RECOVERY_KEY);
    expect(back.callsOf('encrypt_company_file')).toEqual([]);

    fireEvent.click(screen.getByRole('checkbox', { name: "I've saved the recovery key somewhere safe" }));
    fireEvent.click(screen.getByRole('button', { name: 'Done' }));
    await vi.waitFor(() => expect(reloadPage).toHaveBeenCalledOnce());
    expect(back.callsOf('encrypt_company_file')).toEqual([{}]);
    expect(onDone).toHaveBeenCalledOnce();
    expect(sessionStorage.length).toBe(0);
  });

  it('leaves a company protected when encrypting fails, and Close then finishes', async () => {
    const back = backEnd({
      encrypt_company_file: () => {
        throw "Couldn't write /books/Acme/Acme.wendrosil.encrypting: No space left on device";
      },
    });
    const onDone = await showStep();
    type('Company name', 'Acme');
    type('Password for this file (at least 10 characters)', 'correct horse');
    type('Type it again', 'correct horse');
    saveFile();
    await answerSavePanel('/books/Acme.wendrosil');
    fireEvent.click(await screen.findByRole('checkbox', { name: "I've saved the recovery key somewhere safe" }));
    fireEvent.click(screen.getByRole('button', { name: 'Done' }));

    expect((await screen.findByRole('alert')).textContent).toBe(
      "Protected, but the file couldn't be encrypted yet: Couldn't write /books/Acme/Acme.wendrosil.encrypting: No space left on device Try again from Settings → Books → Protection.",
    );
    expect(screen.queryByRole('button', { name: 'Done' })).toBeNull();
    expect(reloadPage).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(onDone).toHaveBeenCalledOnce();
    expect(reloadPage).toHaveBeenCalledOnce();
    expect(back.callsOf('encrypt_company_file')).toHaveLength(1);
  });

  it('after protection failed, trying again protects the file it made rather than making another', async () => {
    let refusals = 1;
    const back = backEnd({
      secure_enable: () => {
        if (refusals-- > 0) throw "Couldn't save the key to the system keyring: the keyring is locked";
        return { recovery_key: RECOVERY_KEY, encrypted: 0 };
      },
    });
    await showStep();
    type('Company name', 'Acme');
    type('Password for this file (at least 10 characters)', 'correct horse');
    type('Type it again', 'correct horse');
    saveFile();
    await answerSavePanel('/books/Acme.wendrosil');
    expect((await screen.findByRole('alert')).textContent).toBe("Couldn't save the key to the system keyring: the keyring is locked");

    saveFile();
    await screen.findByRole('heading', { name: 'Save your recovery key' });
    expect(back.callsOf('new_company_file')).toHaveLength(1);
    expect(back.callsOf('secure_enable')).toHaveLength(2);
  });

  it('makes a plain file when the user unticks encryption, and offers no protection for it this session', async () => {
    const back = backEnd();
    const onDone = await showStep();
    fireEvent.click(checkbox()!);
    expect(screen.queryByLabelText(/Password/)).toBeNull();

    type('Company name', 'Acme');
    saveFile();
    await answerSavePanel('/books/Acme.wendrosil');
    await vi.waitFor(() => expect(reloadPage).toHaveBeenCalledOnce());
    expect(onDone).toHaveBeenCalledOnce();
    expect(back.callsOf('secure_enable')).toEqual([]);
    expect(back.callsOf('rename_recent_company')).toEqual([{ name: 'Acme' }]);
    expect(sessionStorage.getItem('protect-asked:/books/Acme/Acme.wendrosil')).toBe('1');
  });

  it('changes nothing when the save panel is cancelled', async () => {
    const back = backEnd();
    const onDone = await showStep();
    type('Company name', 'Acme');
    type('Password for this file (at least 10 characters)', 'correct horse');
    type('Type it again', 'correct horse');
    saveFile();
    await answerSavePanel(null);
    await vi.waitFor(() => expect(screen.getByRole('button', { name: 'Save file…' })).toBeTruthy());
    expect(back.callsOf('new_company_file')).toEqual([]);
    expect(screen.queryByRole('alert')).toBeNull();
    expect(onDone).not.toHaveBeenCalled();
  });
});
