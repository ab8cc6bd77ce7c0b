import { describe, expect, test } from 'vitest';
import { accountServerProcess } from './accountServerProcess';
import { dismissWelcome, ledgerSession } from './ledgerSession';

const SALES_TAX_PAYABLE = 7;

// The operator's rate table: 5.3% for VA, and rates for two other states.
const RATES = 'state,zip_prefix,tax_code,rate\nVA,,,5.3\nTX,,,8.25\nCA,,,7.25\n';

// Automatic sales tax on the invoice form in Chromium: the application is
// pointed at the account server itself (wendrosil-server on loopback, HTTPS
// with its own certificate, which only the application trusts), signs in
// through the set-up dialog, and looks rates up through server_request. The
// server answers from its rate table; its log counts the requests.
describe('automatic sales tax against the account server', () => {
  const server = accountServerProcess(() => ({ taxRates: RATES }));
  const s = ledgerSession(() => server.appArgs());
  const taxRequests = () => server.logged('POST', '/api/tax/calculate');

  const newInvoice = async () => {
    await s.page.getByRole('button', { name: 'New', exact: true }).click();
    await s.page.getByRole('menuitem', { name: /^Invoice/ }).click();
    await s.page.getByRole('heading', { name: 'New invoice' }).waitFor();
    await s.page.getByLabel('Customer', { exact: true }).fill('Acme');
    await s.page.getByRole('option', { name: /^Acme/ }).first().click();
    await s.page.getByLabel('Invoice date').fill('05/14/2025');
    await s.page.getByLabel('Description 1').fill('Widget');
  };
  const closeForm = async () => {
    await s.page.getByRole('button', { name: 'Close' }).click();
    const discard = s.page.getByRole('button', { name: /^(Discard|Don't save)/ });
    if (await discard.count()) await discard.first().click();
    await s.page.getByRole('heading', { name: 'New invoice' }).waitFor({ state: 'detached' });
  };
  const taxText = () => s.page.locator('.tax-row .tax-text').textContent();

  test('turned on from the invoice form, signing in through the set-up dialog on the way', async () => {
    await dismissWelcome(s.page);
    const acme = (await s.ok('new_row_id', { table: 'payees' })) as number;
    await s.write(
      { sql: "INSERT INTO payees (id, name, is_customer, ship_address) VALUES ($1, 'Acme', 1, $2)", params: [acme, '12 Oak Ave\nAustin, TX 78701'] },
      { sql: 'UPDATE company SET address = $1 WHERE id = 1', params: ['123 Main St\nRichmond, VA 23220'] },
    );
    await server.signUp('ann@example.com', 'correct horse battery', 'Ann Example');

    await newInvoice();
    await s.page.getByLabel('Rate 1').fill('100.00');
    await s.page.getByLabel('Sales tax', { exact: true }).selectOption({ label: 'Automatic (by address)…' });
    const setUp = s.page.locator('dialog[open]', { has: s.page.getByRole('heading', { name: 'Automatic sales tax' }) });
    await setUp.getByText('Rates are looked up through your Wendrosil account. Sign in to use it.').waitFor();
    // The company's own state is offered until states are saved (filled in
    // once the dialog has read the company, which may come after its text).
    const states = setUp.getByLabel("States you're registered to collect sales tax in");
    await expect.poll(() => states.inputValue()).toBe('VA');
    await setUp.getByRole('button', { name: 'Sign in…' }).click();

    const signIn = s.page.locator('dialog[open]', { has: s.page.getByRole('heading', { name: 'Sign in to your Wendrosil account' }) });
    await signIn.getByLabel('Email').fill('ann@example.com');
    await signIn.locator('input[type="password"]').fill('correct horse battery');
    await signIn.getByRole('button', { name: 'Sign in', exact: true }).click();
    await signIn.waitFor({ state: 'detached' });
    // The server keeps only a hash of the login key the account was made
    // with, so the sign-in passing shows the password travelled as that key.
    expect(await s.ok('account_status')).toEqual({ server_url: server.url, signed_in: true, email: 'ann@example.com', name: 'Ann Example' });

    await setUp.getByRole('button', { name: 'Turn on' }).click();
    await setUp.waitFor({ state: 'detached' });
    expect(await s.select("SELECT key, value FROM settings WHERE key LIKE 'auto_tax_%' ORDER BY key")).toEqual([
      { key: 'auto_tax_company_ref', value: expect.stringMatching(/^[0-9a-f-]{36}$/) },
      { key: 'auto_tax_states', value: 'VA' },
    ]);
    expect(await s.select('SELECT name, rate_ppm, account_id, is_active, is_auto FROM tax_rates')).toEqual([
      { name: 'Automatic', rate_ppm: 0, account_id: SALES_TAX_PAYABLE, is_active: 1, is_auto: 1 },
    ]);
    await expect.poll(() => s.page.getByLabel('Sales tax', { exact: true }).locator('option:checked').textContent()).toBe('Automatic (by address)');
    // No delivery chosen and the ship-to in another state: taxed where the company is.
    await expect.poll(taxText).toBe('5.3% of 100.00 · VA');
    await s.page.getByText('Taxable by default. Choose how it gets there.').waitFor();
    expect(taxRequests()).toBe(1);
    await expect.poll(() => s.page.getByLabel('Total', { exact: true }).textContent()).toBe('105.30');

    // Shipped to TX, where the company isn't registered: no tax and no request.
    await s.page.getByLabel('Delivery').selectOption({ label: 'We ship it' });
    await expect.poll(taxText).toBe('None · TX');
    await expect.poll(() => s.page.getByLabel('Total', { exact: true }).textContent()).toBe('100.00');

    // The customer's carrier picks up at the company: one request for a burst of typing.
    await s.page.getByLabel('Delivery').selectOption({ label: "Customer's carrier picks up" });
    await expect.poll(taxText).toBe('5.3% of 100.00 · VA');
    const before = taxRequests();
    await s.page.getByLabel('Rate 1').fill('');
    await s.page.getByLabel('Rate 1').pressSequentially('250', { delay: 60 });
    await expect.poll(taxText).toBe('5.3% of 250.00 · VA');
    expect(taxRequests() - before).toBe(1);

    // A memo changes nothing the question holds.
    const settled = taxRequests();
    await s.page.getByPlaceholder('Thank you for your business!').fill('Thanks!');
    await s.page.waitForTimeout(1_500);
    expect(taxRequests()).toBe(settled);

    await s.page.getByRole('button', { name: 'Save invoice' }).click();
    await s.page.getByText(/^Saved invoice \S+ for Acme \(263\.25\)\./).waitFor();
    const [saved] = await s.select("SELECT id, tax_state FROM transactions WHERE kind = 'invoice'");
    expect(saved.tax_state).toBe('VA');
  });

  test('signed out, the automatic rate says so and asks the server nothing', async () => {
    await s.ok('account_sign_out');
    const sent = taxRequests();
    await newInvoice();
    await s.page.getByLabel('Rate 1').fill('100.00');
    await s.page.getByLabel('Sales tax', { exact: true }).selectOption({ label: 'Automatic (by address)' });
    await expect.poll(taxText).toBe('Sign in to look up');
    expect(await s.page.locator('.tax-row .tax-text').getAttribute('title')).toBe(
      'Sign in to your Wendrosil account to look up sales tax (Your settings → Wendrosil account).',
    );
    expect(taxRequests()).toBe(sent);
    expect(server.logged('POST', '/api/auth/logout')).toBe(1);
    await closeForm();
  });
});
