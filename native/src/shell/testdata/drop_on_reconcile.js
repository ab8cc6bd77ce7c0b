// Run inside the desktop window once the page has booted (after
// page_helpers.js and lines setting REFUSED_URIS and STATEMENT_URIS): makes
// a bank account, opens its reconcile page from its register, drops a file
// that isn't a statement and then a statement PDF on the window, and answers
// what the page shows.
const seen = { heading: null, overLabel: null, refused: null, attached: null, banner: null, date: null, ending: null };
const call = async (name, args) => {
  const answer = await fetch(`/ipc/${name}`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(args) });
  return answer.json();
};

await passWelcome();
const id = await call('new_row_id', { table: 'accounts' });
await call('save_together', {
  writes: [{ sql: "INSERT INTO accounts (id, code, name, type, subtype, account_last4) VALUES ($1, '1010', 'Reserve', 'asset', 'bank', '4821')", params: [id] }],
});
await go('Books', 'Chart of Accounts');
(await until(() => [...document.querySelectorAll('tr')].find((row) => row.textContent.includes('Reserve')))).click();
(await until(() => buttonNamed(document, 'Reconcile'))).click();
seen.heading = (await until(() => (heading()?.startsWith('Reconcile:') ? heading() : null))) ?? heading();
await until(() => document.querySelector('.reconcile-summary'));

// The page takes drops once its effects have run.
seen.overLabel = await dropTargetLabel();

window.webkit.messageHandlers.wendrosilTestDrop.postMessage(REFUSED_URIS);
seen.refused = await until(() => document.querySelector('.reconcile-page .form-error')?.textContent ?? null);

window.webkit.messageHandlers.wendrosilTestDrop.postMessage(STATEMENT_URIS);
seen.attached = await until(() => document.querySelector('.reconcile-statement .statement-name')?.textContent ?? null);
// Reading recognises the page's text as well as taking its text layer.
seen.banner = await until(() => {
  const text = document.querySelector('.reconcile-reading')?.textContent ?? '';
  return text.startsWith('Read ') || text.startsWith("Couldn't") ? text : null;
}, 1200);
const field = (label) => [...document.querySelectorAll('label.field')].find((l) => l.textContent.startsWith(label))?.querySelector('input');
seen.date = field('Statement ending date')?.value ?? null;
seen.ending = field('Statement ending balance')?.value ?? null;
return JSON.stringify(seen);
