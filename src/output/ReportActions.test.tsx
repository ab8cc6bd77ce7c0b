import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installPrintShortcut } from '../app/boot/documentHandlers';
import { commandOf, jsonResponse, stubFetch } from '../testing/fetchStub';
import { printTitle } from './printPage';
import { ReportActions } from './ReportActions';
import { reportCsv, reportCsvFileName } from './reportCsv';

// jsdom has no back end: the bridge is answered by a stand-in fetch, which
// records the commands the page sends. jsdom cannot host a page on the
// desktop window's "app:" scheme either, so the shell's mode is stubbed:
// desktop unless a test says browser.
let mode: 'desktop' | 'browser' = 'desktop';
vi.mock('../shell/mode', async (original) => ({ ...(await original<typeof import('../shell/mode')>()), shellMode: () => mode }));
type Answers = Record<string, { status: number; body: unknown } | undefined>;

function fakeBackEnd(answers: Answers) {
  const calls = stubFetch((url) => {
    const answer = answers[commandOf(url)];
    return answer ? jsonResponse(answer.status, answer.body) : jsonResponse(400, `Command ${commandOf(url)} not found`);
  });
  const sent = () => calls.mock.calls.map(([url, init]) => ({ name: commandOf(url), args: JSON.parse(String(init.body)) }));
  return { sent };
}

const ROWS = [
  ['When', 'Details'],
  ['1/2/2025, 3:04:05 PM', 'Memo: "a, b" → c'],
];

function renderActions(props: Partial<Parameters<typeof ReportActions>[0]> = {}) {
  return render(<ReportActions name="Audit log" period="Last 7 days" when="Last 7 days" rows={ROWS} {...props} />);
}

async function exportCsv() {
  fireEvent.click(screen.getByRole('button', { name: 'More report actions' }));
  fireEvent.click(screen.getByRole('menuitem', { name: 'Export CSV' }));
}

describe('report CSV', () => {
  it.each([
    ['My Company', 'Audit log', 'Last 7 days', 'My Company - Audit log - Last 7 days.csv'],
    ['A/B: Co.', 'Profit & Loss', '2025/Q1', 'A-B- Co. - Profit & Loss - 2025-Q1.csv'],
    ['  Spaced   Co ', 'Sales', 'Jan  2025', 'Spaced Co - Sales - Jan 2025.csv'],
  ])('names the file for %j, %j, %j', (company, name, period, fileName) => {
    expect(reportCsvFileName(company, name, period)).toBe(fileName);
  });

  it('opens with the company, the report, the period and an empty row', () => {
    expect(reportCsv('Acme, Inc.', 'Audit log', 'Today', ROWS)).toBe(
      '"Acme, Inc."\r\nAudit log\r\nToday\r\n\r\nWhen,Details\r\n"1/2/2025, 3:04:05 PM","Memo: ""a, b"" → c"\r\n',
    );
  });
});

describe('printTitle', () => {
  it.each([
    ['Profit & Loss: 2025/Q1', 'Profit & Loss- 2025-Q1'],
    ['a\\b*c?d"e<f>g|h', 'a-b-c-d-e-f-g-h'],
    ['  Sales \t by   customer  ', 'Sales by customer'],
    ['Q1 :: /\\ end', 'Q1 - - end'],
    ['', null],
    [null, null],
  ])('%j → %j', (title, expected) => expect(printTitle(title)).toBe(expected));
});

describe('ReportActions export (stand-in back end)', () => {
  it.each([
    {
      case: 'a saved file shows its name',
      answers: { pick_save_path: { status: 200, body: '/home/me/Reports/My Company - Audit log - Last 7 days.csv' }, write_csv_file: { status: 200, body: null } },
      shown: 'Saved My Company - Audit log - Last 7 days.csv',
      role: 'status',
      commands: ['pick_save_path', 'write_csv_file'],
    },
    {
      case: 'a failed write shows the reason',
      answers: { pick_save_path: { status: 200, body: '/read-only/x.csv' }, write_csv_file: { status: 400, body: "Couldn't write /read-only/x.csv: permission denied." } },
      shown: "Couldn't save: Couldn't write /read-only/x.csv: permission denied.",
      role: 'alert',
      commands: ['pick_save_path', 'write_csv_file'],
    },
    {
      case: 'a failed save panel shows the reason',
      answers: { pick_save_path: { status: 400, body: 'No window to show the panel in.' } },
      shown: "Couldn't save: No window to show the panel in.",
      role: 'alert',
      commands: ['pick_save_path'],
    },
  ])('$case', async ({ answers, shown, role, commands }) => {
    const backEnd = fakeBackEnd(answers);
    renderActions();
    await exportCsv();
    await waitFor(() => expect(screen.getByRole(role).textContent).toBe(shown));
    expect(backEnd.sent().map((call) => call.name)).toEqual(commands);
  });

  it('asks for a CSV file under the report name and writes the report to the chosen path', async () => {
    const backEnd = fakeBackEnd({ pick_save_path: { status: 200, body: '/tmp/out.csv' }, write_csv_file: { status: 200, body: null } });
    renderActions();
    await exportCsv();
    await screen.findByText('Saved out.csv');
    const [pick, write] = backEnd.sent();
    expect(pick.args).toEqual({ fileName: 'My Company - Audit log - Last 7 days.csv', filterName: 'CSV spreadsheet', extensions: ['csv'] });
    expect(write.args).toEqual({ path: '/tmp/out.csv', contents: reportCsv('My Company', 'Audit log', 'Last 7 days', ROWS) });
  });

  it('reads rows given as a function only when the export asks, and says so when that read fails', async () => {
    const backEnd = fakeBackEnd({ pick_save_path: { status: 200, body: '/tmp/out.csv' }, write_csv_file: { status: 200, body: null } });
    const rows = vi.fn(async () => ROWS);
    renderActions({ rows });
    expect(rows).not.toHaveBeenCalled();
    await exportCsv();
    await screen.findByText('Saved out.csv');
    expect(backEnd.sent()[1].args.contents).toBe(reportCsv('My Company', 'Audit log', 'Last 7 days', ROWS));

    rows.mockRejectedValueOnce(new Error('The company file is busy.'));
    await exportCsv();
    expect((await screen.findByRole('alert')).textContent).toBe("Couldn't save: The company file is busy.");
    expect(backEnd.sent()).toHaveLength(2);
  });

  it('shows nothing when the save panel is cancelled, and clears an earlier result', async () => {
    const answers: Answers = { pick_save_path: { status: 400, body: 'Disk full.' } };
    const backEnd = fakeBackEnd(answers);
    renderActions();
    await exportCsv();
    await screen.findByRole('alert');
    answers.pick_save_path = { status: 200, body: null };
    await exportCsv();
    await waitFor(() => expect(backEnd.sent()).toHaveLength(2));
    await waitFor(() => expect(screen.queryByRole('alert')).toBeNull());
    expect(screen.queryByRole('status')).toBeNull();
    expect(backEnd.sent().map((call) => call.name)).toEqual(['pick_save_path', 'pick_save_path']);
  });
});

describe('ReportActions print (stand-in back end)', () => {
  let removeShortcut: (() => void) | null = null;
  afterEach(() => {
    removeShortcut?.();
    removeShortcut = null;
    mode = 'desktop';
    document.title = '';
    document.querySelectorAll('.report-run-at').forEach((line) => line.remove());
  });

  function addRunAtLine(text: string, hidden = false) {
    const holder = document.createElement('div');
    holder.hidden = hidden;
    holder.innerHTML = `<p class="report-run-at">${text}</p>`;
    document.body.append(holder);
    return holder;
  }

  it('sends the window title, the file-name-safe job title and the shown run-at line to the native print', async () => {
    const backEnd = fakeBackEnd({ print_window: { status: 200, body: null } });
    const print = vi.spyOn(window, 'print').mockImplementation(() => undefined);
    addRunAtLine('Old run', true);
    addRunAtLine('Monday, March 3, 2025 at 9:15 AM EST');
    document.title = 'Wendrosil';
    renderActions({ name: 'Profit & Loss', period: '2025/Q1', when: '2025/Q1', landscape: true });

    fireEvent.click(screen.getByRole('button', { name: 'Print / PDF' }));
    await waitFor(() => expect(backEnd.sent()).toHaveLength(1));
    expect(backEnd.sent()[0]).toEqual({
      name: 'print_window',
      args: { landscape: true, title: 'Profit & Loss (2025-Q1)', footer: 'Monday, March 3, 2025 at 9:15 AM EST', coverPage: false },
    });
    expect(print).not.toHaveBeenCalled();
    await waitFor(() => expect(document.title).toBe('Wendrosil'));
  });

  it('prints through the web view with the page size when there is no native window, without a footer', async () => {
    const backEnd = fakeBackEnd({ print_window: { status: 400, body: 'current webview is not a WebviewWindow' } });
    const pageRules: string[] = [];
    const titles: string[] = [];
    const print = vi.spyOn(window, 'print').mockImplementation(() => {
      pageRules.push(...[...document.querySelectorAll('style')].map((style) => style.textContent ?? '').filter((css) => css.includes('@page')));
      titles.push(document.title);
    });
    document.title = 'Wendrosil';
    renderActions({ title: 'Audit log for the owner', when: null });

    fireEvent.click(screen.getByRole('button', { name: 'Print / PDF' }));
    await waitFor(() => expect(print).toHaveBeenCalledTimes(1));
    expect(backEnd.sent()[0].args).toEqual({ landscape: false, title: 'Audit log for the owner', footer: null, coverPage: false });
    expect(titles).toEqual(['Audit log for the owner']);
    expect(pageRules.some((css) => /@page\s*{\s*size:\s*portrait/.test(css))).toBe(true);
    await waitFor(() => expect(document.title).toBe('Wendrosil'));
    expect([...document.querySelectorAll('style')].some((style) => style.textContent?.includes('size: portrait'))).toBe(false);
  });

  it('prints through the browser straight away in browser mode, asking the back end nothing, as often as asked', async () => {
    mode = 'browser';
    const backEnd = fakeBackEnd({});
    const titles: string[] = [];
    const print = vi.spyOn(window, 'print').mockImplementation(() => void titles.push(document.title));
    document.title = 'Wendrosil';
    renderActions({ title: 'Profit & Loss', when: 'This year' });

    const button = screen.getByRole('button', { name: 'Print / PDF' });
    fireEvent.click(button);
    await waitFor(() => expect(print).toHaveBeenCalledTimes(1));
    await waitFor(() => expect(document.title).toBe('Wendrosil'));
    fireEvent.click(button);
    await waitFor(() => expect(print).toHaveBeenCalledTimes(2));
    expect(titles).toEqual(['Profit & Loss (This year)', 'Profit & Loss (This year)']);
    expect(backEnd.sent()).toEqual([]);
  });

  it('is the button Ctrl+P presses, and says so', async () => {
    const backEnd = fakeBackEnd({ print_window: { status: 200, body: null } });
    removeShortcut = installPrintShortcut();
    renderActions();
    const button = screen.getByRole('button', { name: 'Print / PDF' });
    expect(button.title).toBe('Print / PDF (Ctrl+P)');
    fireEvent.keyDown(window, { key: 'p', ctrlKey: true });
    await waitFor(() => expect(backEnd.sent().map((call) => call.name)).toEqual(['print_window']));
  });
});
