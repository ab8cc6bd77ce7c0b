// Run inside the desktop window once the page has booted (after
// page_helpers.js): goes through the first start, every sidebar entry, the
// go-to search and the company file page, and answers what it saw as JSON.
const seen = { welcome: false, home: null, entries: [], goTo: null, companyPage: null, backupsBefore: 0, backupsAfter: 0 };

seen.welcome = await passWelcome();
seen.home = heading();

const current = () => nav().querySelector('[aria-current="page"]')?.textContent.trim() ?? null;
const sectionName = (toggle) => toggle.querySelector('.nav-section-name')?.textContent.trim();
const toggleOf = (section) => [...nav().querySelectorAll('button.nav-section-toggle')].find((b) => sectionName(b) === section);
const sections = [...nav().querySelectorAll('button.nav-section-toggle')].map(sectionName);
const walk = [[null, [...nav().querySelectorAll(':scope > * button.nav-item, button.nav-item')].slice(0, 1).map((b) => b.textContent.trim())]];
for (const section of sections) {
  const toggle = () => toggleOf(section);
  if (toggle().getAttribute('aria-expanded') !== 'true') toggle().click();
  await pause(50);
  const items = [...toggle().parentElement.querySelectorAll('button.nav-item')].map((b) => b.textContent.trim());
  walk.push([section, items]);
}
for (const [section, items] of walk) {
  for (const label of items) {
    const toggle = section && toggleOf(section);
    if (toggle && toggle.getAttribute('aria-expanded') !== 'true') toggle.click();
    await pause(20);
    const scope = toggle ? toggle.parentElement : nav();
    [...scope.querySelectorAll('button.nav-item')].find((b) => b.textContent.trim() === label).click();
    await until(() => current() === label, 40);
    // An area's pages load the first time one opens: wait for the page to draw.
    const shown = () => document.querySelector('.page-placeholder .placeholder-line')?.textContent ?? heading();
    seen.entries.push({ label, current: current(), shows: (await until(shown, 100)) ?? null });
  }
}

window.dispatchEvent(new KeyboardEvent('keydown', { key: 'k', code: 'KeyK', ctrlKey: true, bubbles: true }));
await pause(200);
seen.goTo = document.activeElement?.getAttribute('aria-label') ?? null;
document.activeElement?.blur();

document.querySelector('button[title="Switch company or open settings"]').click();
(await until(() => [...document.querySelectorAll('[role=menuitem]')].find((m) => m.textContent.trim() === 'Backups and company file…'))).click();
await until(() => heading() === 'Company file & backups');
seen.companyPage = heading();
const rows = () => document.querySelectorAll('.backups-table tbody tr').length;
seen.backupsBefore = await until(() => rows()) ?? 0;
buttonNamed(document, 'Back up now').click();
seen.backupsAfter = await until(() => (rows() > seen.backupsBefore ? rows() : 0)) ?? rows();
return JSON.stringify(seen);
