import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { ExportGuide, ExportGuideToggle } from './ExportGuide';

function ToggledGuide({ initial }: { initial?: string }) {
  const [open, setOpen] = useState(false);
  return (
    <form onSubmit={() => { throw new Error('the toggle submitted the form'); }}>
      <ExportGuideToggle open={open} onToggle={() => setOpen(!open)} />
      {open && <ExportGuide topic="products" initial={initial} />}
    </form>
  );
}

describe('export guide', () => {
  it('opens behind "Where do I find this?", switches source and closes with "Hide steps"', async () => {
    render(<ToggledGuide />);
    await userEvent.click(screen.getByRole('button', { name: 'Where do I find this?' }));
    expect(screen.getByRole('heading', { name: 'How to get a file' })).toBeTruthy();
    const from = screen.getByRole('combobox', { name: 'From' }) as HTMLSelectElement;
    expect([...from.options].map((o) => o.text)).toEqual(['From QuickBooks Online', 'From QuickBooks Desktop', 'From Xero', 'From a spreadsheet']);
    await userEvent.selectOptions(from, 'sheet');
    expect(screen.getAllByRole('listitem')[1].textContent).toContain('Name, Description, Price, Income account and Taxable');
    expect(screen.getByText('Menus move from time to time; look for Export or Download.')).toBeTruthy();
    await userEvent.click(screen.getByRole('button', { name: 'Hide steps' }));
    expect(screen.queryByRole('heading', { name: 'How to get a file' })).toBeNull();
  });

  it.each([
    ['xero', 'From Xero'],
    ['wave', 'From QuickBooks Online'],
  ])('starting at %s shows %s', async (initial, shown) => {
    render(<ToggledGuide initial={initial} />);
    await userEvent.click(screen.getByRole('button', { name: 'Where do I find this?' }));
    const from = screen.getByRole('combobox', { name: 'From' }) as HTMLSelectElement;
    expect(from.selectedOptions[0].text).toBe(shown);
  });
});
