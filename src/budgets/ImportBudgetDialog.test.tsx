import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { expect, it, vi } from 'vitest';
import { fakeBackEnd } from '../db/fakeBackEnd';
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
  await waitFor(() => expect(back.callsOf('spreadsheet_to_csv')).toEqual([{ bytes: [7, 8, 9] }]));
  fireEvent.keyDown(screen.getByRole('dialog', { hidden: true }), { key: 'Escape' });
  expect(onClose).toHaveBeenCalled();
  expect(screen.queryByText('Discard your changes?')).toBeNull();
});
