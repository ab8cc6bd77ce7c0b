import { describe, expect, test } from 'vitest';
import { standInAccountServer } from './accountServer';
import { dismissWelcome, ledgerSession } from './ledgerSession';

// The "Coming soon" banners of paid add-ons, against a stand-in account server
// on loopback that keeps the list of features each account asked about.
describe('coming-soon banners', () => {
  const server = standInAccountServer();
  const s = ledgerSession(() => server.appArgs());
  const interested = new Set<string>();
  const banner = () => s.page.getByRole('region', { name: 'Coming soon' });

  const openPayBills = async () => {
    await s.page.getByRole('button', { name: 'New', exact: true }).click();
    await s.page.getByRole('menuitem', { name: /^Pay bills/ }).click();
    await s.page.getByRole('heading', { name: 'Pay bills' }).waitFor();
  };

  test('signing in from the banner puts the user on the list, and Undo takes them off', async () => {
    server.addAccount('ann@example.com', 'Ann Example');
    server.answer('GET /api/interest', () => ({ features: [...interested] }));
    server.answer('POST /api/interest', (request) => {
      interested.add(String(request.body?.feature));
      return { status: 201, body: { ok: true } };
    });
    server.answer('DELETE /api/interest/bill_pay', () => {
      interested.delete('bill_pay');
      return { status: 204 };
    });
    await dismissWelcome(s.page);
    await openPayBills();

    await banner().getByRole('heading', { name: 'Bill pay is coming to Wendrosil' }).waitFor();
    // Signed out, nobody asks the server for the list.
    expect(server.sent('/api/interest')).toHaveLength(0);
    await banner().getByRole('button', { name: "Tell me when it's ready" }).click();
    await banner().getByText('Sign in to your Wendrosil account so we know where to tell you.').waitFor();
    await banner().getByRole('button', { name: 'Sign in', exact: true }).click();

    const signIn = s.page.locator('dialog[open]', { has: s.page.getByRole('heading', { name: 'Sign in to your Wendrosil account' }) });
    await signIn.getByLabel('Email').fill('ann@example.com');
    await signIn.locator('input[type="password"]').fill('correct horse battery');
    await signIn.getByRole('button', { name: 'Sign in', exact: true }).click();
    await signIn.waitFor({ state: 'detached' });

    await banner()
      .getByText("You're on the list. We'll email ann@example.com when it's ready. You can leave the list anytime in Settings.")
      .waitFor();
    expect(server.sent('/api/interest').map((r) => [r.method, r.path, r.body])).toEqual([['POST', '/api/interest', { feature: 'bill_pay' }]]);

    await banner().getByRole('button', { name: 'Undo' }).click();
    await banner().getByRole('button', { name: "Tell me when it's ready" }).waitFor();
    expect(server.sent('/api/interest').at(-1)).toMatchObject({ method: 'DELETE', path: '/api/interest/bill_pay' });

    // On the list already: a signed-in user no longer sees the banner.
    await banner().getByRole('button', { name: "Tell me when it's ready" }).click();
    await banner().getByRole('button', { name: 'Undo' }).waitFor();
    await s.page.reload();
    await openPayBills();
    await expect.poll(() => server.sent('/api/interest').filter((r) => r.method === 'GET').length).toBeGreaterThan(0);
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
