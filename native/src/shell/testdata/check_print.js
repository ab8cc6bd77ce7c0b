// Run inside the desktop window once the page has booted (after
// page_helpers.js): queues one check through the bridge, prints it from the
// Expenses page's Print checks dialog and waits for the printout the export
// double writes; answers what the dialog asked afterwards. PRINTOUT, the
// printout's path, is set before this script by the test.
const call = bridgeCall;
const labelled = (root, text) =>
  [...root.querySelectorAll('label')].find((l) => l.querySelector('span')?.textContent.trim() === text)?.querySelector('input, select');
const seen = { banner: null, question: null, printout: 0 };

await passWelcome();
const checking = await call('new_row_id', { table: 'accounts' });
const vendor = await call('new_row_id', { table: 'payees' });
await call('save_together', {
  writes: [
    { sql: "INSERT INTO accounts (id, code, name, type, subtype) VALUES ($1, '1000', 'Checking', 'asset', 'bank')", params: [checking] },
    { sql: "INSERT INTO payees (id, name, is_vendor, address) VALUES ($1, 'Vern Supply', 1, '12 Mill Road')", params: [vendor] },
  ],
});
const officeSupplies = (await call('plugin:sql|select', {
  db: (await call('current_company')).url,
  query: "SELECT id FROM accounts WHERE name = 'Office Supplies'",
  values: [],
}))[0].id;
await call('save_transaction', {
  id: null,
  txn: {
    kind: 'expense', date: '2025-03-14', payeeId: vendor,
    splits: [{ accountId: checking, amount: -123456 }, { accountId: officeSupplies, amount: 123456, memo: 'Paper' }],
  },
  also: [{ sql: 'INSERT INTO checks_to_print (transaction_id) VALUES ($1)', params: [{ savedId: true }] }],
});

const toggle = [...nav().querySelectorAll('button.nav-section-toggle')].find((b) => b.textContent.includes('Purchases'));
if (toggle.getAttribute('aria-expanded') !== 'true') toggle.click();
await pause(50);
[...nav().querySelectorAll('button.nav-item')].find((b) => b.textContent.trim() === 'Expenses').click();
const banner = await until(() => document.querySelector('.checks-waiting'));
seen.banner = banner?.querySelector('span')?.textContent ?? null;
buttonNamed(banner, 'Print checks').click();
const dialog = await until(() => document.querySelector('dialog.print-checks-dialog[open]'));
const first = await until(() => labelled(dialog, 'First check number'));
await until(() => first.value !== '');
type(first, '1001');
(await until(() => buttonNamed(dialog, 'Print 1 check'))).click();
const question = await until(() => [...dialog.querySelectorAll('p')].find((p) => p.textContent.startsWith('Did ')), 600);
seen.question = question?.textContent ?? null;
// The export double writes the printout after the print call has answered.
for (let i = 0; i < 300 && !seen.printout; i++) {
  seen.printout = await call('file_size', { path: PRINTOUT }).catch(() => 0);
  if (!seen.printout) await pause(100);
}
return JSON.stringify(seen);
