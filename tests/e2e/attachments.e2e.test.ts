// Attachments and document reading through the bridge in browser mode: files
// picked in the page's own panel are stored under their readable names, the
// first store shows where they went, and receipts and PDFs are read.
import { chmodSync, copyFileSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, test } from 'vitest';
import { browserSession, repoRoot, type RunningApp } from './harness';
import { textPdf } from './textPdf';

const NOT_PICKED = 'Choose the file again (Wendrosil only opens and saves files you pick or drop on it).';
const BULLETS = '\u2022\u2022';

// A recording stand-in for the desktop's opener, first on the app's PATH.
const openerBin = join(repoRoot, 'test-results', 'attachments-opener');
mkdirSync(openerBin, { recursive: true });
writeFileSync(join(openerBin, 'xdg-open'), '#!/bin/sh\nexit 0\n');
chmodSync(join(openerBin, 'xdg-open'), 0o755);
process.env.PATH = `${openerBin}:${process.env.PATH}`;

describe('attachments in browser mode', () => {
  const session = browserSession();
  let app: RunningApp;
  let page: Page;
  let db: string;
  let folder: string;
  let files: string;

  beforeAll(async () => {
    ({ app, page } = session);
    const company = (await app.call('current_company')).body as { url: string; path: string };
    db = company.url;
    folder = join(company.path, '..', 'wendrosil attachments');
    files = join(app.home, 'Downloads');
    mkdirSync(files, { recursive: true });
  });

  const sql = (query: string, values: unknown[] = []) => app.call('plugin:sql|execute', { db, query, values });
  const select = async (query: string, values: unknown[] = []) =>
    (await app.call('plugin:sql|select', { db, query, values })).body as Record<string, unknown>[];

  // Chooses the file in the page's open panel, as the user would.
  async function pick(path: string): Promise<void> {
    const picked = app.call('pick_open_paths', { multiple: false });
    const panel = page.getByRole('dialog', { name: 'Open' });
    await panel.waitFor();
    await panel.getByLabel('Path').fill(path);
    await panel.getByRole('button', { name: 'OK' }).click();
    expect(await picked).toEqual({ status: 200, body: [path] });
  }

  function file(name: string, bytes: string | Buffer = `%PDF-1.4 ${name}`): string {
    const path = join(files, name);
    writeFileSync(path, bytes);
    return path;
  }

  test('the first stored file names its folder once; the worked examples keep their names', async () => {
    expect(await app.call('show_attachments_folder')).toEqual({ status: 400, body: 'This company has no attachments yet.' });
    await sql(
      "INSERT INTO transactions (id, date, kind) VALUES (501, '2025-03-14', 'expense');" +
        "INSERT INTO splits (transaction_id, account_id, amount) SELECT 501, id, 8620 FROM accounts ORDER BY id LIMIT 1;" +
        "INSERT INTO splits (transaction_id, account_id, amount) SELECT 501, id, -8620 FROM accounts ORDER BY id DESC LIMIT 1;" +
        "INSERT INTO payees (id, name, is_vendor) VALUES (601, 'Acme Supply', 1);" +
        "INSERT INTO transactions (id, date, kind, payee_id, reference) VALUES (502, '2025-03-14', 'bill', 601, 'INV-1042');" +
        "INSERT INTO splits (transaction_id, account_id, amount) SELECT 502, id, 8620 FROM accounts ORDER BY id LIMIT 1;" +
        "INSERT INTO splits (transaction_id, account_id, amount) SELECT 502, id, -8620 FROM accounts ORDER BY id DESC LIMIT 1;" +
        "INSERT INTO accounts (id, name, type, account_last4) VALUES (701, 'Business Checking', 'asset', '1234');" +
        "INSERT INTO reconciliations (id, account_id, statement_date, statement_balance) VALUES (801, 701, '2025-01-31', 0);",
    );
    const receipt = file('receipt.pdf');
    expect(await app.call('add_attachment', { transactionId: 501, path: receipt })).toEqual({ status: 400, body: NOT_PICKED });
    await pick(receipt);

    const added = await app.call('add_attachment', { transactionId: 501, path: receipt });
    expect(added.status).toBe(200);
    expect(Object.keys(added.body as object)).toEqual(['id', 'transaction_id', 'file_name', 'size']);
    expect(added.body).toMatchObject({ transaction_id: 501, file_name: 'receipt.pdf', size: 20 });

    const notice = page.locator('dialog[open]', { hasText: 'Where attachments are saved' });
    await expect(notice.getByRole('heading').textContent()).resolves.toBe('Where attachments are saved');
    await expect(notice.getByText(/^Attachments are copied into the/).textContent()).resolves.toBe(
      'Attachments are copied into the wendrosil attachments folder, next to your company file.',
    );
    await notice.getByRole('button', { name: 'Show in your files' }).click();
    await notice.getByRole('button', { name: 'OK' }).click();
    await notice.waitFor({ state: 'hidden' });

    const bill = file('Scan.PDF');
    const w9 = file('W9 Acme.pdf');
    const statement = file('Statement.PDF');
    for (const path of [bill, w9, statement]) await pick(path);
    expect((await app.call('add_attachment', { transactionId: 502, path: bill })).status).toBe(200);
    expect((await app.call('add_payee_attachment', { payeeId: 601, path: w9 })).status).toBe(200);
    expect(await app.call('attach_statement', { reconciliationId: 801, path: statement })).toEqual({ status: 200, body: null });
    for (const stored of [
      'Expenses/2025/03/2025-03-14 Expense 86.20.pdf',
      'Bills/2025/03/2025-03-14 Acme Supply INV-1042 86.20.pdf',
      'Vendors/Acme Supply/W9 Acme.pdf',
      `Statements/2025/01/2025-01-31 Business Checking ${BULLETS}1234.pdf`,
    ])
      expect(existsSync(join(folder, stored)), stored).toBe(true);
    expect(await select('SELECT stored_name FROM attachments ORDER BY id')).toEqual([
      { stored_name: 'Expenses/2025/03/2025-03-14 Expense 86.20.pdf' },
      { stored_name: 'Bills/2025/03/2025-03-14 Acme Supply INV-1042 86.20.pdf' },
    ]);
    // The folder existed by then: no second notice.
    await page.waitForTimeout(500);
    expect(await page.locator('dialog[open]', { hasText: 'Where attachments are saved' }).count()).toBe(0);
    expect(await app.call('show_attachments_folder')).toEqual({ status: 200, body: null });
  });

  test('each failure is answered where its situation is made', async () => {
    const path = file('lonely.pdf');
    await pick(path);
    const cases: [string, Record<string, unknown>, string][] = [
      ['add_attachment', { transactionId: 9999, path }, 'Save the transaction before attaching files.'],
      ['add_payee_attachment', { payeeId: 9999, path }, 'That contact no longer exists.'],
      ['attach_statement', { reconciliationId: 9999, path }, 'That reconciliation no longer exists.'],
      ['open_attachment', { id: 9999 }, 'That attachment no longer exists.'],
      ['open_payee_attachment', { id: 9999 }, 'That attachment no longer exists.'],
      ['read_attachment', { id: 9999 }, 'That attachment no longer exists.'],
      ['open_statement', { reconciliationId: 9999 }, 'No statement is attached to that reconciliation.'],
      ['add_payee_attachment', { payeeId: 601, path: join(files, 'never picked.pdf') }, NOT_PICKED],
      ['attach_statement', { reconciliationId: 801, path: join(files, 'never picked.pdf') }, NOT_PICKED],
      ['read_document', { path: join(files, 'never picked.png') }, NOT_PICKED],
      ['pdf_text', {}, 'No file to read.'],
      ['pdf_text', { path: join(files, 'never picked.pdf') }, NOT_PICKED],
      ['pdf_text', { bytes: [1, 2, 3] }, "Couldn't open that PDF."],
    ];
    for (const [command, args, text] of cases) expect(await app.call(command, args), command).toEqual({ status: 400, body: text });

    const gif = file('receipt.gif', 'GIF89a');
    await pick(gif);
    expect(await app.call('read_document', { path: gif })).toEqual({
      status: 400,
      body: 'Wendrosil can read PDFs and photos (PNG, JPEG, HEIC, TIFF).',
    });
    // A stored file deleted by hand.
    const [{ id }] = await select("SELECT id FROM attachments WHERE stored_name LIKE 'Bills/%'");
    const missing = join(folder, 'Bills/2025/03/2025-03-14 Acme Supply INV-1042 86.20.pdf');
    rmSync(missing);
    expect(await app.call('open_attachment', { id })).toEqual({
      status: 400,
      body: `The file is missing from ${join(folder, 'Bills/2025/03')}. If the company file was moved, move its attachments folder with it.`,
    });
  });

  test('receipt photos read with the total on its line; PDFs give pages then text, by path and by bytes', async () => {
    for (const name of ['receipt.png', 'receipt-photo.jpg', 'receipt-tilted.jpg', 'receipt.tif']) {
      const path = join(files, name);
      copyFileSync(join(repoRoot, 'native/src/ocr/testdata', name), path);
      await pick(path);
      const read = await app.call('read_document', { path });
      expect(read.status, name).toBe(200);
      const text = String(read.body);
      expect(text, name).toContain('BRAMBLEWOOD GROCERY');
      expect(text, name).toContain('03/14/2025');
      expect(text.split('\n').some((line) => /^TOTAL\s+43\.57$/.test(line.trim())), `${name}:\n${text}`).toBe(true);
    }

    const five = file('five.pdf', textPdf([1, 2, 3, 4, 5].map((n) => [`STATEMENT PAGE ${n}`])));
    await pick(five);
    const read = String((await app.call('read_document', { path: five })).body);
    for (const n of [1, 2, 3, 4, 5]) expect(read.split(`STATEMENT PAGE ${n}`).length - 1, read).toBe(n <= 3 ? 2 : 1);
    const byPath = await app.call('pdf_text', { path: five });
    expect(byPath.status).toBe(200);
    expect(String(byPath.body)).toMatch(/^STATEMENT PAGE 1\s*\nSTATEMENT PAGE 2/);
    expect(await app.call('pdf_text', { bytes: [...readFileSync(five)] })).toEqual(byPath);
  }, 300_000);
});
