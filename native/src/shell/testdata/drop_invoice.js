// Run inside the desktop window once the page has booted (after
// page_helpers.js and a line setting DROPPED_URIS): opens a new invoice,
// drops an invoice PDF on the window through the test hook, and fills the
// invoice from the banner it offers. Answers what the banner and the filled
// form showed.
const seen = { overLabel: null, banner: null, fillLabel: null, filled: null, number: null, customer: null, description: null, pending: null };

await passWelcome();
await bridgeCall('save_together', {
  writes: [{ sql: "INSERT INTO payees (id, name, is_customer) VALUES ($1, 'Birch Cafe', 1)", params: [await bridgeCall('new_row_id', { table: 'payees' })] }],
});
(await until(() => document.querySelector('button.new-button'))).click();
const item = await until(() => [...document.querySelectorAll('[role=menuitem]')].find((m) => m.querySelector('span')?.textContent.trim() === 'Invoice'));
item.click();
await until(() => heading() === 'New invoice');
await until(() => document.querySelector('.attachments-panel'));
seen.overLabel = await dropTargetLabel();

window.webkit.messageHandlers.wendrosilTestDrop.postMessage(DROPPED_URIS);
const banner = await until(() => document.querySelector('.dropped-invoice p'), 400);
seen.banner = banner?.textContent ?? null;
const fill = document.querySelector('.dropped-invoice button.primary');
seen.fillLabel = fill?.textContent ?? null;
fill?.click();
seen.filled = (await until(() => document.querySelector('.form-message.ok')?.textContent ?? null)) ?? null;
const labelled = (text) => [...document.querySelectorAll('label.field')].find((l) => l.querySelector('span')?.textContent === text);
seen.number = labelled('Invoice #')?.querySelector('input')?.value ?? null;
seen.customer = document.querySelector('input[aria-label="Customer"]')?.value ?? null;
seen.description = document.querySelector('[aria-label="Description 1"]')?.value ?? null;
seen.pending = [...document.querySelectorAll('.attachment-pending .attachment-name')].map((n) => n.textContent);
return JSON.stringify(seen);
