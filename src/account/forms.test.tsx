import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeBackEnd, settle } from '../testing/fakeBackEnd';
import { AccountDialog } from './AccountDialog';
import { AccountForm } from './AccountForm';
import { ChangePasswordForm } from './ChangePasswordForm';
import { DeleteAccountForm } from './DeleteAccountForm';
import { ForgotPasswordForm } from './ForgotPasswordForm';
import { inGroupsOfFour, qrPath } from './QrCode';
import { acceptedTermsVersion, recordTermsAccepted, TERMS_VERSION } from './terms';
import { TermsUpdateDialog } from './TermsUpdateDialog';
import { TwoStepForm } from './TwoStepForm';

const SIGNED_IN = { server_url: 'https://example.test', signed_in: true, email: 'ann@example.com', name: 'Ann Example' };

const type = (label: string | RegExp, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
const click = (name: string | RegExp) => fireEvent.click(screen.getByRole('button', { name }));
const alertText = () => screen.queryByRole('alert')?.textContent ?? null;

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe('creating an account', () => {
  it('checks the password and the agreement before asking the server', async () => {
    const back = fakeBackEnd({ account_signup_info: () => ({ invite_required: false }) });
    render(<AccountForm onSignedIn={vi.fn()} startCreating />);
    const create = screen.getByRole('button', { name: 'Create account' }) as HTMLButtonElement;
    expect(create.disabled).toBe(true);
    fireEvent.click(screen.getByRole('checkbox', { name: /I agree to the/ }));
    expect(create.disabled).toBe(false);

    type('Your name', 'Ann Example');
    type('Email', 'ann@example.com');
    type('Password', '123456789');
    type('Password again', '123456789');
    click('Create account');
    await waitFor(() => expect(alertText()).toBe('Use a password of at least 10 characters.'));
    expect(back.callsOf('account_sign_in')).toEqual([]);
  });

  it('goes on with the e-mailed code: a wrong one is said, a new one can be sent, the right one signs in', async () => {
    const onSignedIn = vi.fn();
    let codeRight = false;
    const back = fakeBackEnd({
      account_signup_info: () => ({ invite_required: false }),
      account_sign_in: (args) => {
        if (args.name) throw '[email-code] Enter the code we emailed you.';
        if (args.emailCode === null) throw '[email-code] Enter the code we emailed you.';
        if (!codeRight) throw "[email-code] That code isn't right or has expired. Use the newest code we emailed you.";
        return SIGNED_IN;
      },
    });
    // The welcome dialog asks for the name and the agreement itself.
    render(<AccountForm onSignedIn={onSignedIn} startCreating compact name="Ann Example" agreed />);
    expect(screen.queryByLabelText('Your name')).toBeNull();
    expect(screen.queryByRole('checkbox')).toBeNull();
    type('Email', 'ann@example.com');
    type('Password', 'correct horse');
    type('Password again', 'correct horse');
    click('Create account');

    const codeField = (await screen.findByLabelText('Enter the verification code sent to your email')) as HTMLInputElement;
    expect(codeField.placeholder).toBe('123456');
    expect(screen.getByText('Enter the code we emailed you.')).toBeTruthy();
    expect(alertText()).toBeNull();
    expect(screen.queryByRole('button', { name: 'I have an account' })).toBeNull();
    expect(back.callsOf('account_sign_in')[0]).toEqual({
      email: 'ann@example.com',
      password: 'correct horse',
      name: 'Ann Example',
      inviteCode: null,
      termsVersion: TERMS_VERSION,
    });
    expect(acceptedTermsVersion()).toBe(TERMS_VERSION);

    type('Enter the verification code sent to your email', ' 111111 ');
    click('Confirm email');
    await waitFor(() => expect(alertText()).toBe("That code isn't right or has expired. Use the newest code we emailed you."));
    expect(back.callsOf('account_sign_in')[1]).toEqual({ email: 'ann@example.com', password: 'correct horse', code: null, emailCode: '111111' });

    click('Send a new code');
    await waitFor(() => expect(codeField.value).toBe(''));
    expect(back.callsOf('account_sign_in')[2].emailCode).toBeNull();
    expect(alertText()).toBeNull();

    codeRight = true;
    type('Enter the verification code sent to your email', '222222');
    click('Confirm email');
    await waitFor(() => expect(onSignedIn).toHaveBeenCalledWith(SIGNED_IN));
  });

  it('asks for an invite code only when the server needs one', async () => {
    const back = fakeBackEnd({ account_signup_info: () => ({ invite_required: true }), account_sign_in: () => SIGNED_IN });
    render(<AccountForm onSignedIn={vi.fn()} agreed name="Ann" />);
    expect(screen.queryByLabelText('Invite code')).toBeNull();
    click('Create an account');
    await screen.findByLabelText('Invite code');
    type('Invite code', ' WELCOME ');
    type('Email', 'ann@example.com');
    type('Password', 'correct horse');
    type('Password again', 'correct horse');
    click('Create account');
    await waitFor(() => expect(back.callsOf('account_sign_in')[0]?.inviteCode).toBe('WELCOME'));
  });
});

describe('signing in', () => {
  it('shows the authenticator field first without an error, then the server text for a wrong code', async () => {
    const onSignedIn = vi.fn();
    const back = fakeBackEnd({
      account_sign_in: (args) => {
        if (args.code === null) throw '[code] Enter the 6-digit code from your authenticator app.';
        if (args.code !== '123456') throw "[code] That code didn't work. Try the newest code from your authenticator app, or a backup code.";
        return SIGNED_IN;
      },
    });
    render(<AccountForm onSignedIn={onSignedIn} />);
    expect(screen.getByText(/A Wendrosil account lets you download transactions/)).toBeTruthy();
    type('Email', 'ann@example.com');
    type('Password', 'correct horse');
    click('Sign in');
    await screen.findByLabelText('Code from your authenticator app');
    expect(screen.getByText('Or one of your backup codes.')).toBeTruthy();
    expect(alertText()).toBeNull();

    type('Code from your authenticator app', '000000');
    click('Sign in');
    await waitFor(() =>
      expect(alertText()).toBe("That code didn't work. Try the newest code from your authenticator app, or a backup code."),
    );
    type('Code from your authenticator app', ' 123456 ');
    click('Sign in');
    await waitFor(() => expect(onSignedIn).toHaveBeenCalledWith(SIGNED_IN));
    expect(back.callsOf('account_sign_in').at(-1)).toMatchObject({ code: '123456', emailCode: null });
  });

  it('shows a plain refusal as it is, and leads to the forgotten-password form', async () => {
    fakeBackEnd({
      account_sign_in: () => {
        throw "The email or password isn't right.";
      },
    });
    render(<AccountForm onSignedIn={vi.fn()} compact />);
    expect(screen.queryByText(/A Wendrosil account lets you/)).toBeNull();
    type('Email', 'ann@example.com');
    type('Password', 'wrong password');
    click('Sign in');
    await waitFor(() => expect(alertText()).toBe("The email or password isn't right."));
    click('Forgot password?');
    expect(screen.getByRole('heading', { name: 'Forgot your password?' })).toBeTruthy();
    expect((screen.getByLabelText('Email') as HTMLInputElement).value).toBe('ann@example.com');
    click('Back to sign in');
    expect(screen.getByRole('button', { name: 'Sign in' })).toBeTruthy();
  });
});

describe('ForgotPasswordForm', () => {
  it('e-mails a code, then sets the new password with it and the authenticator code the server asks for', async () => {
    const onSignedIn = vi.fn();
    const back = fakeBackEnd({
      account_forgot_password: () => 'Check your email for a 6-digit code.',
      account_reset_password: (args) => {
        if (args.code === null) throw '[code] Enter the 6-digit code from your authenticator app.';
        return SIGNED_IN;
      },
    });
    render(<ForgotPasswordForm initialEmail="ann@example.com" onSignedIn={onSignedIn} onCancel={vi.fn()} />);
    click('Email me a code');
    await screen.findByRole('heading', { name: 'Set a new password' });
    expect(screen.getByText('Check your email for a 6-digit code.')).toBeTruthy();
    expect(screen.getByText('At least 10 characters. Your other computers are signed out.')).toBeTruthy();

    type('Code from the email', '654321');
    type('New password', 'new password 1');
    type('New password again', 'new password 2');
    click('Set password and sign in');
    await waitFor(() => expect(alertText()).toBe("The two passwords don't match."));
    expect(back.callsOf('account_reset_password')).toEqual([]);

    type('New password again', 'new password 1');
    click('Set password and sign in');
    await screen.findByLabelText('Code from your authenticator app');
    expect(alertText()).toBeNull();
    type('Code from your authenticator app', '123456');
    click('Set password and sign in');
    await waitFor(() => expect(onSignedIn).toHaveBeenCalledWith(SIGNED_IN));
    expect(back.callsOf('account_reset_password').at(-1)).toEqual({
      email: 'ann@example.com',
      resetCode: '654321',
      password: 'new password 1',
      code: '123456',
    });

    click('Send a new code');
    await waitFor(() => expect(back.callsOf('account_forgot_password')).toHaveLength(2));
  });
});

describe('ChangePasswordForm', () => {
  it('checks the new password, sends the code with two-step sign-in, and shows a refusal', async () => {
    const onDone = vi.fn();
    let refuse = true;
    const back = fakeBackEnd({
      account_change_password: () => {
        if (refuse) throw "That isn't your Wendrosil password.";
        return null;
      },
    });
    render(<ChangePasswordForm twoFactor onDone={onDone} onCancel={vi.fn()} />);
    type('Current password', 'old password');
    type('New password', 'short');
    type('New password again', 'short');
    click('Change password');
    await waitFor(() => expect(alertText()).toBe('Use a password of at least 10 characters.'));
    type('New password', 'new password 1');
    type('New password again', 'new password 1');
    type('Code from your authenticator app', ' 123456 ');
    click('Change password');
    await waitFor(() => expect(alertText()).toBe("That isn't your Wendrosil password."));
    refuse = false;
    click('Change password');
    await waitFor(() => expect(onDone).toHaveBeenCalled());
    expect(back.callsOf('account_change_password').at(-1)).toEqual({
      currentPassword: 'old password',
      password: 'new password 1',
      code: '123456',
    });
  });
});

describe('TwoStepForm', () => {
  const SECRET = 'JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP';
  const URI = `otpauth://totp/Wendrosil:ann%40example.com?secret=${SECRET}&issuer=Wendrosil`;
  const CODES = ['aaaa-bbbb', 'cccc-dddd', 'eeee-ffff'];

  it('turns it on: password, the QR code and grouped setup key, the code, then the backup codes once', async () => {
    const onChanged = vi.fn();
    const back = fakeBackEnd({
      server_request: (args) => {
        if (args.path === '/api/me/two-factor') return { data: { uri: URI, secret: SECRET } };
        if (args.path === '/api/me/two-factor/confirm') return { data: { recovery_codes: CODES } };
        throw 'Not a server route the app uses.';
      },
    });
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    render(<TwoStepForm user={{ two_factor: false, email: 'ann@example.com' }} onChanged={onChanged} onCancel={vi.fn()} />);
    const continueButton = screen.getByRole('button', { name: 'Continue' }) as HTMLButtonElement;
    expect(continueButton.disabled).toBe(true);
    type('Your Wendrosil password', 'correct horse');
    click('Continue');

    await screen.findByRole('heading', { name: 'Add Wendrosil to your authenticator app' });
    expect(back.callsOf('server_request')[0]).toEqual({ method: 'POST', path: '/api/me/two-factor', body: { password: 'correct horse' } });
    const qr = screen.getByRole('img', { name: 'QR code for your authenticator app' });
    expect(qr.querySelector('path')?.getAttribute('d')).toBe(qrPath(URI).path);
    expect(screen.getByLabelText('Setup key').textContent).toBe('JBSW Y3DP EHPK 3PXP JBSW Y3DP EHPK 3PXP');
    const turnOn = screen.getByRole('button', { name: 'Turn on' }) as HTMLButtonElement;
    type('Then enter the 6-digit code it shows', '12345');
    expect(turnOn.disabled).toBe(true);
    type('Then enter the 6-digit code it shows', '123456');
    fireEvent.submit(turnOn.closest('form')!);

    await screen.findByRole('heading', { name: 'Save your backup codes' });
    expect(back.callsOf('server_request')[1]).toEqual({ method: 'POST', path: '/api/me/two-factor/confirm', body: { code: '123456' } });
    expect(screen.getByLabelText('Backup codes').textContent).toBe(CODES.join('\n'));
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      click('Copy');
      await vi.waitFor(() => expect(screen.getByRole('button', { name: 'Copied ✓' })).toBeTruthy());
      expect(writeText).toHaveBeenCalledWith(CODES.join('\n'));
      vi.advanceTimersByTime(2600);
      await vi.waitFor(() => expect(screen.getByRole('button', { name: 'Copy' })).toBeTruthy());
    } finally {
      vi.useRealTimers();
    }
    expect(onChanged).not.toHaveBeenCalled();
    click("I've saved them");
    expect(onChanged).toHaveBeenCalledWith({ two_factor: true, email: 'ann@example.com' });
  });

  it('turns it off with the password and a trimmed code, and shows the server refusal', async () => {
    const onChanged = vi.fn();
    let refuse = true;
    const back = fakeBackEnd({
      server_request: () => {
        if (refuse) throw "That code didn't work. Try the newest code from your authenticator app, or a backup code.";
        return { user: { two_factor: false } };
      },
    });
    render(<TwoStepForm user={{ two_factor: true }} onChanged={onChanged} onCancel={vi.fn()} />);
    screen.getByRole('heading', { name: 'Turn off two-step sign-in?' });
    const off = screen.getByRole('button', { name: 'Turn off' }) as HTMLButtonElement;
    type('Your Wendrosil password', 'correct horse');
    expect(off.disabled).toBe(true);
    type('Code from your authenticator app, or a backup code', ' aaaa-bbbb ');
    click('Turn off');
    await waitFor(() =>
      expect(alertText()).toBe("That code didn't work. Try the newest code from your authenticator app, or a backup code."),
    );
    refuse = false;
    click('Turn off');
    await waitFor(() => expect(onChanged).toHaveBeenCalledWith({ two_factor: false }));
    expect(back.callsOf('server_request').at(-1)).toEqual({
      method: 'DELETE',
      path: '/api/me/two-factor',
      body: { password: 'correct horse', code: 'aaaa-bbbb' },
    });
  });

  it.each([
    ['JBSWY3DPEHPK3PXP', 'JBSW Y3DP EHPK 3PXP'],
    ['ABCDEF', 'ABCD EF'],
    ['AB CD EF GH', 'ABCD EFGH'],
    ['', ''],
  ])('shows the setup key %s as %s', (key, shown) => expect(inGroupsOfFour(key)).toBe(shown));
});

describe('DeleteAccountForm', () => {
  it('needs the password and code, deletes on the server, then signs out', async () => {
    const onDeleted = vi.fn();
    const reload = vi.fn();
    vi.spyOn(window, 'location', 'get').mockReturnValue({ ...window.location, reload } as Location);
    localStorage.setItem('wendrosil.withoutAccount', '1');
    const back = fakeBackEnd({ server_request: () => null, account_sign_out: () => null });
    render(<DeleteAccountForm twoFactor onDeleted={onDeleted} onCancel={vi.fn()} />);
    const remove = screen.getByRole('button', { name: 'Delete account' }) as HTMLButtonElement;
    type('Your Wendrosil password', 'correct horse');
    expect(remove.disabled).toBe(true);
    type('Code from your authenticator app, or a backup code', ' 123456 ');
    click('Delete account');
    await waitFor(() => expect(onDeleted).toHaveBeenCalled());
    expect(back.callsOf('server_request')).toEqual([
      { method: 'DELETE', path: '/api/me', body: { password: 'correct horse', code: '123456' } },
    ]);
    expect(back.callsOf('account_sign_out')).toHaveLength(1);
    expect(localStorage.getItem('wendrosil.withoutAccount')).toBeNull();
    expect(reload).toHaveBeenCalled();
  });
});

describe('AccountDialog', () => {
  it('offers the sign-in form to a signed-out user', async () => {
    fakeBackEnd({ account_status: () => ({ signed_in: false }) });
    render(<AccountDialog onClose={vi.fn()} />);
    await screen.findByRole('button', { name: 'Sign in' });
    expect(screen.getByRole('heading', { name: 'Wendrosil account' })).toBeTruthy();
  });

  it('shows who is signed in and the overview, and says so after a password change', async () => {
    fakeBackEnd({
      account_status: () => SIGNED_IN,
      server_request: () => ({ user: { email: 'ann@example.com', two_factor: false } }),
      account_change_password: () => null,
    });
    render(<AccountDialog onClose={vi.fn()} />);
    await screen.findByText('Two-step sign-in is off. Connecting a bank needs it.');
    expect(screen.getByText(/^Signed in as/).textContent).toBe('Signed in as Ann Example (ann@example.com).');
    expect(screen.getByText('Ann Example').tagName).toBe('STRONG');
    click('Change…');
    type('Current password', 'old password');
    type('New password', 'new password 1');
    type('New password again', 'new password 1');
    click('Change password');
    await screen.findByText('Password changed. Your other computers are signed out.');
    expect(screen.getByRole('button', { name: 'Turn on…' })).toBeTruthy();
  });

  it('opened for two-step sign-in, closes at once for a user who has it', async () => {
    const onClose = vi.fn();
    fakeBackEnd({ account_status: () => SIGNED_IN, server_request: () => ({ user: { two_factor: true } }) });
    render(<AccountDialog onClose={onClose} twoFactor />);
    await waitFor(() => expect(onClose).toHaveBeenCalled());
  });

  it('opened for two-step sign-in, starts on turning it on and cancels by closing', async () => {
    const onClose = vi.fn();
    fakeBackEnd({ account_status: () => SIGNED_IN, server_request: () => ({ user: { two_factor: false } }) });
    render(<AccountDialog onClose={onClose} twoFactor />);
    await screen.findByRole('heading', { name: 'Turn on two-step sign-in' });
    click('Cancel');
    expect(onClose).toHaveBeenCalled();
  });
});

describe('TermsUpdateDialog', () => {
  const user = (terms_accepted: string | null) => ({ user: { two_factor: false, terms_version: '2027-02-01', terms_accepted } });

  it.each([
    ['the first launch', true, { signed_in: false }, null, null, false],
    ['signed out, agreed to these terms here', false, { signed_in: false }, TERMS_VERSION, null, false],
    ['signed out, agreed to older terms', false, { signed_in: false }, '2020-01-01', null, true],
    ['signed in, the account has agreed', false, SIGNED_IN, null, user('2027-02-01'), false],
    ['signed in, not agreed anywhere', false, SIGNED_IN, null, user('2026-12-08'), true],
  ])('%s', async (_, first, status, local, me, shown) => {
    if (local) recordTermsAccepted(local);
    const back = fakeBackEnd({ is_first_launch: () => first, account_status: () => status, server_request: () => me });
    render(<TermsUpdateDialog />);
    await settle(10);
    if (shown) await screen.findByRole('heading', { name: 'Our terms have changed' });
    else expect(screen.queryByRole('heading', { name: 'Our terms have changed' })).toBeNull();
    expect(back.callsOf('server_request').filter((c) => c.method === 'POST')).toEqual([]);
  });

  it('sends an agreement made on this computer before signing in, quietly', async () => {
    recordTermsAccepted('2027-02-01');
    const back = fakeBackEnd({
      is_first_launch: () => false,
      account_status: () => SIGNED_IN,
      server_request: (args) => (args.method === 'GET' ? user(null) : user('2027-02-01')),
      'plugin:app|version': () => '1.2.3',
    });
    render(<TermsUpdateDialog />);
    await waitFor(() =>
      expect(back.callsOf('server_request').at(-1)).toEqual({
        method: 'POST',
        path: '/api/terms/accept',
        body: { terms_version: '2027-02-01', how: 'earlier-in-app', app_version: '1.2.3' },
      }),
    );
    expect(screen.queryByRole('heading', { name: 'Our terms have changed' })).toBeNull();
  });

  it('records the agreement on the account once ticked, and shows a refusal', async () => {
    let refuse = true;
    const back = fakeBackEnd({
      is_first_launch: () => false,
      account_status: () => SIGNED_IN,
      server_request: (args) => {
        if (args.method === 'GET') return user('2026-12-08');
        if (refuse) throw "Couldn't reach the Wendrosil server. Check your internet connection.";
        return user('2027-02-01');
      },
    });
    render(<TermsUpdateDialog />);
    await screen.findByText('Please read and agree to the updated terms to keep using Wendrosil.');
    const go = screen.getByRole('button', { name: 'Continue' }) as HTMLButtonElement;
    expect(go.disabled).toBe(true);
    fireEvent.click(screen.getByRole('checkbox', { name: /I agree to the/ }));
    click('Continue');
    await waitFor(() => expect(alertText()).toBe("Couldn't reach the Wendrosil server. Check your internet connection."));
    refuse = false;
    click('Continue');
    await waitFor(() => expect(screen.queryByRole('heading', { name: 'Our terms have changed' })).toBeNull());
    expect(back.callsOf('server_request').at(-1)).toMatchObject({
      body: { terms_version: '2027-02-01', how: 'updated-terms', app_version: null },
    });
    expect(acceptedTermsVersion()).toBe('2027-02-01');
  });

  it('signed out, stores the agreement on this computer only', async () => {
    const back = fakeBackEnd({ is_first_launch: () => false, account_status: () => ({ signed_in: false }) });
    render(<TermsUpdateDialog />);
    await screen.findByRole('heading', { name: 'Our terms have changed' });
    fireEvent.click(screen.getByRole('checkbox', { name: /I agree to the/ }));
    click('Continue');
    await waitFor(() => expect(screen.queryByRole('heading', { name: 'Our terms have changed' })).toBeNull());
    expect(acceptedTermsVersion()).toBe(TERMS_VERSION);
    expect(back.callsOf('server_request')).toEqual([]);
  });
});
