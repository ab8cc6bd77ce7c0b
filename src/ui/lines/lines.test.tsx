import { act, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { BankMatchPanel, type BankMatch } from './BankMatchPanel';
import { ensureOtherLine, inventoryAccountFor, ItemLinesSection, markItemLines } from './ItemLinesSection';
import { lineAmount } from './itemMath';
import { TagDialog } from './TagDialog';
import { formProjectOf, tagSummary, useFormProject, type FormLine, type TagChoices } from './tags';

const CHOICES: TagChoices = {
  projects: [
    { id: 1, customer_id: 10, customer_name: 'Acme', name: 'Roof', status: 'active' },
    { id: 2, customer_id: 20, customer_name: 'Birch', name: 'Deck', status: 'active' },
  ],
  categories: [
    { id: 5, position: 1, name: 'Region', options: [{ id: 51, name: 'North', is_active: 1 }] },
    { id: 6, position: 2, name: 'Crew', options: [{ id: 61, name: 'Blue', is_active: 0 }] },
  ],
  customers: [{ id: 10, name: 'Acme' }],
  billable: true,
};

describe('form project', () => {
  const lines: FormLine[] = [
    { key: 'a', projectId: 1, billableCustomerId: 10 },
    { key: 'b', projectId: 1, billableCustomerId: 10, billedInvoiceId: 7 },
    { key: 'c', projectId: 2 },
    { key: 'n', note: true },
  ];

  it('is the one project shared by every non-note line', () => {
    expect(formProjectOf([{ key: 'a', projectId: 1 }, { key: 'n', note: true }])).toBe(1);
    expect(formProjectOf(lines)).toBeNull();
  });

  it('moves unlocked lines of the old project only, with their billable customer', () => {
    const { result } = renderHook(() => {
      const [current, setLines] = useState<FormLine[]>([lines[0], lines[1], { key: 'n', note: true }]);
      return { current, form: useFormProject(current, setLines, CHOICES) };
    });
    expect(result.current.form.project).toBe(1);
    expect(result.current.form.billable).toBe(true);
    act(() => result.current.form.choose(2));
    expect(result.current.current.map((l) => [l.key, l.projectId ?? null, l.billableCustomerId ?? null])).toEqual([
      ['a', 2, 20],
      ['b', 1, 10],
      ['n', null, null],
    ]);
    expect(result.current.form.follow({ key: 'new' }).projectId).toBe(2);
  });

  it('leaves a line tagged with another project untouched', () => {
    const { result } = renderHook(() => {
      const [current, setLines] = useState<FormLine[]>([{ key: 'x' }, { key: 'y', projectId: 2 }]);
      return { current, form: useFormProject(current, setLines, CHOICES) };
    });
    expect(result.current.form.project).toBeNull();
    act(() => result.current.form.choose(1));
    expect(result.current.current.map((l) => l.projectId ?? null)).toEqual([1, 2]);
  });

  it('switching billable off clears only the unbilled lines of the project', () => {
    const { result } = renderHook(() => {
      const [current, setLines] = useState<FormLine[]>([lines[0], lines[1]]);
      return { current, form: useFormProject(current, setLines, CHOICES) };
    });
    act(() => result.current.form.setBillable(false));
    expect(result.current.current.map((l) => l.billableCustomerId)).toEqual([null, 10]);
  });

  it('summarises a line\'s tags', () => {
    expect(tagSummary({ key: 'x', projectId: 1, track1Id: 51, track2Id: 61, billableCustomerId: 10 }, CHOICES)).toEqual([
      'Roof', 'North', 'Blue', 'Billable',
    ]);
    expect(tagSummary({ key: 'x', billedInvoiceId: 3, billableCustomerId: 10 }, CHOICES)).toEqual(['Billed']);
  });

  it('shows a billed line\'s billable state in the tag dialog without letting it change', () => {
    render(<TagDialog line={lines[1]} choices={CHOICES} billable onChange={() => undefined} onClose={() => undefined} />);
    const box = screen.getByRole('checkbox', { hidden: true }) as HTMLInputElement;
    expect(box.checked).toBe(true);
    expect(box.disabled).toBe(true);
    expect(screen.getByText('Billable to Acme')).toBeTruthy();
    expect(screen.getByText('Already billed on an invoice. Remove it from that invoice to change this.')).toBeTruthy();
    // An inactive option that is not the line's own is not offered.
    expect(screen.queryByRole('option', { name: 'Blue', hidden: true })).toBeNull();
  });
});

describe('item lines', () => {
  it.each([
    ['3', '2.3333', '7.00'],
    ['', '2.50', '2.50'],
    ['1,000', '1.005', '1,005.00'],
    ['x', '1', ''],
  ])('quantity %j × unit cost %j is %j', (q, cost, amount) => {
    expect(lineAmount(q, cost)).toBe(amount);
  });

  it('finds the inventory account and marks stock lines', () => {
    const accounts = [{ id: 1, detail: 'inventory', is_active: 0 }, { id: 2, detail: 'inventory', is_active: 1 }, { id: 3, detail: 'other' }];
    expect(inventoryAccountFor({ id: 9, name: 'Bolt', kind: 'product', cost_account_id: 1 }, accounts)).toBe(1);
    expect(inventoryAccountFor({ id: 9, name: 'Bolt', kind: 'product', cost_account_id: 3 }, accounts)).toBe(2);
    const marked = markItemLines([{ key: 'a', productId: 9 }], [{ id: 9, name: 'Bolt', kind: 'product' }], true);
    expect(marked[0].item).toBe(true);
    expect(ensureOtherLine(marked, () => ({ key: 'blank' })).map((l) => l.key)).toEqual(['blank', 'a']);
  });

  it('sets the unit cost from a typed amount and quantity', () => {
    const onUpdate = vi.fn();
    render(
      <ItemLinesSection
        lines={[{ key: 'a', item: true, productId: 9, quantity: '4', unitCost: '', amount: '' }]}
        items={[{ id: 9, name: 'Bolt', kind: 'product' }]}
        accounts={[]}
        onAdd={() => undefined}
        onUpdate={onUpdate}
        onRemove={() => undefined}
        newKey={() => 'k'}
      />,
    );
    fireEvent.change(screen.getByLabelText('Amount'), { target: { value: '10.00' } });
    expect(onUpdate).toHaveBeenLastCalledWith('a', { amount: '10.00', unitCost: '2.50' });
  });
});

describe('BankMatchPanel', () => {
  const matches: BankMatch[] = [
    { id: 1, account_id: 3, account: 'Checking', date: '2025-01-05', amount: -5000, description: 'CHECK 101', status: 'matched', transaction_id: 8 },
    { id: 2, account_id: 3, account: 'Checking', date: '2025-01-06', amount: 1200, description: '<b>DEP</b>', status: 'added', transaction_id: 7 },
  ];

  it('tells which lines were matched to a payment, and unmatches after asking', async () => {
    const unmatch = vi.fn(async () => null);
    const readMatches = vi.fn(async () => matches);
    render(<BankMatchPanel transactionIds={[7, 8]} readMatches={readMatches} unmatch={unmatch} />);
    expect(await screen.findByText('In the bank')).toBeTruthy();
    const rows = document.querySelectorAll('.bank-match-row');
    expect(rows[0].textContent).toBe('Checking · 01/05/2025 · (50.00) · CHECK 101 · matched to a paymentUnmatch');
    expect(rows[1].textContent).toBe('Checking · 01/06/2025 · 12.00 · <b>DEP</b> · added from this line');
    fireEvent.click(screen.getByText('Unmatch'));
    expect(screen.getByText("Send back to Banking's For review?")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByText('Unmatch')));
    expect(unmatch).toHaveBeenCalledWith(1);
    expect(readMatches).toHaveBeenCalledTimes(2);
  });

  it('shows nothing without bank lines', async () => {
    const { container } = render(<BankMatchPanel transactionIds={[7]} readMatches={async () => []} />);
    await act(async () => undefined);
    expect(container.textContent).toBe('');
  });
});
