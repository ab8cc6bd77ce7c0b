import { describe, expect, test } from 'vitest';
import { dismissWelcome, ledgerSession, STARTER } from './ledgerSession';

const iso = (days: number) => {
  const d = new Date();
  d.setDate(d.getDate() + days);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
};
const shown = (date: string) => `${date.slice(5, 7)}/${date.slice(8, 10)}/${date.slice(0, 4)}`;

// Planning bill payments for later and carrying them out, and a saved
// bill's standing, walked as a new user would.
describe('scheduled bill payments and saved bills', () => {
  const s = ledgerSession();
  const ids: Record<string, number> = {};
  const tomorrow = iso(1);

  const newForm = async (label: string) => {
    await s.page.getByRole('button', { name: 'New', exact: true }).click();
    await s.page.getByRole('menuitem', { name: new RegExp(`^${label}`) }).click();
  };
  const payBillsFor = async (vendor: string) => {
    await newForm('Pay bills');
    await s.page.getByRole('heading', { name: 'Pay bills' }).waitFor();
    await s.page.getByLabel('Vendor', { exact: true }).fill(vendor);
    await s.page.getByRole('option', { name: new RegExp(`^${vendor}`) }).first().click();
  };

  test('a payment dated tomorrow is planned, then recorded from the Scheduled tab', async () => {
    const { page } = s;
    await dismissWelcome(page);
    for (const name of ['checking', 'vern']) ids[name] = (await s.ok('new_row_id', { table: name === 'checking' ? 'accounts' : 'payees' })) as number;
    await s.write(
      { sql: "INSERT INTO accounts (id, code, name, type, subtype, detail) VALUES ($1, '1000', 'Checking', 'asset', 'bank', 'checking')", params: [ids.checking] },
      { sql: "INSERT INTO payees (id, name, is_vendor) VALUES ($1, 'Vern Supply', 1)", params: [ids.vern] },
    );
    for (const [name, reference, cents] of [['v1', 'V-1', 10000], ['v2', 'V-2', 2500]] as const) {
      ids[name] = await s.save({
        kind: 'bill', date: '2025-03-01', dueDate: '2025-03-31', reference, payeeId: ids.vern,
        splits: [{ accountId: STARTER.payable, amount: -cents }, { accountId: STARTER.officeSupplies, amount: cents }],
      });
    }

    await payBillsFor('Vern Supply');
    await page.getByLabel('Pay bill V-1').check();
    await page.getByLabel('Payment date').fill(shown(tomorrow));
    await page.getByText(`Scheduled for ${shown(tomorrow)}. Record it once the check is sent.`).waitFor();
    await page.getByRole('button', { name: 'Schedule payment', exact: true }).click();
    await page.getByText(`Scheduled Vern Supply 100.00 for ${shown(tomorrow)}. Nothing changes in your books until it's recorded.`).waitFor();
    expect(await s.select("SELECT COUNT(*) AS n FROM transactions WHERE kind = 'bill_payment'")).toEqual([{ n: 0 }]);

    // The planned bill leaves the To pay tab; the plan waits on the Scheduled tab.
    await newForm('Pay bills');
    await page.getByRole('tab', { name: 'To pay (1)' }).waitFor();
    await page.getByRole('tab', { name: 'Scheduled (1)' }).click();
    const panel = page.getByRole('region', { name: 'Scheduled payments' });
    await panel.getByText(`Next on ${shown(tomorrow)}`).waitFor();
    await panel.getByRole('button', { name: 'Record' }).click();
    const dialog = page.locator('.record-payment-dialog');
    await dialog.getByText('100.00 from Checking to Vern Supply for bill V-1.').waitFor();
    await dialog.getByLabel('Check # / reference').fill('501');
    await dialog.getByRole('button', { name: 'Record payment' }).click();
    await page.getByText('Recorded 100.00 paid to Vern Supply.').waitFor();
    const [payment] = await s.select("SELECT id, reference FROM transactions WHERE kind = 'bill_payment'");
    expect(payment.reference).toBe('501');
    expect(await s.select('SELECT bill_id, payment_id FROM scheduled_payments')).toEqual([{ bill_id: ids.v1, payment_id: payment.id }]);
    ids.payment = payment.id as number;
  });

  test('canceling a plan leaves the bill unpaid and the books unchanged', async () => {
    const { page } = s;
    await payBillsFor('Vern Supply');
    await page.getByLabel('Pay bill V-2').check();
    await page.getByLabel('Payment date').fill(shown(tomorrow));
    await page.getByRole('button', { name: 'Schedule payment', exact: true }).click();
    await page.getByText(/^Scheduled Vern Supply 25\.00/).waitFor();

    // The plan waits on the Bills list too, and is canceled from there.
    await s.go('Bills', 'Purchases');
    await page.getByRole('region', { name: 'Scheduled payments' }).getByRole('button', { name: 'Cancel' }).click();
    await page.getByText('The bill stays unpaid; nothing in your books changes.').waitFor();
    await page.getByRole('button', { name: 'Cancel payment' }).click();
    await page.getByText('Canceled the 25.00 payment to Vern Supply.').waitFor();
    await page.getByRole('region', { name: 'Scheduled payments' }).waitFor({ state: 'detached' });
    expect(await s.select('SELECT COUNT(*) AS n FROM scheduled_payments WHERE payment_id IS NULL')).toEqual([{ n: 0 }]);
    // The plan already carried out stays linked to its payment.
    expect(await s.select('SELECT COUNT(*) AS n FROM scheduled_payments WHERE payment_id IS NOT NULL')).toEqual([{ n: 1 }]);
  });

  test('a saved bill shows what paid it and its timeline', async () => {
    const { page } = s;
    await newForm('Bill');
    await page.locator('tr[title="Open"]', { hasText: 'V-1' }).first().click();
    await page.getByRole('heading', { name: 'Bill V-1' }).waitFor();
    const status = page.getByLabel('Bill status');
    await status.getByText('Paid', { exact: true }).waitFor();
    await status.getByText(/Paid 100\.00 of 100\.00/).waitFor();
    await status.getByRole('button', { name: 'payment 501' }).waitFor();
    await status.getByText('Balance 0.00').waitFor();
    await status.getByRole('button', { name: 'Edit payment' }).waitFor();
    const timeline = page.getByRole('region', { name: 'Timeline' });
    await timeline.getByText('Created').waitFor();
    await timeline.locator('.timeline-entry.money').first().waitFor();
    await page.getByRole('button', { name: 'Cancel', exact: true }).click();
  });

  test('a new vendor added from the bill, custom terms, and Save and schedule payment', async () => {
    const { page } = s;
    await newForm('Bill');
    await page.getByRole('heading', { name: 'New bill' }).waitFor();
    await page.getByLabel('Vendor', { exact: true }).fill('Nova Tools');
    await page.getByRole('option', { name: /Add new vendor/ }).click();
    const form = page.locator('dialog.party-form');
    await form.getByRole('heading', { name: 'New vendor' }).waitFor();
    await form.getByRole('button', { name: 'Add vendor' }).click();
    await expect.poll(() => page.getByLabel('Vendor', { exact: true }).inputValue()).toBe('Nova Tools');

    await page.getByLabel('Bill date').fill('03/01/2025');
    await page.getByLabel('Payment terms').selectOption('custom');
    await page.getByLabel('Days until due').fill('45');
    await expect.poll(() => page.getByLabel('Due date').inputValue()).toBe('04/15/2025');
    await page.getByLabel('Bill no.').fill('N-9');
    await page.getByLabel('Category 1').fill('Office');
    await page.getByRole('option', { name: /^Office/ }).first().click();
    await page.getByLabel('Amount 1').fill('80');
    await page.getByRole('button', { name: 'More ways to save' }).click();
    await page.getByRole('menuitem', { name: 'Save and schedule payment' }).click();
    // The bill was due long ago, so the plan is for today: paying, not planning.
    await page.getByRole('heading', { name: 'Pay bills' }).waitFor();
    await expect.poll(() => page.getByLabel('Payment on bill N-9').inputValue()).toBe('80.00');
    const [vendor] = await s.select("SELECT id, is_vendor FROM payees WHERE name = 'Nova Tools'");
    expect(vendor.is_vendor).toBe(1);
    expect(await s.select("SELECT due_date FROM transactions WHERE reference = 'N-9'")).toEqual([{ due_date: '2025-04-15' }]);
  });
});
