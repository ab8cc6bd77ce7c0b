import type { Locator, Page } from 'playwright-core';
import { afterAll, describe, expect, test } from 'vitest';
import { startAccountInstance, type AccountInstance } from './accountInstance';
import { saveScreenshot } from './harness';
import { accountServerProcess, totpCode } from './accountServerProcess';

// The account screens as new users meet them, against the real account
// server: creating an account from the welcome dialog with the e-mailed code,
// turning two-step sign-in on, signing in on a second computer through the
// authenticator step, changing the password, and the updated-terms dialog.

const ANN = { name: 'Ann Example', email: 'ann@example.com', password: 'correct horse battery' };
const NEW_PASSWORD = 'a brand new passphrase';
const SIGNED_OUT_TEXT =
  "You've been signed out of your Wendrosil account. Sign in again (Your settings → Wendrosil account).";

const welcome = (page: Page) => page.locator('dialog.welcome-dialog[open]');
const accountDialog = (page: Page) => page.locator('dialog.account-dialog[open]');

async function passWelcomeCompanyStep(page: Page): Promise<void> {
  await page.getByRole('heading', { name: 'Start your company' }).waitFor();
  await page.getByRole('button', { name: 'Just look around' }).click();
  await welcome(page).waitFor({ state: 'detached' });
}

async function openAccountDialog(page: Page): Promise<Locator> {
  await page.getByRole('button', { name: /Your settings|Ann Example/ }).first().click();
  const card = page.getByRole('region', { name: 'Wendrosil account' });
  await card.getByRole('button', { name: /^(Manage|Sign in)…$/ }).click();
  const dialog = accountDialog(page);
  await dialog.getByRole('heading', { name: 'Wendrosil account' }).waitFor();
  return dialog;
}

describe('account screens against the account server', () => {
  const server = accountServerProcess();
  const instances: AccountInstance[] = [];
  const start = async () => {
    const instance = await startAccountInstance(server.appArgs());
    instances.push(instance);
    return instance;
  };
  afterAll(async () => {
    for (const instance of instances) await instance.stop();
  });

  let first: AccountInstance;
  let second: AccountInstance;
  let setupKey = '';
  let backupCodes: string[] = [];

  test('creates an account from the welcome dialog through the e-mailed code', async () => {
    first = await start();
    const { page } = first;
    const dialog = welcome(page);
    await dialog.waitFor({ timeout: 30_000 });
    await dialog.getByLabel('Your name').fill(ANN.name);
    await dialog.getByLabel('I agree to the Terms of Service and Privacy Policy').check();
    await dialog.getByLabel('Email').fill(ANN.email);
    await dialog.getByLabel('Password', { exact: true }).fill(ANN.password);
    await dialog.getByLabel('Password again').fill(ANN.password);
    await saveScreenshot(page, 'account-welcome-create');
    await dialog.getByRole('button', { name: 'Create account' }).click();

    const codeField = dialog.getByLabel('Enter the verification code sent to your email');
    await codeField.waitFor();
    await dialog.getByText('Enter the code we emailed you.').waitFor();
    expect(await dialog.getByRole('alert').count()).toBe(0);
    await saveScreenshot(page, 'account-welcome-email-code');

    // A wrong code is said as the server says it; the mailed one signs in.
    await codeField.fill('000000');
    await dialog.getByRole('button', { name: 'Confirm email' }).click();
    await dialog.getByRole('alert').getByText("That code isn't right or has expired. Use the newest code we emailed you.").waitFor();
    await codeField.fill(await server.codeMailedTo(ANN.email));
    await dialog.getByRole('button', { name: 'Confirm email' }).click();
    await passWelcomeCompanyStep(page);

    expect(await first.ok('account_status')).toMatchObject({ signed_in: true, email: ANN.email, name: ANN.name });
    expect(await first.ok('server_request', { method: 'GET', path: '/api/me', body: null })).toMatchObject({
      user: { email: ANN.email, two_factor: false, terms_accepted: '2026-12-08' },
    });
  });

  test('turns two-step sign-in on: the QR code, the setup key in fours, then the backup codes', async () => {
    const { page } = first;
    const dialog = await openAccountDialog(page);
    await dialog.getByText(`Signed in as ${ANN.name} (${ANN.email}).`).waitFor();
    await dialog.getByText('Two-step sign-in is off. Connecting a bank needs it.').waitFor();
    await saveScreenshot(page, 'account-dialog-overview');
    await dialog.getByRole('button', { name: 'Turn on…' }).click();

    await dialog.getByRole('heading', { name: 'Turn on two-step sign-in' }).waitFor();
    await dialog.getByLabel('Your Wendrosil password').fill(ANN.password);
    await saveScreenshot(page, 'account-two-step-password');
    await dialog.getByRole('button', { name: 'Continue' }).click();

    await dialog.getByRole('heading', { name: 'Add Wendrosil to your authenticator app' }).waitFor();
    const qr = dialog.getByRole('img', { name: 'QR code for your authenticator app' });
    const box = await qr.boundingBox();
    expect(box?.width).toBeGreaterThan(120);
    expect(await qr.locator('path').getAttribute('d')).toMatch(/^M\d/);
    const shownKey = (await dialog.getByLabel('Setup key').textContent()) ?? '';
    expect(shownKey).toMatch(/^([A-Z2-7]{4} )+[A-Z2-7]{1,4}$/);
    setupKey = shownKey.replace(/ /g, '');
    // 20 random bytes in base32.
    expect(setupKey).toHaveLength(32);
    await saveScreenshot(page, 'account-two-step-set-up');

    const turnOn = dialog.getByRole('button', { name: 'Turn on' });
    const codeField = dialog.getByLabel('Then enter the 6-digit code it shows');
    await codeField.fill('12345');
    expect(await turnOn.isDisabled()).toBe(true);
    await codeField.fill(totpCode(setupKey));
    await codeField.press('Enter');

    await dialog.getByRole('heading', { name: 'Save your backup codes' }).waitFor();
    backupCodes = ((await dialog.getByLabel('Backup codes').textContent()) ?? '').split('\n').filter(Boolean);
    expect(backupCodes).toHaveLength(10);
    expect(new Set(backupCodes).size).toBe(10);
    await saveScreenshot(page, 'account-two-step-codes');
    await dialog.getByRole('button', { name: "I've saved them" }).click();
    await dialog.getByText('Two-step sign-in is on.').waitFor();
    await dialog.getByRole('button', { name: 'Turn off…' }).waitFor();
    await dialog.getByRole('button', { name: 'Done' }).click();
    await dialog.waitFor({ state: 'detached' });
  });

  test('signs in on a second computer through the authenticator step', async () => {
    second = await start();
    const { page } = second;
    const dialog = welcome(page);
    await dialog.waitFor({ timeout: 30_000 });
    await dialog.getByLabel('I agree to the Terms of Service and Privacy Policy').check();
    await dialog.getByRole('button', { name: 'I have an account' }).click();
    await dialog.getByLabel('Email').fill(ANN.email);
    await dialog.getByLabel('Password', { exact: true }).fill(ANN.password);
    await dialog.getByRole('button', { name: 'Sign in' }).click();

    // The server's request for the code opens the field, without an error.
    const codeField = dialog.getByLabel('Code from your authenticator app');
    await codeField.waitFor();
    await dialog.getByText('Or one of your backup codes.').waitFor();
    expect(await dialog.getByRole('alert').count()).toBe(0);
    await saveScreenshot(page, 'account-sign-in-code');

    await codeField.fill('000000');
    await dialog.getByRole('button', { name: 'Sign in' }).click();
    await dialog
      .getByRole('alert')
      .getByText("That code didn't work. Try the newest code from your authenticator app, or a backup code.")
      .waitFor();
    // The code of the next step: the one of this step may be the one that
    // turned two-step sign-in on, and a code works once.
    await codeField.fill(totpCode(setupKey, 1));
    await dialog.getByRole('button', { name: 'Sign in' }).click();
    await passWelcomeCompanyStep(page);
    expect(await second.ok('account_status')).toMatchObject({ signed_in: true, email: ANN.email });
  });

  test('changes the password: the other computer is signed out, this one stays in', async () => {
    const { page } = first;
    const dialog = await openAccountDialog(page);
    await dialog.getByRole('button', { name: 'Change…' }).click();
    await dialog.getByRole('heading', { name: 'Change your password' }).waitFor();
    await dialog.getByLabel('Current password').fill(ANN.password);
    await dialog.getByLabel('New password', { exact: true }).fill(NEW_PASSWORD);
    await dialog.getByLabel('New password again').fill('not the same one');
    await dialog.getByText("Doesn't match the password above yet.").waitFor();
    await dialog.getByLabel('New password again').fill(NEW_PASSWORD);
    await dialog.getByLabel('Code from your authenticator app').fill(backupCodes[0]);
    await saveScreenshot(page, 'account-change-password');
    await dialog.getByRole('button', { name: 'Change password' }).click();
    await dialog.getByText('Password changed. Your other computers are signed out.').waitFor();
    await saveScreenshot(page, 'account-password-changed');

    expect(await first.ok('server_request', { method: 'GET', path: '/api/me', body: null })).toMatchObject({
      user: { email: ANN.email, two_factor: true },
    });
    expect(await second.refused('server_request', { method: 'GET', path: '/api/me', body: null })).toBe(SIGNED_OUT_TEXT);
    await dialog.getByRole('button', { name: 'Done' }).click();
  });

  test('the signed-out computer sets a new password with an e-mailed code and signs in', async () => {
    const { page } = second;
    // Signed out by the change, this computer starts at the sign-in screen.
    await page.reload();
    const gate = page.locator('.gate-card');
    await gate.getByRole('button', { name: 'Sign in' }).waitFor({ timeout: 30_000 });
    await gate.getByText(/A Wendrosil account lets you download transactions/).waitFor();
    await saveScreenshot(page, 'account-signed-out-gate');
    await gate.getByLabel('Email').fill(ANN.email);
    await gate.getByRole('button', { name: 'Forgot password?' }).click();

    await gate.getByRole('heading', { name: 'Forgot your password?' }).waitFor();
    expect(await gate.getByLabel('Email').inputValue()).toBe(ANN.email);
    await saveScreenshot(page, 'account-forgot-password');
    const mailsBefore = server.mailsTo(ANN.email).length;
    await gate.getByRole('button', { name: 'Email me a code' }).click();

    await gate.getByRole('heading', { name: 'Set a new password' }).waitFor();
    await gate.getByText('Check your email for a 6-digit code.').waitFor();
    await gate.getByLabel('Code from the email').fill(await server.codeMailedTo(ANN.email, mailsBefore));
    await gate.getByLabel('New password', { exact: true }).fill('reset to this passphrase');
    await gate.getByLabel('New password again').fill('reset to this passphrase');
    await saveScreenshot(page, 'account-set-new-password');
    await gate.getByRole('button', { name: 'Set password and sign in' }).click();

    // Two-step sign-in is on: the code comes next, and a backup code does.
    await gate.getByLabel('Code from your authenticator app').fill(backupCodes[1]);
    await gate.getByRole('button', { name: 'Set password and sign in' }).click();
    await page.getByRole('button', { name: /Ann Example|Add your name/ }).first().waitFor({ timeout: 30_000 });
    expect(await second.ok('account_status')).toMatchObject({ signed_in: true, email: ANN.email });
  });

  test('turns two-step sign-in off with a backup code', async () => {
    const { page } = second;
    const dialog = await openAccountDialog(page);
    await dialog.getByRole('button', { name: 'Turn off…' }).click();
    await dialog.getByRole('heading', { name: 'Turn off two-step sign-in?' }).waitFor();
    await dialog.getByLabel('Your Wendrosil password').fill('reset to this passphrase');
    await dialog.getByLabel('Code from your authenticator app, or a backup code').fill(backupCodes[0]);
    await dialog.getByRole('button', { name: 'Turn off' }).click();
    // That backup code was used for the password change: it works once.
    await dialog
      .getByRole('alert')
      .getByText("That code didn't work. Try the newest code from your authenticator app, or a backup code.")
      .waitFor();
    await dialog.getByLabel('Code from your authenticator app, or a backup code').fill(backupCodes[2]);
    await saveScreenshot(page, 'account-two-step-off');
    await dialog.getByRole('button', { name: 'Turn off' }).click();
    await dialog.getByText('Two-step sign-in is off. Connecting a bank needs it.').waitFor();
    await dialog.getByRole('button', { name: 'Done' }).click();
  });

  test('asks an account that has not agreed to the current terms to agree, once', async () => {
    // An account made without agreeing, as an earlier version of the app made them.
    const third = await start();
    const bob = { email: 'bob@example.com', password: 'another long password' };
    const signUp = { ...bob, name: 'Bob Example', inviteCode: null, termsVersion: null };
    expect(await third.refused('account_sign_in', signUp)).toBe('[email-code] Enter the code we emailed you.');
    const emailCode = await server.codeMailedTo(bob.email);
    await third.ok('account_sign_in', { ...bob, code: null, emailCode });
    await third.ok('finish_welcome');
    expect(await third.ok('server_request', { method: 'GET', path: '/api/me', body: null })).toMatchObject({
      user: { terms_version: '2026-12-08', terms_accepted: null },
    });

    const { page } = third;
    await page.reload();
    const terms = page.locator('dialog.terms-dialog[open]');
    await terms.getByRole('heading', { name: 'Our terms have changed' }).waitFor({ timeout: 30_000 });
    await terms.getByText('Please read and agree to the updated terms to keep using Wendrosil.').waitFor();
    const go = terms.getByRole('button', { name: 'Continue' });
    expect(await go.isDisabled()).toBe(true);
    await saveScreenshot(page, 'account-terms-update');
    await terms.getByLabel('I agree to the Terms of Service and Privacy Policy').check();
    await go.click();
    await terms.waitFor({ state: 'detached' });
    expect(await third.ok('server_request', { method: 'GET', path: '/api/me', body: null })).toMatchObject({
      user: { terms_accepted: '2026-12-08' },
    });

    await page.reload();
    await page.waitForSelector('html[data-booted="1"]');
    await page.getByRole('button', { name: /Your settings|Bob Example/ }).first().waitFor();
    expect(await page.locator('dialog.terms-dialog[open]').count()).toBe(0);
  });

  test('deletes the account and signs this computer out', async () => {
    const { page } = second;
    const dialog = await openAccountDialog(page);
    await dialog.getByRole('button', { name: 'Delete account…' }).click();
    await dialog.getByRole('heading', { name: 'Delete your Wendrosil account?' }).waitFor();
    const remove = dialog.getByRole('button', { name: 'Delete account' });
    expect(await remove.isDisabled()).toBe(true);
    await dialog.getByLabel('Your Wendrosil password').fill('reset to this passphrase');
    await saveScreenshot(page, 'account-delete');
    await remove.click();
    // Signing out reloads the window onto the sign-in screen.
    await page.locator('.gate-card').getByRole('button', { name: 'Sign in' }).waitFor({ timeout: 30_000 });
    expect(await second.ok('account_status')).toMatchObject({ signed_in: false });
    expect(await first.refused('server_request', { method: 'GET', path: '/api/me', body: null })).toBe(SIGNED_OUT_TEXT);
  });
});
