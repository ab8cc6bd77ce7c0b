// Run inside the desktop window once the page has booted (after
// page_helpers.js and a line setting DROPPED_URIS): opens a new transfer,
// drops the files on the window through the test hook, and answers what the
// form's attachments panel then holds.
const seen = { heading: null, overLabel: null, pending: [], error: null };

await passWelcome();
(await until(() => document.querySelector('button.new-button'))).click();
const item = await until(() => [...document.querySelectorAll('[role=menuitem]')].find((m) => m.querySelector('span')?.textContent.trim() === 'Transfer'));
item.click();
seen.heading = await until(() => (heading() === 'New transfer' ? heading() : null));
await until(() => document.querySelector('.attachments-panel'));

// The panel takes drops once its effects have run.
seen.overLabel = await dropTargetLabel();

window.webkit.messageHandlers.wendrosilTestDrop.postMessage(DROPPED_URIS);
const pending = await until(() => {
  const names = [...document.querySelectorAll('.attachment-pending .attachment-name')].map((n) => n.textContent);
  return names.length ? names : null;
});
seen.pending = pending ?? [];
seen.error = document.querySelector('.attachments-panel .form-error')?.textContent ?? null;
return JSON.stringify(seen);
