// Run inside the desktop window once the page has booted (after
// page_helpers.js): the company opened at launch is the one made before the
// start; its name is in the top bar and its balance sheet shows what was
// posted to it. Answers what it saw as JSON.
const seen = { company: null, path: null, title: null, equipment: null, equity: null };

seen.company = await until(() => document.querySelector('.company-switcher .company-name')?.textContent ?? null);
seen.path = (await bridgeCall('current_company')).path;

await go('Reports', 'Balance Sheet');
await until(() => heading() === 'Balance Sheet');
seen.title = heading();
const cellOf = (label) => [...document.querySelectorAll('table.statement tr')].find((r) => r.querySelector('.name-cell')?.textContent.trim() === label)?.querySelector('.amount-cell')?.textContent.trim() ?? null;
seen.equipment = await until(() => cellOf('Equipment'));
seen.equity = cellOf("Owner's Equity");
return JSON.stringify(seen);
