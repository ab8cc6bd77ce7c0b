import type { Locator, Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession, STARTER } from './ledgerSession';

// The common window and the narrowest one the window allows.
const WIDTHS = [
  { width: 1280, height: 800 },
  { width: 760, height: 600 },
];

// How much of a control's text is cut off, in pixels (0 when it all shows):
// for an input its placeholder against the room inside its padding, for a
// select the width the select would need for its options.
function cutOff(control: Locator): Promise<number> {
  return control.evaluate((element) => {
    if (element instanceof HTMLSelectElement) {
      const free = element.cloneNode(true) as HTMLSelectElement;
      free.style.cssText = 'position:absolute; visibility:hidden; width:auto; min-width:0; max-width:none;';
      document.body.append(free);
      const needed = free.getBoundingClientRect().width;
      free.remove();
      return Math.max(0, Math.ceil(needed - element.getBoundingClientRect().width));
    }
    const input = element as HTMLInputElement;
    const style = getComputedStyle(input);
    const context = document.createElement('canvas').getContext('2d')!;
    context.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    const room = input.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    return Math.max(0, Math.ceil(context.measureText(input.placeholder).width - room));
  });
}

async function box(locator: Locator) {
  const found = await locator.boundingBox();
  if (!found) throw new Error('not shown');
  return found;
}

// A check box beside other fields sits on the line of their inputs.
async function expectLevelWith(check: Locator, input: Locator) {
  const [c, i] = [await box(check), await box(input)];
  expect(Math.abs(c.y + c.height / 2 - (i.y + i.height / 2))).toBeLessThan(i.height / 4);
}

async function atEachWidth(page: Page, name: string, check: () => Promise<void>) {
  for (const size of WIDTHS) {
    await page.setViewportSize(size);
    await check();
    await saveScreenshot(page, `${name}-${size.width}`);
  }
}

// Controls of the forms as a new user meets them, at both window widths:
// nothing cut off, check boxes in line with the fields beside them, the
// invoice's two addresses side by side.
describe('form layout', () => {
  const s = ledgerSession();
  const newForm = async (label: string) => {
    await s.page.getByRole('button', { name: 'New', exact: true }).click();
    await s.page.getByRole('menuitem', { name: new RegExp(`^${label}`) }).click();
  };
  const fresh = async () => {
    await s.page.setViewportSize(WIDTHS[0]);
    await s.page.reload();
    await s.page.waitForSelector('html[data-booted="1"]');
  };

  test('the top search shows its whole hint in a common window', async () => {
    const { page } = s;
    await dismissWelcome(page);
    await page.setViewportSize(WIDTHS[0]);
    expect(await cutOff(page.getByRole('searchbox', { name: 'Search' }))).toBe(0);
  });

  test('the invoice: Terms whole, Bill to beside Ship to', async () => {
    const { page } = s;
    const acme = (await s.ok('new_row_id', { table: 'payees' })) as number;
    await s.write({ sql: "INSERT INTO payees (id, name, is_customer, email) VALUES ($1, 'Acme', 1, 'ap@acme.example')", params: [acme] });
    await newForm('Invoice');
    await page.getByRole('heading', { name: 'New invoice' }).waitFor();
    await page.getByLabel('Customer', { exact: true }).fill('Acme');
    await page.getByRole('option', { name: /^Acme/ }).first().click();
    const billTo = page.getByText('Bill to', { exact: true });
    const addAddress = page.getByRole('button', { name: '+ Add address' });
    await atEachWidth(page, 'layout-invoice', async () => {
      expect(await cutOff(page.getByLabel('Terms'))).toBe(0);
      expect((await box(billTo)).y).toBeCloseTo((await box(page.getByText('Ship to', { exact: true }))).y, 0);
      expect((await box(addAddress)).x).toBeCloseTo((await box(billTo)).x, 0);
    });
  });

  test('Print later sits on the line of the fields beside it on the expense form and Pay bills', async () => {
    const { page } = s;
    const [checking, vern] = [
      (await s.ok('new_row_id', { table: 'accounts' })) as number,
      (await s.ok('new_row_id', { table: 'payees' })) as number,
    ];
    await s.write(
      { sql: "INSERT INTO accounts (id, code, name, type, subtype, detail) VALUES ($1, '1000', 'Checking', 'asset', 'bank', 'checking')", params: [checking] },
      { sql: "INSERT INTO payees (id, name, is_vendor) VALUES ($1, 'Vern Supply', 1)", params: [vern] },
    );
    await s.save({
      kind: 'bill', date: '2025-03-01', dueDate: '2025-03-31', reference: 'V-1', payeeId: vern,
      splits: [{ accountId: STARTER.payable, amount: -1000 }, { accountId: STARTER.officeSupplies, amount: 1000 }],
    });
    await fresh();
    await newForm('Expense');
    await page.getByRole('heading', { name: 'New expense' }).waitFor();
    await atEachWidth(page, 'layout-expense', () => expectLevelWith(page.getByLabel('Print later'), page.getByLabel('Ref / check #')));

    await fresh();
    await newForm('Pay bills');
    await page.getByRole('heading', { name: 'Pay bills' }).waitFor();
    await atEachWidth(page, 'layout-pay-bills', () => expectLevelWith(page.getByLabel('Print later'), page.getByLabel('Check # / reference')));
  });

  test("a customer's e-mail field shows its whole hint", async () => {
    const { page } = s;
    await fresh();
    await s.go('Customers', 'Sales');
    await page.getByRole('button', { name: 'New customer', exact: true }).click();
    const dialog = page.locator('dialog.party-form');
    await atEachWidth(page, 'layout-customer', async () => {
      expect(await cutOff(dialog.getByLabel('Email', { exact: true }))).toBe(0);
    });
  });
});
