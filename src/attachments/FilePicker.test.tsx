import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeBackEnd } from '../testing/fakeBackEnd';
import { AttachmentsFolderDialog } from './AttachmentsFolderDialog';
import { handleWindowDrag, resetDropsForTests } from './drops';
import { FilePicker } from './FilePicker';
import { Dialog, FILE_MANAGER_WORD } from '../ui';
import { SHEET_EXTENSIONS } from './fileNames';

afterEach(() => resetDropsForTests());

function picker(accept: string[], chosen: string | null = null) {
  const onFile = vi.fn();
  const onError = vi.fn();
  render(<FilePicker accept={accept} chosen={chosen} types="CSV or text" onFile={onFile} onError={onError} />);
  return { onFile, onError };
}

function backEnd() {
  return fakeBackEnd({
    read_bank_file: ({ path }) => `text of ${String(path)}`,
    pdf_text: (args) => (args.path ? `pdf text of ${String(args.path)}` : `pdf of ${(args.fileBytes as number[]).length} bytes`),
    spreadsheet_to_csv: ({ fileBytes }) => `csv of ${(fileBytes as number[]).length} bytes`,
  });
}

const drop = (paths: string[]) => act(() => handleWindowDrag({ type: 'drop', paths }));

describe('FilePicker, dropped files', () => {
  it.each([
    ['the first accepted path', ['csv', 'txt'], ['/in/Statement.PDF', '/in/notes.csv'], 'read_bank_file', { path: '/in/notes.csv' }, ['notes.csv', 'text of /in/notes.csv']],
    ['a PDF through its text layer', ['pdf'], ['/in/Statement.PDF'], 'pdf_text', { path: '/in/Statement.PDF' }, ['Statement.PDF', 'pdf text of /in/Statement.PDF']],
  ])('reads %s', async (_, accept, paths, command, args, delivered) => {
    const back = backEnd();
    const { onFile, onError } = picker(accept);
    drop(paths);
    await waitFor(() => expect(onFile).toHaveBeenCalledWith(...delivered));
    expect(back.callsOf(command)).toEqual([args]);
    expect(onError).not.toHaveBeenCalled();
  });

  it('refuses a drop with no accepted file, naming the kinds, and reads nothing', async () => {
    const back = backEnd();
    const { onFile, onError } = picker(['csv', 'txt']);
    drop(['/in/Statement.PDF']);
    expect(onError).toHaveBeenCalledWith('Choose a CSV or text file.');
    expect(onFile).not.toHaveBeenCalled();
    expect(back.calls).toEqual([]);
  });

  it('hands a failed read to onError', async () => {
    fakeBackEnd({ read_bank_file: () => { throw "That file is larger than 20 MB."; } });
    const { onError } = picker(['csv']);
    drop(['/in/huge.csv']);
    await waitFor(() => expect(onError).toHaveBeenCalledWith('That file is larger than 20 MB.'));
  });
});

// jsdom's File has no text() or arrayBuffer(); the web views have both.
function fileOf(name: string, bytes: number[], text: () => Promise<string> = async () => '') {
  return Object.assign(new File([new Uint8Array(bytes)], name), {
    arrayBuffer: async () => new Uint8Array(bytes).buffer,
    text,
  });
}

describe('FilePicker, chosen files', () => {
  const choose = (file: File) => fireEvent.change(screen.getByTestId('file-picker-input'), { target: { files: [file] } });

  it('offers the drop area and accepts the listed extensions in its input', () => {
    backEnd();
    picker(['csv', 'ofx']);
    const input = screen.getByTestId('file-picker-input') as HTMLInputElement;
    expect(input.accept).toBe('.csv,.ofx');
    expect(screen.getByRole('button').textContent).toBe('Drop a file here or choose oneCSV or text');
  });

  it.each([
    ['a workbook', 'Bank.XLSX', 'spreadsheet_to_csv', 'csv of 4 bytes'],
    ['a workbook with macros', 'Items.xlsm', 'spreadsheet_to_csv', 'csv of 4 bytes'],
    ['a binary workbook', 'Items.xlsb', 'spreadsheet_to_csv', 'csv of 4 bytes'],
    ['an old workbook', 'Items.xls', 'spreadsheet_to_csv', 'csv of 4 bytes'],
    ['an OpenDocument spreadsheet', 'Items.ODS', 'spreadsheet_to_csv', 'csv of 4 bytes'],
    ['a PDF', 'statement.pdf', 'pdf_text', 'pdf of 4 bytes'],
  ])('sends %s as the bytes of the call body, never its path', async (_, name, command, text) => {
    const back = backEnd();
    const { onFile } = picker([...SHEET_EXTENSIONS, 'pdf']);
    choose(fileOf(name, [1, 2, 3, 4]));
    await waitFor(() => expect(onFile).toHaveBeenCalledWith(name, text));
    expect(back.callsOf(command)).toEqual([{ fileBytes: [1, 2, 3, 4] }]);
    expect((screen.getByTestId('file-picker-input') as HTMLInputElement).value).toBe('');
  });

  it.each([['Big.xlsx'], ['big.csv'], ['Scan.pdf']])('refuses %s over 20 MB before reading a byte of it', async (name) => {
    const back = backEnd();
    const { onFile, onError } = picker([...SHEET_EXTENSIONS, 'pdf']);
    const file = fileOf(name, [1]);
    Object.defineProperty(file, 'size', { value: 50 * 1024 * 1024 });
    const reads = [vi.spyOn(file, 'arrayBuffer'), vi.spyOn(file, 'text')];
    choose(file);
    await waitFor(() => expect(onError).toHaveBeenCalledWith('That file is larger than 20 MB.'));
    expect(onFile).not.toHaveBeenCalled();
    expect(back.calls).toEqual([]);
    for (const read of reads) expect(read).not.toHaveBeenCalled();
  });

  it('reads any other file in the page, busy meanwhile', async () => {
    const back = backEnd();
    const { onFile } = picker(['csv']);
    let finish: (text: string) => void = () => undefined;
    choose(fileOf('bank.csv', [], () => new Promise((done) => (finish = done))));
    const busy = await screen.findByRole('button', { name: 'Reading…' });
    expect((busy as HTMLButtonElement).disabled).toBe(true);
    await act(async () => finish('Date,Amount'));
    expect(onFile).toHaveBeenCalledWith('bank.csv', 'Date,Amount');
    expect(back.calls).toEqual([]);
  });

  it('reads a chosen UTF-16 statement as text, where the browser’s own reading gives replacement characters', async () => {
    backEnd();
    const { onFile } = picker(['csv']);
    const statement = 'Date,Amount\r\n03/01/2025,-4.50\r\n';
    const bytes = [0xff, 0xfe, ...Array.from(statement, (c) => [c.charCodeAt(0), 0]).flat()];
    choose(fileOf('bank.csv', bytes, async () => new TextDecoder().decode(new Uint8Array(bytes))));
    await waitFor(() => expect(onFile).toHaveBeenCalledWith('bank.csv', statement));
  });

  it('a refused file changes nothing: Cancel closes its dialog without asking', async () => {
    backEnd();
    const onError = vi.fn();
    const onClose = vi.fn();
    render(
      <Dialog open onClose={onClose}>
        <FilePicker accept={['csv']} chosen={null} types="CSV" onFile={vi.fn()} onError={onError} />
        <button type="button" data-dismiss onClick={onClose}>Cancel</button>
      </Dialog>,
    );
    choose(fileOf('Items.numbers', [1]));
    await waitFor(() => expect(onError).toHaveBeenCalledWith('Choose a CSV file.'));
    fireEvent.click(screen.getByRole('button', { name: 'Cancel', hidden: true }));
    expect(onClose).toHaveBeenCalled();
    expect(screen.queryByText('Discard your changes?')).toBeNull();
  });

  it('shows the chosen name with a Change link', () => {
    backEnd();
    picker(['csv'], 'January statement.csv');
    expect(screen.getByTitle('January statement.csv').textContent).toBe('January statement.csv');
    expect(screen.getByRole('button', { name: 'Change' })).toBeTruthy();
  });
});

describe('AttachmentsFolderDialog', () => {
  it('opens on the first store of a company, shows the folder, and stays open when showing it fails', async () => {
    const back = fakeBackEnd({
      show_attachments_folder: () => {
        throw 'This company has no attachments yet.';
      },
    });
    render(<AttachmentsFolderDialog />);
    await waitFor(() => expect(back.calls).toEqual([]));
    await act(async () => {
      await new Promise((done) => setTimeout(done, 20));
      back.emit('attachments-folder-created', 'Acme attachments');
    });
    const dialog = await screen.findByRole('dialog');
    expect(within(dialog).getByRole('heading').textContent).toBe('Where attachments are saved');
    expect(within(dialog).getByText(/^Attachments are copied into the/).textContent).toBe(
      'Attachments are copied into the Acme attachments folder, next to your company file.',
    );
    expect(within(dialog).getByText(/^If you ever move/).textContent).toBe(
      'If you ever move or copy the company file, move that folder with it. Otherwise Wendrosil can still open your books, but not their attachments.',
    );
    expect(document.activeElement?.textContent).toBe('OK');

    fireEvent.click(within(dialog).getByRole('button', { name: `Show in ${FILE_MANAGER_WORD}` }));
    await waitFor(() => expect(back.callsOf('show_attachments_folder')).toHaveLength(1));
    await act(async () => back.emit('attachments-folder-created', 'Beta attachments'));
    await waitFor(() => expect(within(dialog).getByText('Beta attachments')).toBeTruthy());

    fireEvent.click(within(dialog).getByRole('button', { name: 'OK' }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
