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
