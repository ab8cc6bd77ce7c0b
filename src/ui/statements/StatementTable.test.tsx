import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { toCsv } from '../csv';
import { compareColumns, DEFAULT_REPORT_CUSTOMIZATION, mergeDatasets, type Column } from './reportColumns';
import { HighlightContext, StatementRow, StatementSection, StatementTable, statementCsvHeader, statementCsvSection } from './StatementTable';

const columns: Column[] = compareColumns({ label: '2025' }, { label: '2024' }, DEFAULT_REPORT_CUSTOMIZATION, false);
const section = mergeDatasets([
  { lines: [{ key: 'a1', accountId: 1, code: '4000', name: 'Sales', amount: 150000 }, { key: 'a2', accountId: 2, code: '4100', name: 'Fees', amount: 0 }], total: 150000 },
  { lines: [{ key: 'a1', accountId: 1, code: '4000', name: 'Sales', amount: 100000 }, { key: 'a2', accountId: 2, code: '4100', name: 'Fees', amount: 500 }], total: 100500 },
]);

describe('StatementTable', () => {
  it('draws the header, lines, and a subtotal with change columns', () => {
    render(
      <StatementTable columns={columns}>
        <StatementSection title="Income" section={section} columns={columns} totalLabel="Total income" />
      </StatementTable>,
    );
    const table = document.querySelector('table')!;
    expect(table.className).toBe('statement multi');
    expect(Array.from(table.querySelectorAll('thead th')).map((th) => th.textContent)).toEqual([
      'Code', 'Account', '2025', '2024', '$ change', '% change',
    ]);
    const total = screen.getByText('Total income').closest('tr')!;
    expect(Array.from(total.querySelectorAll('td')).slice(2).map((td) => td.textContent)).toEqual([
      '1,500.00', '1,005.00', '495.00', '49.3%',
    ]);
    const fees = screen.getByText('Fees').closest('tr')!;
    expect(fees.lastElementChild?.textContent).toBe('−100.0%');
  });

  it('opens an account from its row and from a non-zero cell of another dataset', () => {
    const onOpen = vi.fn();
    render(
      <StatementTable columns={columns}>
        <StatementSection title="Income" section={section} columns={columns} totalLabel="Total" onOpenAccount={onOpen} />
      </StatementTable>,
    );
    const fees = screen.getByText('Fees').closest('tr')!;
    expect(fees.title).toBe('Show transactions');
    fireEvent.click(screen.getByText('Fees'));
    expect(onOpen).toHaveBeenLastCalledWith(2, 0);
    fireEvent.click(fees.querySelectorAll('td')[3]);
    expect(onOpen).toHaveBeenLastCalledWith(2, 1);
  });

  it('marks highlighted accounts and shows None for an empty section', () => {
    render(
      <HighlightContext.Provider value={new Set([1])}>
        <StatementTable columns={columns}>
          <StatementSection title="Income" section={section} columns={columns} totalLabel="Total" />
          <StatementSection title="Other" section={{ lines: [], totals: [0, 0] }} columns={columns} totalLabel="Total other" />
        </StatementTable>
      </HighlightContext.Provider>,
    );
    expect(screen.getByText('Sales').closest('tr')!.classList.contains('highlighted')).toBe(true);
    expect(screen.getByText('None').closest('tr')!.className).toBe('empty-row');
  });

  it('shows subgroups with totals and summary rows, hiding lines of no group', () => {
    const grouped = mergeDatasets([
      {
        lines: [
          { key: 'c', accountId: 1, code: '1000', name: 'Checking', amount: 100, group: 'cash' },
          { key: 'r', accountId: 2, code: '1200', name: 'Receivable', amount: 50, group: 'ar' },
          { key: 'x', accountId: 3, code: '1900', name: 'Stray', amount: 7, group: 'other' },
        ],
        total: 157,
      },
    ]);
    const one: Column[] = [{ kind: 'amount', key: 'cur', label: 'Amount', data: 0 }];
    render(
      <StatementTable columns={one}>
        <StatementSection
          title="Assets"
          section={grouped}
          columns={one}
          totalLabel="Total assets"
          groups={[{ id: 'cash', title: 'Cash', total: 'Total cash' }, { summary: 'Receivables', of: ['ar'] }]}
        />
      </StatementTable>,
    );
    expect(screen.getByText('Total cash').closest('tr')!.lastElementChild?.textContent).toBe('1.00');
    expect(screen.getByText('Receivables').closest('tr')!.lastElementChild?.textContent).toBe('0.50');
    expect(screen.queryByText('Stray')).toBeNull();
  });

  it('leaves out groups without lines, and only the section total carries dollars', () => {
    const assets = mergeDatasets([
      {
        lines: [
          { key: 'c', accountId: 1, code: '1000', name: 'Checking', amount: 250000, group: 'bank' },
          { key: 'r', accountId: 2, code: '1200', name: 'Receivable', amount: 150000, group: 'receivable' },
        ],
        total: 400000,
      },
    ]);
    const one: Column[] = [{ kind: 'amount', key: 'cur', label: 'Amount', data: 0 }];
    render(
      <StatementTable columns={one}>
        <StatementSection
          title="Assets"
          section={assets}
          columns={one}
          totalLabel="Total assets"
          dollars
          groups={[
            { id: 'bank', title: 'Bank accounts', total: 'Total bank accounts' },
            { id: 'receivable', title: 'Accounts receivable', total: 'Total accounts receivable' },
            { id: 'other_current', title: 'Other current assets', total: 'Total other current assets' },
            { summary: 'Total current assets', of: ['bank', 'receivable', 'other_current'] },
            { id: 'fixed', title: 'Fixed assets', total: 'Total fixed assets' },
          ]}
        />
      </StatementTable>,
    );
    const rows = Array.from(document.querySelectorAll('tbody tr')).map((tr) => [tr.children[1]?.textContent ?? tr.textContent, tr.lastElementChild?.textContent]);
    expect(rows).toEqual([
      ['Assets', 'Assets'],
      ['Bank accounts', 'Bank accounts'],
      ['Checking', '2,500.00'],
      ['Total bank accounts', '2,500.00'],
      ['Accounts receivable', 'Accounts receivable'],
      ['Receivable', '1,500.00'],
      ['Total accounts receivable', '1,500.00'],
      ['Total current assets', '4,000.00'],
      ['Total assets', '$4,000.00'],
    ]);
  });

  it('sets a badge apart from its label by a space', () => {
    const one: Column[] = [{ kind: 'amount', key: 'cur', label: 'Amount', data: 0 }];
    render(
      <table>
        <tbody>
          <StatementRow label="Total liabilities and equity" amounts={[100]} columns={one} badge={<span className="badge">Balanced</span>} dollars />
        </tbody>
      </table>,
    );
    expect(screen.getByText('Balanced').closest('td')!.textContent).toBe('Total liabilities and equity Balanced');
  });

  it('writes the CSV form with group prefixes and plain cents', () => {
    const header = statementCsvHeader([{ kind: 'amount', key: 'p0-actual', label: 'Actual', group: 'Jan 2025', data: 0 }]);
    expect(header).toEqual(['Section', 'Code', 'Account', 'Jan 2025 Actual']);
    expect(toCsv(statementCsvSection('Income', section, columns, undefined, 'Total income'))).toBe(
      'Income,4100,Fees,0.00,5.00,-5.00,−100.0%\r\nIncome,4000,Sales,1500.00,1000.00,500.00,50.0%\r\nIncome,,Total income,1500.00,1005.00,495.00,49.3%\r\n',
    );
  });
});
