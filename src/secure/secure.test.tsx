import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeBackEnd } from '../testing/fakeBackEnd';
import { COMPUTER_WORD } from '../ui';
import { parseLockedError } from '../companyData';
import { markProtectAsked, wasProtectAsked } from './protectAsked';
import { RecoveryKeyStep, type RecoveryKeyStepProps } from './RecoveryKeyStep';
import { unlockHint } from './unlockHint';

const KEY = 'ABCD-EFGH-JKLM-NPQR';

describe('unlockHint', () => {
  const account = { kind: 'account', label: 'pat@example.com' };
  const password = { kind: 'password', label: null };
  const recovery = { kind: 'recovery', label: null };
  it.each([
    [[password, recovery], "This file's password or the recovery key (ABCD-EFGH-…)."],
    [[account, password, recovery], "Your Wendrosil password (pat@example.com), this file's password or the recovery key (ABCD-EFGH-…)."],
    [[{ kind: 'account', label: null }], 'Your Wendrosil password.'],
    [[], 'Its password.'],
  ])('%j', (holders, hint) => {
    expect(unlockHint({ holders })).toBe(hint);
  });
});

describe('parseLockedError', () => {
  const record = { path: '/books/Acme.wendrosil', name: 'Acme', holders: [{ kind: 'password', label: null }], shared: false, ask_each_time: true };
  const text = `[locked] ${JSON.stringify(record)}`;
  it.each([
    ['the bare locked text', text, record],
    ['the same text behind "Error: "', `Error: ${text}`, record],
    ['a thrown Error', new Error(text), record],
    ['another failure', 'No company file is open.', null],
    ['a locked text with broken JSON', '[locked] {"path":', null],
  ])('%s', (_, error, expected) => {
    expect(parseLockedError(error)).toEqual(expected);
  });
});

describe('markProtectAsked', () => {
  it('marks one file for this session only', () => {
    sessionStorage.clear();
    markProtectAsked('/books/Acme.wendrosil');
    expect(sessionStorage.getItem('protect-asked:/books/Acme.wendrosil')).toBe('1');
    expect(wasProtectAsked('/books/Acme.wendrosil')).toBe(true);
    expect(wasProtectAsked('/books/Beta.wendrosil')).toBe(false);
  });
});

// The step with its "saved" box kept by the test, as its owner keeps it.
function Step(props: Partial<RecoveryKeyStepProps>) {
  const [saved, setSaved] = useState(false);
  return (
    <RecoveryKeyStep recoveryKey={KEY} companyName="Acme" saved={saved} onSaved={setSaved} onDone={vi.fn()} onClose={vi.fn()} {...props} />
  );
}

describe('RecoveryKeyStep', () => {
  afterEach(() => {
    vi.useRealTimers();
    // jsdom has no clipboard; the copy test lends the page one.
    Reflect.deleteProperty(navigator, 'clipboard');
  });

  it('shows the key and lets Done through only once the box is ticked', () => {
    const onDone = vi.fn();
    render(<Step onDone={onDone} />);
    expect(screen.getByLabelText('Recovery key').textContent).toBe(KEY);
    const done = screen.getByRole('button', { name: 'Done' }) as HTMLButtonElement;
    expect(done.disabled).toBe(true);
    fireEvent.click(screen.getByRole('checkbox', { name: "I've saved the recovery key somewhere safe" }));
    expect(done.disabled).toBe(false);
    fireEvent.click(done);
    expect(onDone).toHaveBeenCalledOnce();
  });

  it('reads "Encrypting…" while busy, and offers only Close once encrypting failed', () => {
    const onClose = vi.fn();
    const { rerender } = render(<RecoveryKeyStep recoveryKey={KEY} companyName="Acme" saved onSaved={vi.fn()} busy onDone={vi.fn()} onClose={onClose} />);
    expect((screen.getByRole('button', { name: 'Encrypting…' }) as HTMLButtonElement).disabled).toBe(true);
    rerender(<RecoveryKeyStep recoveryKey={KEY} companyName="Acme" saved onSaved={vi.fn()} error="Disk full." onDone={vi.fn()} onClose={onClose} />);
    expect(screen.getByRole('alert').textContent).toBe('Disk full.');
    expect(screen.queryByRole('button', { name: 'Done' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(onClose).toHaveBeenCalledOnce();
  });

  it('copies the key and says so for a moment', async () => {
    vi.useFakeTimers();
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    render(<Step />);
    fireEvent.click(screen.getByRole('button', { name: 'Copy' }));
    await vi.waitFor(() => expect(screen.getByRole('button', { name: 'Copied ✓' })).toBeTruthy());
    expect(writeText).toHaveBeenCalledWith(KEY);
    await act(() => vi.advanceTimersByTimeAsync(2500));
    expect(screen.getByRole('button', { name: 'Copy' })).toBeTruthy();
  });

  it('saves the key as a text file at the chosen place, and writes nothing when cancelled', async () => {
    let chosen: string | null = null;
    const back = fakeBackEnd({ pick_save_path: () => chosen, write_payment_file: () => null });
    render(<Step />);
    const save = screen.getByRole('button', { name: 'Save as a text file…' });

    fireEvent.click(save);
    await vi.waitFor(() => expect(back.callsOf('pick_save_path')).toHaveLength(1));
    expect(back.callsOf('pick_save_path')[0]).toEqual({ fileName: 'Acme recovery key.txt', filterName: 'Text', extensions: ['txt'] });
    expect(back.callsOf('write_payment_file')).toEqual([]);
    expect(screen.queryByText(/^Saved\./)).toBeNull();

    chosen = '/home/pat/Acme recovery key.txt';
    fireEvent.click(save);
    await screen.findByText(
      `Saved. Store that file somewhere other than this ${COMPUTER_WORD} (a USB drive, or a printout), then delete it here.`,
    );
    expect(back.callsOf('write_payment_file')).toEqual([
      {
        path: chosen,
        contents: `Wendrosil recovery key for Acme\n\n${KEY}\n\nKeep this somewhere safe (printed, or in a password manager). It opens this company file and its backups if the password is ever forgotten.\n`,
      },
    ]);
  });

  it('shows why the file could not be written', async () => {
    fakeBackEnd({
      pick_save_path: () => '/usb/key.txt',
      write_payment_file: () => {
        throw 'Choose the file again (Wendrosil only opens and saves files you pick or drop on it).';
      },
    });
    render(<Step />);
    fireEvent.click(screen.getByRole('button', { name: 'Save as a text file…' }));
    await screen.findByText('Choose the file again (Wendrosil only opens and saves files you pick or drop on it).');
    expect(screen.queryByText(/^Saved\./)).toBeNull();
  });
});
