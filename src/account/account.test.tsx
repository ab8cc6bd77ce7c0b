import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { fakeBackEnd } from '../testing/fakeBackEnd';
import { AccountCard } from './AccountCard';
import { isSignedIn } from './commands';
import { passwordProblem } from './password';
import { PasswordAgain, PasswordInput } from './PasswordInput';
import { TERMS_STORAGE_KEY, TERMS_URL, PRIVACY_URL, acceptedTermsVersion, recordTermsAccepted } from './terms';
import { TermsCheckbox } from './TermsCheckbox';

describe('passwordProblem', () => {
  it.each([
    ['123456789', '123456789', 'Use a password of at least 10 characters.'],
    // Length is checked before the repetition.
    ['short', 'other', 'Use a password of at least 10 characters.'],
    ['1234567890', '1234567891', "The two passwords don't match."],
    ['1234567890', '1234567890', null],
    // Ten characters the user sees, though more UTF-16 units.
    ['🔑🔑🔑🔑🔑🔑🔑🔑🔑🔑', '🔑🔑🔑🔑🔑🔑🔑🔑🔑🔑', null],
    ['🔑🔑🔑🔑🔑', '🔑🔑🔑🔑🔑', 'Use a password of at least 10 characters.'],
  ])('%s / %s', (password, again, problem) => expect(passwordProblem(password, again)).toBe(problem));

  it('takes the minimum it is given', () => {
    expect(passwordProblem('abcdef', 'abcdef', 6)).toBeNull();
    expect(passwordProblem('abcde', 'abcde', 6)).toBe('Use a password of at least 6 characters.');
  });
});

describe('password fields', () => {
  it('shows and hides the text without the button taking the focus or a tab stop', () => {
    render(<PasswordInput aria-label="Secret" defaultValue="hunter22" />);
    const input = screen.getByLabelText('Secret') as HTMLInputElement;
    const toggle = screen.getByRole('button', { name: 'Show password' });
    expect(input.type).toBe('password');
    expect(toggle.tabIndex).toBe(-1);
    expect(fireEvent.mouseDown(toggle)).toBe(false);
    fireEvent.click(toggle);
    expect(input.type).toBe('text');
    fireEvent.click(screen.getByRole('button', { name: 'Hide password' }));
    expect(input.type).toBe('password');
  });

  it('notes a second entry that differs, but not an empty or matching one', () => {
    function Form() {
      const [again, setAgain] = useState('');
      return <PasswordAgain value={again} onChange={setAgain} password="correct horse" label="Type it again" />;
    }
    render(<Form />);
    const field = screen.getByLabelText('Type it again') as HTMLInputElement;
    expect(field.required).toBe(true);
    const note = () => screen.queryByText("Doesn't match the password above yet.");
    expect(note()).toBeNull();
    fireEvent.change(field, { target: { value: 'correct' } });
    expect(note()).not.toBeNull();
    fireEvent.change(field, { target: { value: 'correct horse' } });
    expect(note()).toBeNull();
  });
});

describe('terms', () => {
  it('opens each page without ticking the box, and ticks it from the box', async () => {
    const back = fakeBackEnd({ open_url: () => null });
    const onChange = vi.fn();
    render(<TermsCheckbox checked={false} onChange={onChange} />);
    fireEvent.click(screen.getByRole('button', { name: 'Terms of Service' }));
    fireEvent.click(screen.getByRole('button', { name: 'Privacy Policy' }));
    await vi.waitFor(() => expect(back.callsOf('open_url')).toEqual([{ url: TERMS_URL }, { url: PRIVACY_URL }]));
    expect(onChange).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('checkbox', { name: 'I agree to the Terms of Service and Privacy Policy' }));
    expect(onChange).toHaveBeenCalledWith(true);
  });

  it('tells the user when a page cannot be opened', async () => {
    fakeBackEnd({});
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => undefined);
    render(<TermsCheckbox checked onChange={vi.fn()} />);
    fireEvent.click(screen.getByRole('button', { name: 'Terms of Service' }));
    await vi.waitFor(() => expect(alert).toHaveBeenCalledWith("This isn't available yet."));
  });

  it('records the agreed version with the time, the current one unless told', () => {
    localStorage.clear();
    expect(acceptedTermsVersion()).toBeNull();
    recordTermsAccepted();
    const stored = JSON.parse(localStorage.getItem(TERMS_STORAGE_KEY) ?? '{}') as { version: string; at: string };
    expect(stored.version).toBe('2026-12-08');
    expect(Number.isNaN(Date.parse(stored.at))).toBe(false);
    recordTermsAccepted('2027-01-01');
    expect(acceptedTermsVersion()).toBe('2027-01-01');
  });

  it('goes on quietly when storage refuses the record', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(() => recordTermsAccepted()).not.toThrow();
  });
});

describe('isSignedIn', () => {
  it.each([
    ['signed in', { account_status: () => ({ signed_in: true, email: 'pat@example.com' }) }, true],
    ['signed out', { account_status: () => ({ signed_in: false }) }, false],
    ['no account support yet', {}, false],
  ])('%s', async (_, handlers, signedIn) => {
    fakeBackEnd(handlers);
    await expect(isSignedIn()).resolves.toBe(signedIn);
  });
});

describe('AccountCard', () => {
  it("shows this computer's key, which an owner checks before giving access to a shared company", async () => {
    fakeBackEnd({ account_status: () => ({ signed_in: true, email: 'cy@example.com' }), account_key_fingerprint: () => 'ABCD-0123-4567-89EF' });
    render(<AccountCard />);
    const line = (await screen.findByText('ABCD-0123-4567-89EF')).closest('p')!;
    expect(line.textContent).toBe('Your key: ABCD-0123-4567-89EF. Whoever gives you access to a shared company checks it against this.');
  });

  it('shows no key when signed out', async () => {
    fakeBackEnd({ account_status: () => ({ signed_in: false }), account_key_fingerprint: () => 'ABCD-0123-4567-89EF' });
    render(<AccountCard />);
    await screen.findByText('Not signed in. Needed for bank downloads.');
    expect(screen.queryByText(/Your key/)).toBeNull();
  });
});
