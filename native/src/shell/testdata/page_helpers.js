// Helpers every window script starts with.
const pause = (ms) => new Promise((done) => setTimeout(done, ms));
async function until(find, tries = 200) {
  for (let i = 0; i < tries; i++) {
    const found = find();
    if (found) return found;
    await pause(50);
  }
  return null;
}
// A bridge command called the way the page calls it; a refusal throws its text.
async function bridgeCall(name, args = {}) {
  const response = await fetch('/ipc/' + encodeURIComponent(name), {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(args),
  });
  const text = await response.text();
  if (response.status !== 200) throw new Error(name + ': ' + text);
  return JSON.parse(text);
}
const buttonNamed = (root, text) => [...root.querySelectorAll('button')].find((b) => b.textContent.trim() === text);
const heading = () => document.querySelector('h1')?.textContent.trim() ?? null;
// The first-start welcome, answered the way a user looking around would.
async function passWelcome() {
  const welcome = await until(() => document.querySelector('dialog.welcome-dialog[open]'), 40);
  if (!welcome) return false;
  welcome.querySelector('input[type=checkbox]').click();
  (await until(() => {
    const button = buttonNamed(welcome, 'Continue without an account');
    return button && !button.disabled && button;
  })).click();
  (await until(() => buttonNamed(welcome, 'Just look around'))).click();
  await until(() => !document.querySelector('dialog.welcome-dialog[open]'));
  return true;
}
// React keeps its own copy of an input's value: set it the way typing does.
function type(input, text) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
  input.focus();
  setter.call(input, text);
  input.dispatchEvent(new Event('input', { bubbles: true }));
}
async function chooseAccount(input, name) {
  type(input, name);
  const option = await until(() => [...document.querySelectorAll('[role=option]')].find((o) => o.textContent.trim().startsWith(name)));
  option.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
  option.click();
  await pause(50);
}
// Through the sidebar, as a user would get there.
const nav = () => document.querySelector('nav[aria-label="Main"]');
async function go(section, label) {
  const toggle = [...nav().querySelectorAll('button.nav-section-toggle')].find((b) => b.textContent.includes(section));
  if (toggle.getAttribute('aria-expanded') !== 'true') toggle.click();
  await pause(50);
  [...nav().querySelectorAll('button.nav-item')].find((b) => b.textContent.trim() === label).click();
}
// Posts a two-line journal entry through the journal page; answers the
// amount the page suggested for the second line and the posted message.
async function postJournal(debitAccount, amount, creditAccount) {
  await go('Books', 'Journal');
  const form = await until(() => document.querySelector('form.journal-form'));
  await chooseAccount(form.querySelector('[aria-label="Account, line 1"]'), debitAccount);
  const debit = form.querySelector('[aria-label="Debit, line 1"]');
  type(debit, amount);
  debit.blur();
  await chooseAccount(form.querySelector('[aria-label="Account, line 2"]'), creditAccount);
  const suggested = (await until(() => form.querySelector('[aria-label="Credit, line 2"]').value || null)) ?? null;
  buttonNamed(form, 'Post transaction').click();
  const posted = (await until(() => form.querySelector('.form-message.ok')?.textContent ?? null)) ?? null;
  return { suggested, posted };
}
// What the overlay names while a drag is held over the window, as a user's
// drag would show it; a target takes drops once its effects have run.
async function dropTargetLabel() {
  const drag = window.__wendrosilDrag;
  const label = await until(() => {
    drag({ type: 'over' });
    return document.querySelector('.drop-overlay')?.textContent ?? null;
  });
  drag({ type: 'leave' });
  return label;
}
