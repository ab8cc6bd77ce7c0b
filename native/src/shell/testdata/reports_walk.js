// Run inside the desktop window once the page has booted (after
// page_helpers.js): posts an expense through the journal page, then opens
// the profit and loss from the sidebar on both bases, and answers what it
// saw as JSON.
const seen = { title: null, meta: null, supplies: null, net: null, cashMeta: null };

await passWelcome();
await postJournal('Office Supplies', '42.50', "Owner's Equity");

await go('Reports', 'Profit & Loss');
await until(() => heading() === 'Profit & Loss');
seen.title = heading();
const cellOf = (label) => [...document.querySelectorAll('table.statement tr')].find((r) => r.querySelector('.name-cell')?.textContent.trim() === label)?.querySelector('.amount-cell')?.textContent.trim() ?? null;
seen.supplies = await until(() => cellOf('Office Supplies'));
seen.net = cellOf('Net loss');
seen.meta = document.querySelector('.report-meta')?.textContent ?? null;
buttonNamed(document, 'Customize').click();
const panel = await until(() => document.querySelector('.customize-panel'));
buttonNamed(panel.querySelector('[aria-label="Basis"]'), 'Cash').click();
seen.cashMeta = await until(() => { const text = document.querySelector('.report-meta')?.textContent ?? ''; return text.includes('Cash basis') ? text : null; });
return JSON.stringify(seen);
