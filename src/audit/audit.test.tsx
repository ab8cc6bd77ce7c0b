import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { ChangeList } from './ChangeList';
import { groupChanges, type AuditRow, type ChangeSet } from './groupChanges';
import type { AuditNames } from './values';

const names: AuditNames = {
  accounts: new Map([
    [1, 'Checking'],
    [2, 'Rent'],
    [3, 'Utilities'],
    [4, 'Sales'],
  ]),
  payees: new Map([[7, 'Acme']]),
  taxRates: new Map(),
  transactions: new Map([[50, 'Invoice 1001']]),
};

let nextId = 1;
function row(partial: Partial<AuditRow> & Pick<AuditRow, 'table_name' | 'action'>, seconds = 0): AuditRow {
  return {
    id: nextId++,
    at: new Date(Date.UTC(2025, 2, 14, 9, 0, seconds)).toISOString(),
    user_name: 'Pat',
    row_id: null,
    txn_id: null,
    old_values: null,
    new_values: null,
    ...partial,
  };
}
const split = (action: AuditRow['action'], account: number, amount: number, at = 0, txn = 50) =>
  row(
    action === 'delete'
      ? { table_name: 'splits', action, txn_id: txn, old_values: { account_id: account, amount } }
      : { table_name: 'splits', action, txn_id: txn, new_values: { account_id: account, amount } },
    at,
  );
const txn = { id: 50, kind: 'invoice', reference: '1001', date: '2025-03-14', payee_id: 7 };

describe('groupChanges', () => {
  it('describes a new invoice with its date, payee, total and lines', () => {
    const [set] = groupChanges(
      [row({ table_name: 'transactions', action: 'insert', txn_id: 50, row_id: 50, new_values: txn }), split('insert', 4, -2500), split('insert', 1, 2500)],
      names,
    );
    expect(set).toMatchObject({ action: 'created', title: 'Invoice 1001', txnId: 50, category: 'transaction' });
    expect(set.details).toEqual(['Date 03/14/2025', 'Payee Acme', 'Total 25.00', 'Sales: credit 25.00', 'Checking: debit 25.00']);
  });

  it('compares re-saved lines as a whole: a changed amount, a replaced account', () => {
    const edit = groupChanges([split('delete', 2, 1000), split('delete', 1, -1000), split('insert', 2, 1200), split('insert', 1, -1000)], names);
    expect(edit[0].details).toEqual(['Changed Rent: debit 10.00 → debit 12.00']);
    const moved = groupChanges([split('delete', 2, 1000), split('insert', 3, 1000)], names);
    expect(moved[0].details).toEqual(['Added Utilities: debit 10.00', 'Removed Rent: debit 10.00']);
  });

  it('splits saves more than two seconds apart and at rows of other tables', () => {
    const apart = groupChanges([split('delete', 2, 1000, 0), split('insert', 2, 1100, 1), split('delete', 2, 1100, 4), split('insert', 2, 1200, 5)], names);
    expect(apart).toHaveLength(2);
    const between = groupChanges(
      [split('delete', 2, 1000, 0), row({ table_name: 'accounts', action: 'update', row_id: 2, old_values: { name: 'Rent' }, new_values: { name: 'Office rent' } }), split('insert', 2, 1200, 1)],
      names,
    );
    expect(between.map((s) => s.title)).toEqual(['Invoice 1001', 'Account “Office rent”', 'Invoice 1001']);
  });

  it('shows a transaction created and deleted in one group as deleted', () => {
    const [set] = groupChanges(
      [row({ table_name: 'transactions', action: 'insert', txn_id: 60, new_values: { ...txn, id: 60 } }), row({ table_name: 'transactions', action: 'delete', txn_id: 60, old_values: { ...txn, id: 60 } })],
      names,
    );
    expect(set.action).toBe('deleted');
  });

  it('shows a merged payee as merged into the kept one', () => {
    const sets = groupChanges(
      [
        row({ table_name: 'transactions', action: 'update', txn_id: 50, old_values: { payee_id: 9 }, new_values: { payee_id: 7 } }, 0),
        row({ table_name: 'payees', action: 'delete', row_id: 9, old_values: { name: 'ACME Inc', is_customer: 1 } }, 1),
      ],
      names,
    );
    expect(sets[1]).toMatchObject({ action: 'merged', title: 'Customer “ACME Inc”', details: ['Merged into “Acme”'] });
  });

  it.each([
    [null, 'data:image/png;base64,AAAA', 'Set'],
    ['data:image/png;base64,AAAA', 'data:image/png;base64,BBBB', 'Changed'],
    ['data:image/png;base64,AAAA', null, 'Cleared'],
  ])('an invoice logo change from %s reads %s', (old, next, line) => {
    const [set] = groupChanges(
      [row({ table_name: 'settings', action: 'update', old_values: { key: 'invoice_logo', value: old }, new_values: { key: 'invoice_logo', value: next } })],
      names,
    );
    expect(set).toMatchObject({ title: 'Invoice logo', details: [line] });
  });

  it('drops an update whose recorded fields did not change', () => {
    expect(groupChanges([row({ table_name: 'transactions', action: 'update', txn_id: 50, old_values: txn, new_values: txn })], names)).toEqual([]);
  });
});

describe('ChangeList', () => {
  it('puts recorded text into the page as text, never as markup', () => {
    const hostile = '<img src=x onerror="window.hacked=1"><b>bold</b>';
    const set: ChangeSet = {
      key: 'r1',
      at: '2025-01-05T15:07:00Z',
      user: `<i>${hostile}</i>`,
      category: 'payee',
      action: 'edited',
      title: hostile,
      txnId: null,
      details: [`Changed Name: old → ${hostile}`, hostile],
    };
    const { container } = render(<ChangeList sets={[set]} />);
    expect(container.querySelector('img, b, i')).toBeNull();
    expect(screen.getAllByText(hostile, { exact: false }).length).toBeGreaterThan(0);
    expect(container.querySelector('.change-new')?.textContent).toBe(hostile);
    expect(container.querySelector('.change-tag-changed')?.textContent).toBe('Changed');
  });

  it('says so when there is nothing', () => {
    render(<ChangeList sets={[]} />);
    expect(screen.getByText('No changes recorded.')).toBeTruthy();
  });
});
