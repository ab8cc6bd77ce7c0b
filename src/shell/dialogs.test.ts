import { fireEvent, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { commandOf, jsonResponse, stubFetch } from '../testing/fetchStub';
import { filterHint, openDialog, saveDialog } from './dialogs';
import { nameRange } from './pathDialog';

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

// The dialog shows once the back end has named the documents folder.
async function shownPathDialog() {
  await screen.findByRole('dialog');
  return pathDialog();
}

// A back end that names the documents folder, as the shell's path plugin does.
function documentsAt(folder: string) {
  return stubFetch((url, init) => {
    expect(commandOf(url)).toBe('plugin:path|resolve_directory');
    expect(JSON.parse(String(init.body))).toEqual({ directory: 6 });
    return jsonResponse(200, folder);
  });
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

    const { dialog, path } = await shownPathDialog();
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
    documentsAt('/home/pat/Documents');
    const answer = saveDialog({ defaultPath: 'Books.wendrosil' });
    await shownPathDialog();
    act();
    await expect(answer).resolves.toBeNull();
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('answers a list when several files may be chosen', async () => {
    documentsAt('/home/pat/Documents');
    const answer = openDialog({ multiple: true });
    const { dialog, path } = await shownPathDialog();
    expect(within(dialog).getByRole('heading').textContent).toBe('Open');
    fireEvent.change(path, { target: { value: '/tmp/a.csv' } });
    fireEvent.submit(path.form!);
    await expect(answer).resolves.toEqual(['/tmp/a.csv']);
  });

  // A bare name would be a file in whatever folder the program was started
  // from: the dialog writes out the whole path, in the documents folder.
  // Typing at first replaces the name alone, as in a native save panel.
  it.each([
    ['a suggested name', () => saveDialog({ defaultPath: 'Walk Test Co.wendrosil' }), '/home/pat/Documents/Walk Test Co.wendrosil', 'Walk Test Co'],
    ['no suggestion', () => openDialog({}), '/home/pat/Documents/', ''],
  ])('starts in the documents folder with %s', async (_case, show, shown, selected) => {
    const fetch = documentsAt('/home/pat/Documents/');
    void show();
    const { path } = await shownPathDialog();
    expect(path.value).toBe(shown);
    expect(path.value.slice(path.selectionStart ?? 0, path.selectionEnd ?? 0)).toBe(selected);
    expect(fetch).toHaveBeenCalledOnce();
    fireEvent.click(within(pathDialog().dialog).getByRole('button', { name: 'Cancel' }));
  });

  it('keeps the suggestion as it was when the back end names no documents folder', async () => {
    stubFetch(() => jsonResponse(400, "Couldn't find your home folder."));
    const answer = saveDialog({ defaultPath: 'Books.wendrosil' });
    const { dialog, path } = await shownPathDialog();
    expect(path.value).toBe('Books.wendrosil');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    await expect(answer).resolves.toBeNull();
  });

  it.each([
    ['/home/pat/Documents/Acme.wendrosil', 'Acme'],
    ['/home/pat/Documents/Acme Inc.', 'Acme Inc'],
    ['/home/pat/.books', '.books'],
    ['/home/pat/Documents/', ''],
    ['Acme.wendrosil', 'Acme.wendrosil'],
  ])('in %s typing first replaces "%s"', (path, replaced) => {
    const [start, end] = nameRange(path);
    expect(path.slice(start, end)).toBe(replaced);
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
