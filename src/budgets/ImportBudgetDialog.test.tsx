import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { expect, it, vi } from 'vitest';
import { fakeBackEnd, TEST_COMPANY } from '../testing/fakeBackEnd';
import { ImportBudgetDialog } from './ImportBudgetDialog';

// jsdom's File has no arrayBuffer(); the web views have one.
const fileOf = (name: string, bytes: number[]) =>
  Object.assign(new File([new Uint8Array(bytes)], name), { arrayBuffer: async () => new Uint8Array(bytes).buffer });

it('reads an OpenDocument budget as a workbook, and a chosen file alone closes without asking', async () => {
  const back = fakeBackEnd({ spreadsheet_to_csv: () => 'Account,Jan 2026\n' });
  const onClose = vi.fn();
  render(<ImportBudgetDialog open onClose={onClose} onImported={vi.fn()} />);
  const input = screen.getByLabelText('Budget from your old app') as HTMLInputElement;
  expect(input.accept.split(',')).toEqual(expect.arrayContaining(['.ods', '.xlsm', '.xlsb']));
  fireEvent.change(input, { target: { files: [fileOf('Budget 2026.ods', [7, 8, 9])] } });
  // The file's bytes are the call's body, not a JSON list of numbers.
  await waitFor(() => expect(back.callsOf('spreadsheet_to_csv')).toEqual([{ fileBytes: [7, 8, 9] }]));
  fireEvent.keyDown(screen.getByRole('dialog', { hidden: true }), { key: 'Escape' });
  expect(onClose).toHaveBeenCalled();
  expect(screen.queryByText('Discard your changes?')).toBeNull();
});

it('reads a budget saved as UTF-16 text as its rows, not as replacement characters', async () => {
  fakeBackEnd({ current_company: () => TEST_COMPANY, 'plugin:sql|select': () => [] });
  render(<ImportBudgetDialog open onClose={vi.fn()} onImported={vi.fn()} />);
  const text = 'Account,Jan 2026,Feb 2026\r\nRent,100,100\r\n';
  const bytes = [0xff, 0xfe, ...Array.from(text, (c) => [c.charCodeAt(0), 0]).flat()];
  const file = Object.assign(fileOf('Budget 2026.csv', bytes), { text: async () => new TextDecoder().decode(new Uint8Array(bytes)) });
  fireEvent.change(screen.getByLabelText('Budget from your old app'), { target: { files: [file] } });
  expect(await screen.findByText('Rent')).toBeTruthy();
  expect(screen.getByText('0 of 1 rows matched to an account')).toBeTruthy();
});
