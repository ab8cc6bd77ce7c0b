import { fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { commandOf, headerOf, jsonResponse, stubFetch } from '../testing/fetchStub';
import { PANEL_ANSWER_PATH, showPanel, type PanelRequest } from './pagePanels';

// Browser mode: the back end asks the page to show a file panel and waits
// for the answer posted with the request's id.

const saveRequest: PanelRequest = {
  id: 'a1b2c3',
  kind: 'save',
  fileName: 'Profit and loss.csv',
  filterName: 'CSV spreadsheet',
  extensions: ['csv'],
  multiple: false,
};

// The dialog shows once the back end has named the documents folder.
async function pathDialog() {
  const dialog = await screen.findByRole('dialog');
  return { dialog, path: within(dialog).getByLabelText('Path') as HTMLInputElement };
}

// A back end that names the documents folder and takes the panel's answer
// with `answer`.
function backEnd(answer: () => Response) {
  return stubFetch((url) =>
    commandOf(url) === 'plugin:path|resolve_directory' ? jsonResponse(200, '/home/pat/Documents') : answer(),
  );
}

function postedAnswer(fetch: ReturnType<typeof stubFetch>) {
  const posts = fetch.mock.calls.filter(([url]) => url === PANEL_ANSWER_PATH);
  expect(posts).toHaveLength(1);
  const [url, init] = posts[0];
  expect(url).toBe(PANEL_ANSWER_PATH);
  expect(init.method).toBe('POST');
  return { body: JSON.parse(String(init.body)) as unknown, init };
}

describe('answering a panel request', () => {
  it('suggests the name in the documents folder, shows the filter and posts the chosen path with the id', async () => {
    const fetch = backEnd(() => jsonResponse(200, null));
    const done = showPanel(saveRequest);

    const { dialog, path } = await pathDialog();
    expect(within(dialog).getByRole('heading').textContent).toBe('Save');
    expect(within(dialog).getByText('CSV spreadsheet (.csv)')).toBeTruthy();
    expect(path.value).toBe('/home/pat/Documents/Profit and loss.csv');
    fireEvent.change(path, { target: { value: '/home/pat/Exports/Profit and loss.csv' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'OK' }));
    await done;

    const { body, init } = postedAnswer(fetch);
    expect(body).toEqual({ id: 'a1b2c3', paths: ['/home/pat/Exports/Profit and loss.csv'] });
    expect(headerOf(init, 'Content-Type')).toBe('application/json');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('posts null when the user cancels an open panel, which has no filter without extensions', async () => {
    const fetch = backEnd(() => jsonResponse(200, null));
    const done = showPanel({ ...saveRequest, kind: 'open', fileName: null, extensions: [], multiple: true });

    const { dialog, path } = await pathDialog();
    expect(within(dialog).getByRole('heading').textContent).toBe('Open');
    expect(dialog.querySelector('.shell-path-hint')).toBeNull();
    expect(path.value).toBe('/home/pat/Documents/');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    await done;

    expect(postedAnswer(fetch).body).toEqual({ id: 'a1b2c3', paths: null });
  });

  it('lets a refused answer (a panel that timed out) end quietly', async () => {
    backEnd(() => jsonResponse(400, 'That file panel is no longer open.'));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const done = showPanel(saveRequest);
    fireEvent.click(within((await pathDialog()).dialog).getByRole('button', { name: 'OK' }));
    await expect(done).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledOnce();
  });
});
