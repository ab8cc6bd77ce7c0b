import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { resetDatabaseForTests } from '../db/database';
import { fakeBackEnd, TEST_COMPANY } from '../testing/fakeBackEnd';
import type { PayeeFileRow } from './commands';
import { handleWindowDrag, resetDropsForTests } from './drops';
import { PayeeFilesPanel } from './PayeeFilesPanel';

const HINT = 'W-9s, certificates of insurance, contracts.';

function vendorFiles(rows: PayeeFileRow[]) {
  let nextId = 50;
  return fakeBackEnd({
    current_company: () => TEST_COMPANY,
    'plugin:sql|select': ({ query, values }) => {
      expect(query).toBe(
        'SELECT id, payee_id, file_name, size, added_at FROM payee_attachments WHERE payee_id = $1 ORDER BY added_at DESC, id DESC',
      );
      return rows.filter((row) => row.payee_id === (values as number[])[0]).reverse();
    },
    add_payee_attachment: ({ payeeId, path }) => {
      const name = String(path).split('/').pop()!;
      if (name === 'gone.pdf') throw 'That contact no longer exists.';
      rows.push({ id: nextId, payee_id: Number(payeeId), file_name: name, size: 90_000, added_at: '2025-03-14 16:20:00' });
      return nextId++;
    },
    remove_payee_attachment: ({ id }) => {
      rows.splice(rows.findIndex((r) => r.id === id), 1);
      return null;
    },
    open_payee_attachment: () => {
      throw "That attachment's location isn't inside the company's attachments folder, so it wasn't opened.";
    },
    pick_open_paths: () => ['/home/pat/W9 Acme.pdf'],
  });
}

const rowTexts = () => [...document.querySelectorAll('.attachment-list li')].map((li) => li.textContent);

beforeEach(() => resetDatabaseForTests());
afterEach(() => resetDropsForTests());

describe('PayeeFilesPanel', () => {
  it('shows the hint until a file is added, then the files newest first with size and date', async () => {
    const back = vendorFiles([]);
    render(<PayeeFilesPanel payeeId={3} hint={HINT} />);
    expect(await screen.findByText(`${HINT} Or drop files onto this window.`)).toBeTruthy();
    expect(screen.getByRole('button', { name: 'About files' }).title).toBe('About files');
    expect(screen.getByRole('button', { name: '+ Add file' }).hasAttribute('data-writes')).toBe(true);

    fireEvent.click(screen.getByRole('button', { name: '+ Add file' }));
    await waitFor(() => expect(rowTexts()).toEqual(['W9 Acme.pdf88 KB · added 03/14/2025×']));
    expect(back.callsOf('pick_open_paths')).toEqual([{ multiple: true }]);
    expect(back.callsOf('add_payee_attachment')).toEqual([{ payeeId: 3, path: '/home/pat/W9 Acme.pdf' }]);

    act(() => handleWindowDrag({ type: 'drop', paths: ['/home/pat/COI 2025.pdf'] }));
    await waitFor(() => expect(rowTexts().map((t) => t?.split('88 KB')[0])).toEqual(['COI 2025.pdf', 'W9 Acme.pdf']));
    expect(document.querySelector('.attachments-head .muted')?.textContent).toBe('2');
  });

  it('stops at the first failure, shows it, and still reloads', async () => {
    const back = vendorFiles([]);
    render(<PayeeFilesPanel payeeId={3} hint={HINT} />);
    await screen.findByText(`${HINT} Or drop files onto this window.`);
    act(() => handleWindowDrag({ type: 'drop', paths: ['/home/pat/a.pdf', '/home/pat/gone.pdf', '/home/pat/c.pdf'] }));
    expect(await screen.findByText('That contact no longer exists.')).toBeTruthy();
    expect(back.callsOf('add_payee_attachment').map((a) => a.path)).toEqual(['/home/pat/a.pdf', '/home/pat/gone.pdf']);
    await waitFor(() => expect(rowTexts()).toHaveLength(1));
  });

  it('asks before taking a file off the list, and shows why one could not be opened', async () => {
    const back = vendorFiles([{ id: 1, payee_id: 3, file_name: 'contract.pdf', size: 500, added_at: '2024-11-02 08:00:00' }]);
    render(<PayeeFilesPanel payeeId={3} hint={HINT} />);
    fireEvent.click(await screen.findByRole('button', { name: 'contract.pdf' }));
    expect(await screen.findByText(/^That attachment's location isn't inside/)).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Remove contract.pdf' }));
    const dialog = await screen.findByRole('dialog');
    expect(within(dialog).getByText('Remove contract.pdf?')).toBeTruthy();
    expect(within(dialog).getByText(/^It's taken off this list\. The file itself stays in the company's attachments folder/)).toBeTruthy();
    expect(back.callsOf('remove_payee_attachment')).toEqual([]);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Remove' }));
    await waitFor(() => expect(screen.getByText(`${HINT} Or drop files onto this window.`)).toBeTruthy());
    expect(back.callsOf('remove_payee_attachment')).toEqual([{ id: 1 }]);
  });
});
