import { describe, expect, test } from 'vitest';
import { saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession } from './ledgerSession';
import { accountServerProcess } from './accountServerProcess';

// The "Coming soon" banners of paid add-ons, against the account server, which
// keeps the list of features each account asked about.
describe('coming-soon banners', () => {
  const server = accountServerProcess();
  const s = ledgerSession(() => server.appArgs());
  const banner = () => s.page.getByRole('region', { name: 'Coming soon' });
  const interests = async () =>
    ((await s.ok('server_request', { method: 'GET', path: '/api/interest', body: null })) as { features: string[] }).features;

  const openPayBills = async () => {
    await s.page.getByRole('button', { name: 'New', exact: true }).click();
    await s.page.getByRole('menuitem', { name: /^Pay bills/ }).click();
    await s.page.getByRole('heading', { name: 'Pay bills' }).waitFor();
  };

  // An account made earlier (the mailed code confirms its address), then
  // signed out, as someone who has one but isn't signed in on this computer.
  const makeAccount = async (email: string, password: string) => {
    const signUp = await s.app.call('account_sign_in', { email, password, name: 'Ann Example', inviteCode: null, termsVersion: '2026-12-08' });
    expect(signUp.body).toBe('[email-code] Enter the code we emailed you.');
    await s.ok('account_sign_in', { email, password, code: null, emailCode: await server.codeMailedTo(email) });
    await s.ok('account_sign_out');
  };

  test('signing in from the banner puts the user on the list, and Undo takes them off', async () => {
    await dismissWelcome(s.page);
    await makeAccount('ann@example.com', 'correct horse battery');
    await openPayBills();

    await banner().getByRole('heading', { name: 'Bill pay is coming to Wendrosil' }).waitFor();
    await banner().getByRole('button', { name: "Tell me when it's ready" }).click();
    await banner().getByText('Sign in to your Wendrosil account so we know where to tell you.').waitFor();
    await banner().getByRole('button', { name: 'Sign in', exact: true }).click();

    const signIn = s.page.locator('dialog[open]', { has: s.page.getByRole('heading', { name: 'Sign in to your Wendrosil account' }) });
    await signIn.getByLabel('Email').fill('ann@example.com');
    await signIn.locator('input[type="password"]').fill('correct horse battery');
    await saveScreenshot(s.page, 'account-sign-in-dialog');
    await signIn.getByRole('button', { name: 'Sign in', exact: true }).click();
    await signIn.waitFor({ state: 'detached' });

    await banner()
      .getByText("You're on the list. We'll email ann@example.com when it's ready. You can leave the list anytime in Settings.")
      .waitFor();
    expect(await interests()).toEqual(['bill_pay']);

    await banner().getByRole('button', { name: 'Undo' }).click();
    await banner().getByRole('button', { name: "Tell me when it's ready" }).waitFor();
    expect(await interests()).toEqual([]);

    // On the list already: a signed-in user no longer sees the banner.
    await banner().getByRole('button', { name: "Tell me when it's ready" }).click();
    await banner().getByRole('button', { name: 'Undo' }).waitFor();
    await expect.poll(interests).toEqual(['bill_pay']);
    await s.page.reload();
    await openPayBills();
    // The banner shows only once the list is read; a feature not on it shows
    // its banner, so the list has been read by the time that one is there.
    await s.go('Paychecks', 'Payroll');
    await banner().getByRole('heading', { name: 'Payroll is coming to Wendrosil' }).waitFor();
    await openPayBills();
    await s.page.waitForTimeout(1_000);
    expect(await banner().count()).toBe(0);
  });

  test('Hide keeps a banner away on this computer', async () => {
    await s.go('Paychecks', 'Payroll');
    await banner().getByRole('heading', { name: 'Payroll is coming to Wendrosil' }).waitFor();
    await banner().getByRole('button', { name: 'Hide' }).click();
    await banner().waitFor({ state: 'detached' });
    await s.page.reload();
    await s.go('Paychecks', 'Payroll');
    await s.page.getByRole('heading', { name: 'Paychecks' }).waitFor();
    expect(await banner().count()).toBe(0);
  });
});
