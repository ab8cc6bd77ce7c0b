// Run inside the desktop window once the page has booted (after
// page_helpers.js): adds a checking account from Banking, imports a bank's
// CSV through the import dialog's file input, records one line with a
// category, and answers what it saw as JSON.
const seen = { empty: null, account: null, preview: null, imported: null, added: null, waiting: null };
const toastSaying = (text) => until(() => [...document.querySelectorAll('.toast-message')].find((t) => t.textContent === text)?.textContent ?? null);
async function bankingAction(label) {
  (await until(() => document.querySelector('button[aria-label="More banking actions"]'))).click();
  (await until(() => [...document.querySelectorAll('[role=menuitem]')].find((m) => m.textContent.trim().startsWith(label)))).click();
}

await passWelcome();
await go('Books', 'Banking');
seen.empty = (await until(() => document.querySelector('.banking-page .placeholder-line p')?.textContent ?? null)) ?? null;

await bankingAction('Add account');
const editor = await until(() => document.querySelector('dialog.account-editor[open]'));
type(editor.querySelector('input[data-autofocus]'), 'Checking');
buttonNamed(editor, 'Add account').click();
seen.account = (await until(() => document.querySelector('.account-tab-name')?.textContent.trim() ?? null)) ?? null;

await bankingAction('Import file');
const dialog = await until(() => document.querySelector('dialog.import-bank-file[open]'));
const csv = 'Date,Description,Amount\r\n03/03/2025,COFFEE SHOP,-4.50\r\n03/04/2025,CLIENT PAYMENT,120.00\r\n';
const files = new DataTransfer();
files.items.add(new File([csv], 'march.csv', { type: 'text/csv' }));
const input = dialog.querySelector('input[type=file]');
input.files = files.files;
input.dispatchEvent(new Event('change', { bubbles: true }));
seen.preview = (await until(() => dialog.querySelector('.preview-heading')?.textContent ?? null)) ?? null;
(await until(() => buttonNamed(dialog, 'Import 2'))).click();
seen.imported = await toastSaying('Imported 2 new lines.');

const category = await until(() => document.querySelector('[aria-label="Category for COFFEE SHOP"]'));
await chooseAccount(category, 'Office Supplies');
const row = category.closest('tr');
buttonNamed(row, 'Add').click();
seen.added = await toastSaying('Added COFFEE SHOP.');
seen.waiting = (await until(() => [...document.querySelectorAll('[role=tab]')].find((t) => t.textContent === 'For review (1)')?.textContent ?? null)) ?? null;
return JSON.stringify(seen);
