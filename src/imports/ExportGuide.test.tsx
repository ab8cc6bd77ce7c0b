import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { describe, expect, it, test } from 'vitest';
import { ExportGuide, ExportGuideToggle } from './ExportGuide';
import { exportSources } from './exportGuides';
import { parseAccountList } from './accountList';
import { parseAgingDetail } from './aging';
import { parseContactList } from './contactList';
import { parseDocumentsFile } from './documentRows';
import { parseTrialBalance } from './openingBalances';
import { parseProductList } from '../inventory/productImport';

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

describe('export guide topics', () => {
  const topics = ['bank', 'payroll', 'accounts', 'budget', 'trial', 'months', 'aging', 'journal', 'documents', 'employee', 'products', 'customer', 'vendor'];

  it('every source of every topic has its steps, and only the untested ones say so', () => {
    for (const topic of topics) {
      const sources = exportSources(topic);
      expect(sources.length, topic).toBeGreaterThan(1);
      for (const source of sources) {
        expect(source.steps.length, `${topic}/${source.id}`).toBeGreaterThanOrEqual(3);
        expect(source.steps.every((step) => /^[A-Z].*[.)]$/.test(step)), `${topic}/${source.id}`).toBe(true);
      }
    }
    expect(exportSources('payroll').filter((s) => s.untested).map((s) => s.id)).toEqual(['gusto', 'adp', 'paychex', 'onpay', 'patriot', 'square', 'other']);
    expect(exportSources('budget').filter((s) => s.untested).map((s) => s.id)).toEqual(['qbo', 'qbd', 'xero']);
  });

  it.each([
    ['trial', 'other', 'From an accountant or other app'],
    ['journal', 'xero', 'From QuickBooks Online'],
    ['bank', null, 'From Your bank'],
    ['aging', 'other', 'From another app'],
  ])('the %s guide starting at %s shows %s', (topic, initial, shown) => {
    render(<ExportGuide topic={topic} initial={initial} />);
    expect((screen.getByRole('combobox', { name: 'From' }) as HTMLSelectElement).selectedOptions[0].text).toBe(shown);
  });

  it.each([
    ['customer', 'Customer Contact List', 'Customers'],
    ['vendor', 'Vendor Contact List', 'Suppliers'],
    ['suppliers-of-old', 'Vendor Contact List', 'Suppliers'],
  ])('the contact list guide of %s speaks of %s and %s', (topic, report, xeroGroup) => {
    const [qbo, , xero] = exportSources(topic);
    expect(qbo.steps[0]).toContain(report);
    expect(xero.steps[0]).toContain(`open ${xeroGroup}`);
  });

  it('an untested source says so under its steps', () => {
    render(<ExportGuide topic="payroll" initial="adp" />);
    expect(screen.getByText(/^We haven't tried a real report from ADP yet\./)).toBeTruthy();
  });
});

// The headings a guide's step names ("…head the columns A, B (or C) and D."),
// as a file made by following it would have them.
function namedHeadings(topic: string, source: string, step: number): string[] {
  const text = exportSources(topic).find((s) => s.id === source)!.steps[step].replace(/\.$/, '');
  const starts = ['columns ', 'headings ', 'For bills, ', 'for invoices '].map((word) => text.lastIndexOf(word) + (text.includes(word) ? word.length : 0));
  return text
    .slice(Math.max(...starts))
    .replace(/ \([^)]*\)/g, '')
    .split(/, | and /)
    .map((h) => h.trim())
    .filter((h) => h !== '' && !/still owed/.test(h));
}

describe('what the guides promise is what the importers read', () => {
  test("a trial balance from an accountant: Debit and Credit, or one balance column with credits marked", () => {
    const guide = exportSources('trial').find((s) => s.id === 'other')!.steps[1];
    expect(guide).toContain('one Balance column with credits negative, in brackets or marked Cr');
    const parsed = parseTrialBalance([['Account', 'Balance'], ['Checking', '100.00'], ['Loan', '(60.00)'], ['Sales', '-30.00'], ['Card', '10.00 Cr']]);
    expect([parsed.missingColumns, parsed.debits, parsed.credits]).toEqual([false, 10000, 10000]);
  });

  test.each([
    ['aging', 'other', 1, (h: string[]) => parseAgingDetail([h, ['12/01/2025', '7', 'Lee', '01/01/2026', '50.00']]).missingColumns],
    ['documents', 'sheet', 1, (h: string[]) => parseDocumentsFile([h]).missingColumns.length > 0 || parseDocumentsFile([h]).side !== 'invoices'],
    ['documents', 'sheet', 2, (h: string[]) => parseDocumentsFile([h]).missingColumns.length > 0 || parseDocumentsFile([h]).side !== 'bills'],
    ['documents', 'other', 1, (h: string[]) => parseDocumentsFile([h]).missingColumns.length > 0],
    ['accounts', 'sheet', 1, (h: string[]) => parseAccountList([h], []).missingColumns],
    ['customer', 'sheet', 1, (h: string[]) => parseContactList([h, h.map(() => 'x')], 'customer').contacts.length === 0],
    ['products', 'sheet', 1, (h: string[]) => parseProductList([h, h.map(() => 'x')], []).products.length === 0],
  ] as const)('the %s guide from %s (step %s) names columns the import finds', (topic, source, step, missing) => {
    const headings = namedHeadings(topic, source, step);
    expect(headings.length, headings.join('|')).toBeGreaterThan(1);
    expect(missing([...headings]), headings.join('|')).toBe(false);
  });
});
