import { describe, expect, it } from 'vitest';
import type { SyncStatus } from '../db';
import { isManager, mayChangeProtected, mayClosePeriods, roleLabel } from './roles';
import type { UndoneChange } from './syncNotes';
import { entryOnDate, maySaveAgain, staleSyncText, undoneEntry, undoneRowText, undoneSummaryText } from './undoneText';

const CLOSED = (date: string) => `the books are closed through ${date}`;
const RECONCILED = 'its bank line is already reconciled';

describe('undoneSummaryText', () => {
  it.each([
    [[CLOSED('2026-03-31')], "1 record couldn't be saved during sync: the books were closed through 03/31/2026."],
    [[CLOSED('2026-03-31'), CLOSED('2026-03-31'), CLOSED('2026-03-31')], "3 records couldn't be saved during sync: the books were closed through 03/31/2026."],
    [[CLOSED('2026-03-31'), CLOSED('2026-06-30')], "2 records couldn't be saved during sync: they were in a closed period."],
    [[RECONCILED], "1 record couldn't be saved during sync: it was already reconciled."],
    [[RECONCILED, RECONCILED], "2 records couldn't be saved during sync: they were already reconciled."],
    [[CLOSED('2026-03-31'), RECONCILED], "2 records couldn't be saved during sync: they were in a closed period or already reconciled."],
    [[CLOSED('2026-03-31'), RECONCILED, 'the account was deleted'], "3 records couldn't be saved during sync."],
  ])('%j', (reasons, text) => expect(undoneSummaryText(reasons)).toBe(text));
});

describe('staleSyncText', () => {
  const since = '2026-03-01T12:00:00.000Z';
  const week = 7 * 24 * 3600 * 1000;
  const shared: SyncStatus = { shared: true, state: 'offline', waiting: 3, waiting_since: since };
  const at = Date.parse(since);
  const local = new Date(at);
  const date = `${String(local.getMonth() + 1).padStart(2, '0')}/${String(local.getDate()).padStart(2, '0')}/${local.getFullYear()}`;

  it.each([
    ['exactly a week old', shared, at + week, `Changes you've made since ${date} haven't synced. Connect to the internet to sync them.`],
    ['a millisecond short of a week', shared, at + week - 1, null],
    ['a company that is not shared', { ...shared, shared: false }, at + 2 * week, null],
    ['nothing waiting', { ...shared, waiting: 0 }, at + 2 * week, null],
    ['no stamp', { ...shared, waiting_since: null }, at + 2 * week, null],
    ['no status yet', null, at + 2 * week, null],
  ])('%s', (_, status, now, text) => expect(staleSyncText(status, now)).toBe(text));
});

const undone = (row: Partial<UndoneChange>): UndoneChange => ({
  id: 1,
  at: '2026-04-02T10:00:00Z',
  action: 'new',
  transaction_id: 77,
  entry: null,
  reason: 'the books are closed through 2026-03-31',
  current: null,
  ...row,
});

// As sync stores a new entry it took back: the tables' own column names.
const STORED_EXPENSE = JSON.stringify({
  kind: 'expense',
  date: '2026-03-20',
  reference: '1001',
  payee_id: 4,
  due_date: '2026-03-25',
  splits: [
    { account_id: 10, amount: 12550 },
    { account_id: 20, amount: -12550 },
  ],
  applications: [],
});

describe('undoneRowText', () => {
  const payees = (id: number) => (id === 4 ? 'Corner Office Supply' : undefined);
  it.each([
    [
      'a new entry',
      undone({ entry: STORED_EXPENSE }),
      'Expense 1001 · Corner Office Supply · 03/20/2026 · $125.50',
      'Entered here but not saved. The books are closed through 03/31/2026',
    ],
    [
      'a deletion taken back',
      undone({ action: 'deleted', reason: 'it is reconciled', current: { kind: 'invoice', reference: '1042', date: '2026-02-03' } }),
      'Invoice 1042 · 02/03/2026',
      "It's back: deleting it wasn't saved. It is reconciled",
    ],
    ['a change to a transaction gone since', undone({ action: 'changed', transaction_id: null }), 'Transaction #?', "Your change wasn't saved. The books are closed through 03/31/2026"],
    ['a new entry whose text is not JSON', undone({ entry: '{broken' }), 'Transaction #77', "Your change wasn't saved. The books are closed through 03/31/2026"],
  ])('%s', (_, row, title, detail) => expect(undoneRowText(row, payees)).toEqual({ title, detail }));
});

describe('saving again', () => {
  it.each([
    ['an expense', undone({ entry: STORED_EXPENSE }), true],
    ['a journal entry without a kind', undone({ entry: JSON.stringify({ date: '2026-03-01', splits: [] }) }), true],
    ['a build', undone({ entry: JSON.stringify({ kind: 'build', date: '2026-03-01', splits: [] }) }), false],
    ['a stock adjustment', undone({ entry: JSON.stringify({ kind: 'stock_adjustment', date: '2026-03-01', splits: [] }) }), false],
    ['a paycheck', undone({ entry: JSON.stringify({ kind: 'paycheck', date: '2026-03-01', splits: [] }) }), false],
    ['text that is not JSON', undone({ entry: 'not json' }), false],
    ['a changed record', undone({ action: 'changed', entry: STORED_EXPENSE }), false],
  ])('%s', (_, row, offered) => expect(maySaveAgain(row)).toBe(offered));

  it('reads the stored entry as the form saves it and moves an earlier due date to the chosen day', () => {
    const entry = undoneEntry(undone({ entry: STORED_EXPENSE }))!;
    expect(entry).toMatchObject({ kind: 'expense', payeeId: 4, dueDate: '2026-03-25', splits: [{ accountId: 10, amount: 12550 }, { accountId: 20, amount: -12550 }] });
    expect(entryOnDate(entry, '2026-04-02')).toMatchObject({ date: '2026-04-02', dueDate: '2026-04-02' });
    expect(entryOnDate(entry, '2026-03-21')).toMatchObject({ date: '2026-03-21', dueDate: '2026-03-25' });
  });
});

describe('roles', () => {
  it.each([
    [null, 'no role', false, true, true],
    ['owner', 'Owner', true, true, true],
    ['admin', 'Admin', true, true, true],
    ['accountant', 'Accountant', false, true, false],
    ['bookkeeper', 'Bookkeeper', false, false, false],
    ['view_only', 'View only', false, false, false],
    ['auditor', 'auditor', false, false, false],
  ])('%s', (role, label, manager, closes, protectedNumbers) => {
    if (role) expect(roleLabel(role)).toBe(label);
    expect([isManager(role), mayClosePeriods(role), mayChangeProtected(role)]).toEqual([manager, closes, protectedNumbers]);
  });
});
