import { afterEach, describe, expect, it, vi } from 'vitest';
import { commandOf, jsonResponse, stubFetch } from '../testing/fetchStub';
import { leaveCheckPrintMode, printCheckSheets } from './checkLayout';

// jsdom cannot host the desktop window's "app:" page, so the shell's mode
// is stubbed; the back end is a stand-in fetch that records what is asked.
let mode: 'desktop' | 'browser' = 'desktop';
vi.mock('../shell/mode', async (original) => ({ ...(await original<typeof import('../shell/mode')>()), shellMode: () => mode }));

afterEach(() => {
  leaveCheckPrintMode();
  vi.restoreAllMocks();
});

describe('printCheckSheets', () => {
  it.each([
    { case: 'desktop: through the print panel on letter paper', shell: 'desktop' as const, answer: 200, commands: ['print_window'], browserPrints: 0 },
    { case: 'desktop without a window: the web view prints instead', shell: 'desktop' as const, answer: 400, commands: ['print_window'], browserPrints: 1 },
    { case: 'browser mode: the browser prints, the back end is not asked', shell: 'browser' as const, answer: 200, commands: [], browserPrints: 1 },
  ])('$case', async ({ shell, answer, commands, browserPrints }) => {
    mode = shell;
    const calls = stubFetch(() => jsonResponse(answer, answer === 200 ? null : 'current webview is not a WebviewWindow'));
    const print = vi.spyOn(window, 'print').mockImplementation(() => undefined);
    await printCheckSheets('Checks 1001-1002');
    expect(calls.mock.calls.map(([url]) => commandOf(url))).toEqual(commands);
    expect(print).toHaveBeenCalledTimes(browserPrints);
    expect(document.body.classList.contains('printing-checks')).toBe(true);
  });
});
