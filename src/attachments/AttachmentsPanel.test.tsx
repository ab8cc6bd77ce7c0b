import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetDatabaseForTests } from '../db/database';
import { fakeBackEnd, TEST_COMPANY, type FakeBackEnd } from '../testing/fakeBackEnd';
import { AttachmentsPanel, type ReadRequest } from './AttachmentsPanel';
import type { AttachmentRow } from './commands';
import {
  pendingAttachmentsController,
  useTransactionAttachments,
  type AttachmentsController,
} from './controllers';
import { handleWindowDrag, resetDropsForTests } from './drops';

// The attachments table of one company, kept by the stand-in back end.
function backEndWithRows(rows: AttachmentRow[]): FakeBackEnd {
  let nextId = 100;
  const back = fakeBackEnd({
    current_company: () => TEST_COMPANY,
    'plugin:sql|select': ({ values }) => rows.filter((row) => row.transaction_id === (values as number[])[0]),
    'plugin:sql|execute': ({ values }) => {
      const [on, id] = values as number[];
      const row = rows.find((r) => r.id === id);
      if (row) row.email_with = on;
      return [1, 0];
    },
    add_attachment: ({ transactionId, path }) => {
      const name = String(path).split('/').pop()!;
      if (name.startsWith('bad')) throw "Couldn't read that file: No such file or directory";
      const row = { id: nextId++, transaction_id: Number(transactionId), file_name: name, size: 2048, added_at: '2025-03-14 10:00:00', email_with: 0 };
      rows.push(row);
      return { id: row.id, transaction_id: row.transaction_id, file_name: name, size: row.size };
    },
    remove_attachment: ({ id }) => {
      rows.splice(rows.findIndex((r) => r.id === id), 1);
      return null;
    },
    open_attachment: () => {
      throw 'The file is missing from /books/Acme attachments/Bills/2025/03. If the company file was moved, move its attachments folder with it.';
    },
    read_attachment: () => 'TOTAL   43.57',
    read_document: () => 'ACME   86.20',
    pick_open_paths: () => ['/home/pat/picked.pdf'],
  });
  return back;
}

const saved = (id: number, file_name: string, extra: Partial<AttachmentRow> = {}): AttachmentRow => ({
  id,
  transaction_id: 7,
  file_name,
  size: 1536,
  added_at: '2025-03-14 10:00:00',
  email_with: 0,
  ...extra,
});

let controllerSeen: AttachmentsController;

function Form({ id, onRead, emailLabel, acceptDrops }: { id: number | null; onRead?: (r: ReadRequest) => void; emailLabel?: string; acceptDrops?: boolean }) {
  controllerSeen = useTransactionAttachments(id);
  return <AttachmentsPanel controller={controllerSeen} onRead={onRead} emailLabel={emailLabel} acceptDrops={acceptDrops} />;
}

const dropOnWindow = (paths: string[]) => act(() => handleWindowDrag({ type: 'drop', paths }));
const rowTexts = () => [...document.querySelectorAll('.attachment-list li')].map((li) => li.textContent);

beforeEach(() => resetDatabaseForTests());
afterEach(() => resetDropsForTests());

describe('AttachmentsPanel of a saved transaction', () => {
  it('lists saved files with sizes, Autofill only on documents, and removes without asking', async () => {
    const back = backEndWithRows([saved(1, 'receipt.pdf', { email_with: 1 }), saved(2, 'notes.txt', { size: 300 })]);
    const reads: string[] = [];
    render(<Form id={7} emailLabel="Email with invoice" onRead={(r) => void r.load().then((text) => reads.push(`${r.name}: ${text}`))} />);
    await waitFor(() => expect(rowTexts()).toEqual(['receipt.pdf2 KBEmail with invoiceAutofill×', 'notes.txt300 BEmail with invoice×']));
    expect(screen.getAllByRole('checkbox').map((box) => (box as HTMLInputElement).checked)).toEqual([true, false]);
    expect(screen.getAllByTitle('Attach it to the email along with the PDF')).toHaveLength(2);

    fireEvent.click(screen.getByRole('button', { name: 'Autofill' }));
    await waitFor(() => expect(reads).toEqual(['receipt.pdf: TOTAL   43.57']));
    expect(back.callsOf('read_attachment')).toEqual([{ id: 1 }]);

    fireEvent.click(screen.getByRole('button', { name: 'Remove notes.txt' }));
    await waitFor(() => expect(rowTexts()).toHaveLength(1));
    expect(back.callsOf('remove_attachment')).toEqual([{ id: 2 }]);
  });

  it('attaches dropped and picked files in order, stopping at the first failure and showing it', async () => {
    const back = backEndWithRows([]);
    render(<Form id={7} />);
    await waitFor(() => expect(screen.getByText('or drop files onto this window')).toBeTruthy());

    dropOnWindow(['/home/pat/one.pdf', '/home/pat/bad.pdf', '/home/pat/three.pdf']);
    await waitFor(() => expect(screen.getByText("Couldn't read that file: No such file or directory")).toBeTruthy());
    expect(back.callsOf('add_attachment').map((a) => a.path)).toEqual(['/home/pat/one.pdf', '/home/pat/bad.pdf']);
    expect(rowTexts()).toEqual(['one.pdf2 KB×']);

    fireEvent.click(screen.getByRole('button', { name: 'Attach file…' }));
    await waitFor(() => expect(rowTexts()).toHaveLength(2));
    expect(back.callsOf('pick_open_paths')).toEqual([{ multiple: true }]);
    expect(screen.queryByText("Couldn't read that file: No such file or directory")).toBeNull();
  });

  it("shows why a file couldn't be opened, and a panel without drops registers no target", async () => {
    backEndWithRows([saved(1, 'bill.pdf')]);
    render(<Form id={7} acceptDrops={false} />);
    fireEvent.click(await screen.findByRole('button', { name: 'bill.pdf' }));
    expect(await screen.findByText(/^The file is missing from/)).toBeTruthy();
    expect(screen.queryByText('or drop files onto this window')).toBeNull();
  });

  it('ticks a saved file for the e-mail through the database', async () => {
    const back = backEndWithRows([saved(1, 'receipt.pdf')]);
    render(<Form id={7} emailLabel="Email with invoice" />);
    fireEvent.click(await screen.findByRole('checkbox', { name: 'Email with invoice' }));
    await waitFor(() => expect((screen.getByRole('checkbox') as HTMLInputElement).checked).toBe(true));
    expect(back.callsOf('plugin:sql|execute')).toEqual([
      { db: TEST_COMPANY.url, query: 'UPDATE attachments SET email_with = $1 WHERE id = $2', values: [1, 1] },
    ]);
  });
});

describe('AttachmentsPanel of a new transaction', () => {
  it('keeps dropped files pending, once each, and hands them to the save with their e-mail marks', async () => {
    const back = backEndWithRows([saved(1, 'a.pdf', { transaction_id: 42 }), saved(2, 'b.png', { transaction_id: 42, email_with: 1 })]);
    const { rerender } = render(<Form id={null} emailLabel="Email with invoice" onRead={vi.fn()} />);
    dropOnWindow(['/home/pat/a.pdf', '/home/pat/b.png']);
    dropOnWindow(['/home/pat/a.pdf']);
    await waitFor(() => expect(rowTexts()).toEqual(['a.pdfEmail with invoiceAutofill×', 'b.pngEmail with invoiceAutofill×']));

    fireEvent.click(screen.getAllByRole('checkbox', { name: 'Email with invoice' })[1]);
    await waitFor(() =>
      expect(controllerSeen.filesToSave()).toEqual([
        { path: '/home/pat/a.pdf', emailWith: false },
        { path: '/home/pat/b.png', emailWith: true },
      ]),
    );
    act(() => controllerSeen.clearPending());
    expect(controllerSeen.filesToSave()).toEqual([]);
    expect(back.callsOf('add_attachment')).toEqual([]);

    rerender(<Form id={42} emailLabel="Email with invoice" onRead={vi.fn()} />);
    await waitFor(() => expect(rowTexts()).toEqual(['a.pdf2 KBEmail with invoiceAutofill×', 'b.png2 KBEmail with invoiceAutofill×']));
  });

  it('reads a pending document with read_document and drops a pending file with ×', async () => {
    const back = backEndWithRows([]);
    const reads: ReadRequest[] = [];
    render(<Form id={null} onRead={(r) => reads.push(r)} />);
    dropOnWindow(['/home/pat/bill.pdf', '/home/pat/notes.txt']);
    fireEvent.click(await screen.findByRole('button', { name: 'Autofill' }));
    await expect(reads[0].load()).resolves.toBe('ACME   86.20');
    expect(reads[0].name).toBe('bill.pdf');
    expect(back.callsOf('read_document')).toEqual([{ path: '/home/pat/bill.pdf' }]);

    fireEvent.click(screen.getByRole('button', { name: 'Remove bill.pdf' }));
    expect(rowTexts()).toEqual(['notes.txt×']);
  });
});

describe("a bank line's pending files", () => {
  function Line() {
    const [paths, setPaths] = useState<string[]>(['/home/pat/slip.jpg']);
    return <AttachmentsPanel controller={pendingAttachmentsController(paths, setPaths)} acceptDrops={false} />;
  }

  it('adds new paths once and forgets one with ×', async () => {
    backEndWithRows([]);
    render(<Line />);
    fireEvent.click(screen.getByRole('button', { name: 'Attach file…' }));
    await waitFor(() => expect(rowTexts()).toEqual(['slip.jpg×', 'picked.pdf×']));
    fireEvent.click(screen.getByRole('button', { name: 'Remove slip.jpg' }));
    expect(rowTexts()).toEqual(['picked.pdf×']);
  });

  it("are handed to the save of the line's transaction", () => {
    const kept: string[][] = [];
    const controller = pendingAttachmentsController(['/home/pat/slip.jpg'], (paths) => kept.push(paths));
    expect(controller.filesToSave()).toEqual([{ path: '/home/pat/slip.jpg', emailWith: false }]);
    controller.clearPending();
    expect(kept).toEqual([[]]);
  });
});
