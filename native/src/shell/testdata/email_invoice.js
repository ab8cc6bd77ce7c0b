// Run inside the desktop window once the page has booted (after
// page_helpers.js): saves invoice 1001/2 for a customer whose e-mail field
// holds ",a@x.com, ,b@y.com", opens it from the invoice list, goes to its
// printed page with "Print / PDF" and presses "Email", as a user would.
// Answers the company's name, the printed page's heading and the result line.
const call = bridgeCall;
const select = async (query) => call('plugin:sql|select', { db: (await call('current_company')).url, query, values: [] });
const seen = { company: null, printed: null, result: null };

await passWelcome();
seen.company = (await select('SELECT name FROM company WHERE id = 1'))[0].name;
const customer = await call('new_row_id', { table: 'payees' });
await call('save_together', {
  writes: [
    {
      sql: "INSERT INTO payees (id, name, is_customer, address, email) VALUES ($1, 'Birch Cafe', 1, '4 Elm Street', ',a@x.com, ,b@y.com')",
      params: [customer],
    },
  ],
});
const receivable = (await select("SELECT id FROM accounts WHERE subtype = 'receivable' ORDER BY id LIMIT 1"))[0].id;
const income = (await select("SELECT id FROM accounts WHERE type = 'income' ORDER BY code LIMIT 1"))[0].id;
await call('save_transaction', {
  id: null,
  txn: {
    kind: 'invoice', date: '2025-05-14', dueDate: '2025-06-13', reference: '1001/2', payeeId: customer,
    splits: [
      { accountId: receivable, amount: 2144 },
      { accountId: income, amount: -2144, memo: 'Catering platter', quantity: 1, unitPrice: 2144 },
    ],
  },
});

await go('Sales', 'Invoices');
(await until(() => buttonNamed(document, '1001/2'))).click();
(await until(() => buttonNamed(document, 'Print / PDF'))).click();
const page = await until(() => document.querySelector('.invoice-print-page article'));
seen.printed = page?.querySelector('.document-kind')?.textContent ?? null;
await until(() => buttonNamed(document, 'Email'));
buttonNamed(document, 'Email').click();
const result = await until(() => document.querySelector('.document-toolbar [role=status]'), 600);
seen.result = result?.textContent ?? null;
return JSON.stringify(seen);
