import { describe, expect, test } from 'vitest';
import { saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession } from './ledgerSession';

// A bank export from another application, its lines carrying categories:
// one the starter chart has, two it lacks (a payment's and a deposit's).
const CSV = [
  'Date,Description,Amount,Category',
  '2025-06-02,POST OFFICE 12,-12.40,Postage',
  '2025-06-03,PAPER DEPOT,-30.00,Office Supplies',
  '2025-06-05,NORTHWIND LLC,1500.00,Consulting',
  '2025-06-09,POST OFFICE 12,-8.10,Postage',
  '2025-06-12,CARD PAYMENT,-50.00,-SPLIT-',
].join('\n');

// A bank file naming categories the chart of accounts lacks: the import
// offers to add them at once, the banner offers it again later, and once
// added the lines take them as their category.
describe('categories from a bank file', () => {
  const s = ledgerSession();
  const dialog = () => s.page.locator('dialog[open]', { has: s.page.getByRole('heading', { name: 'Add missing categories' }) });
  const banner = () => s.page.locator('.missing-categories');
  const category = (description: string) => s.page.getByLabel(`Category for ${description}`, { exact: true }).first().inputValue();

  test('the import opens the dialog with the file’s missing categories; closed, the banner offers them again', async () => {
    const { page } = s;
    await dismissWelcome(page);
    const checking = (await s.ok('new_row_id', { table: 'accounts' })) as number;
    await s.write({ sql: "INSERT INTO accounts (id, code, name, type, subtype, detail) VALUES ($1, '1000', 'Checking', 'asset', 'bank', 'checking')", params: [checking] });
    await s.go('Banking', 'Books');
    await page.getByRole('button', { name: 'More banking actions' }).click();
    await page.getByRole('menuitem', { name: 'Import file' }).click();
    const importDialog = page.locator('dialog.import-bank-file');
    await importDialog.locator('input[type="file"]').setInputFiles({ name: 'june.csv', mimeType: 'text/csv', buffer: Buffer.from(CSV) });
    await importDialog.getByRole('button', { name: 'Import 5' }).click();

    await dialog().getByText(
      "These 2 categories are in your bank file but not in your Chart of Accounts. Check each one's kind (spending ones start as expenses, money received as income), then add them, and lines that use them get their category right away. Or leave them out and choose categories line by line.",
      { exact: true },
    ).waitFor();
    expect(await dialog().getByRole('checkbox', { name: /^Add / }).evaluateAll((boxes) => boxes.map((b) => b.getAttribute('aria-label')))).toEqual([
      'Add Postage',
      'Add Consulting',
    ]);
    expect(await dialog().getByLabel('Kind for Postage').inputValue()).toBe('expense');
    expect(await dialog().getByLabel('Kind for Consulting').inputValue()).toBe('income');
    await saveScreenshot(page, 'bank-file-categories-dialog');
    await dialog().getByRole('button', { name: 'Cancel' }).click();

    await banner().getByText("2 categories from your file aren't in your Chart of Accounts yet.", { exact: true }).waitFor();
    await saveScreenshot(page, 'bank-file-categories-banner');
  });

  test('added from the banner, the lines that name them get them as their category', async () => {
    const { page } = s;
    // Edits made before: one without a category gives way to the hint's new
    // account; one with a category stays.
    const payee = (description: string) => page.getByLabel(`Payee for ${description}`, { exact: true }).first();
    await payee('POST OFFICE 12').fill('Post office');
    await payee('PAPER DEPOT').fill('Paper Depot');
    await banner().getByRole('button', { name: 'Add them…' }).click();
    await dialog().getByRole('button', { name: 'Add 2 accounts' }).click();
    await page.locator('.toast-message', { hasText: /^Added 2/ }).first().waitFor();
    await banner().waitFor({ state: 'detached' });

    const added = (await s.select("SELECT id, name, type FROM accounts WHERE name IN ('Postage', 'Consulting') ORDER BY name")) as { id: number; name: string; type: string }[];
    expect(added.map((a) => [a.name, a.type])).toEqual([['Consulting', 'income'], ['Postage', 'expense']]);
    for (const [description, name] of [['POST OFFICE 12', 'Postage'], ['NORTHWIND LLC', 'Consulting'], ['PAPER DEPOT', 'Office Supplies']] as const)
      await expect.poll(() => category(description)).toContain(name);
    expect(await payee('PAPER DEPOT').inputValue()).toBe('Paper Depot');
    await saveScreenshot(page, 'bank-file-categories-added');

    // Adding the deposit records it in the new income account.
    await page.locator('tr.bank-line', { has: page.getByLabel('Category for NORTHWIND LLC', { exact: true }) }).getByRole('button', { name: 'Add', exact: true }).click();
    await page.locator('.toast-message', { hasText: 'Added NORTHWIND LLC.' }).first().waitFor();
    const consulting = added.find((a) => a.name === 'Consulting')?.id;
    expect(await s.select('SELECT s.account_id, s.amount FROM splits s JOIN bank_lines b ON b.transaction_id = s.transaction_id WHERE b.description = $1 AND s.account_id = $2', ['NORTHWIND LLC', consulting])).toEqual([
      { account_id: consulting, amount: -150000 },
    ]);
  });
});
