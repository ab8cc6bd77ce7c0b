// The update row against a stand-in back end: what the row and its button
// say before, during and after a check.
import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { fakeBackEnd, settle } from '../testing/fakeBackEnd';
import { UpdateRow } from './UpdateRow';

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((ok, fail) => ((resolve = ok), (reject = fail)));
  return { promise, resolve, reject };
}

const row = () => screen.getByRole('status').textContent;
const button = () => screen.getByRole('button') as HTMLButtonElement;

describe('UpdateRow', () => {
  it('shows the version, then "Checking…", "Downloading…" once a release is found, and the answer', async () => {
    const user = userEvent.setup();
    const check = deferred<string>();
    const back = fakeBackEnd({ 'plugin:app|version': () => '1.4.0', check_for_update: () => check.promise });
    render(<UpdateRow />);
    await screen.findByText('Wendrosil 1.4.0');
    expect(button().textContent).toBe('Check for updates');

    await user.click(button());
    expect(button().textContent).toBe('Checking…');
    expect(button().disabled).toBe(true);
    await settle();
    back.emit('update-found', '1.5.0');
    await screen.findByText('Found Wendrosil 1.5.0. Downloading…');
    expect(button().textContent).toBe('Downloading…');

    check.resolve("Downloaded Wendrosil 1.5.0. Restart when you're ready to start using it.");
    await screen.findByText("Downloaded Wendrosil 1.5.0. Restart when you're ready to start using it.");
    expect(button().textContent).toBe('Check for updates');
    expect(button().disabled).toBe(false);
  });

  it('shows a failed check as the row, and clears it when checking again', async () => {
    const user = userEvent.setup();
    const answers = [
      () => {
        throw "Couldn't check for updates: updates.example didn't answer. Check your internet connection and try again.";
      },
      () => 'Wendrosil 1.4.0 is the newest version.',
    ];
    const second = deferred<void>();
    fakeBackEnd({
      'plugin:app|version': () => '1.4.0',
      check_for_update: async () => {
        const answer = answers.shift()!;
        if (answers.length === 0) await second.promise;
        return answer();
      },
    });
    render(<UpdateRow />);
    await user.click(await screen.findByRole('button', { name: 'Check for updates' }));
    await screen.findByText("Couldn't check for updates: updates.example didn't answer. Check your internet connection and try again.");

    await user.click(button());
    expect(row()).toBe('Wendrosil 1.4.0');
    second.resolve();
    await screen.findByText('Wendrosil 1.4.0 is the newest version.');
  });
});
