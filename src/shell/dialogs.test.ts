import { fireEvent, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { stubFetch } from '../testing/fetchStub';
import { filterHint, openDialog, saveDialog } from './dialogs';

// Browser mode (jsdom serves the page over http): there is no native panel,
// so the shell asks for the path in a dialog of its own.

let page: HTMLElement;

beforeEach(() => {
  page = document.createElement('div');
  page.id = 'root';
  page.innerHTML = '<button>Open company…</button>';
  document.body.append(page);
});

afterEach(() => {
  page.remove();
});

function pathDialog() {
  const dialog = screen.getByRole('dialog');
  return { dialog, path: within(dialog).getByLabelText('Path') as HTMLInputElement };
}

describe('the browser-mode path dialog', () => {
  it('answers the typed path and asks the back end nothing', async () => {
    const fetch = stubFetch(() => {
      throw new Error('No bridge call was expected.');
    });
    const answer = openDialog({
      title: 'Open a company',
      defaultPath: '/home/pat/Books.wendrosil',
      filters: [{ name: 'Wendrosil company', extensions: ['wendrosil'] }],
    });

    const { dialog, path } = pathDialog();
    expect(within(dialog).getByRole('heading').textContent).toBe('Open a company');
    expect(within(dialog).getByText('Wendrosil company (.wendrosil)')).toBeTruthy();
    expect(path.value).toBe('/home/pat/Books.wendrosil');
    expect(document.activeElement).toBe(path);
    // The page behind is out of reach while the dialog is open.
    expect(page.hasAttribute('inert')).toBe(true);

    fireEvent.change(path, { target: { value: '  /home/pat/Other books.wendrosil ' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'OK' }));

    await expect(answer).resolves.toBe('/home/pat/Other books.wendrosil');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(page.hasAttribute('inert')).toBe(false);
    expect(fetch).not.toHaveBeenCalled();
  });

  it.each([
    ['Cancel', () => fireEvent.click(within(pathDialog().dialog).getByRole('button', { name: 'Cancel' }))],
    ['Escape', () => fireEvent.keyDown(pathDialog().path, { key: 'Escape' })],
    [
      'OK with an empty path',
      () => {
        fireEvent.change(pathDialog().path, { target: { value: '   ' } });
        fireEvent.click(within(pathDialog().dialog).getByRole('button', { name: 'OK' }));
      },
    ],
  ])('answers null after %s', async (_case, act) => {
    const answer = saveDialog({ defaultPath: 'Books.wendrosil' });
    act();
    await expect(answer).resolves.toBeNull();
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('answers a list when several files may be chosen', async () => {
    const answer = openDialog({ multiple: true });
    const { dialog, path } = pathDialog();
    expect(within(dialog).getByRole('heading').textContent).toBe('Open');
    fireEvent.change(path, { target: { value: '/tmp/a.csv' } });
    fireEvent.submit(path.form!);
    await expect(answer).resolves.toEqual(['/tmp/a.csv']);
  });

  it('describes several filters on one line', () => {
    expect(
      filterHint([
        { name: 'Bank statements', extensions: ['csv', 'ofx'] },
        { name: 'Spreadsheets', extensions: ['xlsx'] },
      ]),
    ).toBe('Bank statements (.csv, .ofx); Spreadsheets (.xlsx)');
  });
});
