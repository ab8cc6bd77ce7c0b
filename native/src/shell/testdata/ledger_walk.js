// Run inside the desktop window once the page has booted (after
// page_helpers.js): posts a journal entry through the journal page, then
// opens the account's register from the chart, edits the line in place, and
// answers what it saw as JSON.
const seen = { journal: null, posted: null, suggested: null, register: null, rows: 0, balance: null, saved: null, memo: null };

await passWelcome();

({ suggested: seen.suggested, posted: seen.posted } = await postJournal('Office Supplies', '42.50', "Owner's Equity"));
seen.journal = heading();

await go('Books', 'Chart of Accounts');
const row = await until(() => [...document.querySelectorAll('tbody tr')].find((r) => r.textContent.includes('Office Supplies')));
row.click();
await until(() => heading() === 'Office Supplies');
seen.register = heading();
const lines = await until(() => { const r = document.querySelectorAll('.register-table tbody tr'); return r.length ? r : null; });
seen.rows = lines ? lines.length : 0;
seen.balance = document.querySelector('.balance-box strong')?.textContent ?? null;
lines[0].click();
const strip = await until(() => document.querySelector('.edit-strip'));
const memo = strip.querySelector('input[placeholder="Memo"]');
type(memo, 'Printer paper');
buttonNamed(strip, 'Save').click();
seen.saved = (await until(() => [...document.querySelectorAll('.toast-message')].find((t) => t.textContent === 'Saved.')?.textContent ?? null)) ?? null;
seen.memo = (await until(() => [...document.querySelectorAll('.register-table tbody td')].find((td) => td.textContent === 'Printer paper')?.textContent ?? null)) ?? null;
return JSON.stringify(seen);
