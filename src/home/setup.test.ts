import { describe, expect, test } from 'vitest';
import { checklistShown, newlyCompleted, setupState, setupSteps, toggleSkipped, type SetupProgress } from './setup';

const NEW_COMPANY: SetupProgress = { company_name: 'My Company', has_address: 0, bank_accounts: 0, imported: 0, to_review: 0, contacts: 0 };

const marks = (progress: Partial<SetupProgress>, settings: Record<string, string> = {}) =>
  setupSteps({ ...NEW_COMPANY, ...progress }, setupState(settings)).map((s) => `${s.id}${s.skipped ? ' skipped' : s.done ? ' done' : ''}${s.next ? ' next' : ''}`);

describe('set-up steps', () => {
  test.each([
    ['a new company starts at its details', {}, {}, ['company next', 'accounts', 'contacts', 'inventory', 'import', 'review', 'settings']],
    [
      'an address and a bank account: importing is next, the optional steps wait',
      { has_address: 1, bank_accounts: 1 },
      {},
      ['company done', 'accounts done', 'contacts', 'inventory', 'import next', 'review', 'settings'],
    ],
    [
      'imported lines still to review keep review open',
      { has_address: 1, bank_accounts: 2, imported: 40, to_review: 3, contacts: 5 },
      { report_basis: 'cash' },
      ['company done', 'accounts done', 'contacts done', 'inventory', 'import done', 'review next', 'settings done'],
    ],
    [
      'only optional steps left: the first of them is next',
      { has_address: 1, bank_accounts: 1, imported: 4 },
      { report_basis: 'accrual' },
      ['company done', 'accounts done', 'contacts next', 'inventory', 'import done', 'review done', 'settings done'],
    ],
    [
      'skipped contacts, inventory on',
      {},
      { setup_contacts_skipped: '1', inventory: '1' },
      ['company next', 'accounts', 'contacts done', 'inventory done', 'import', 'review', 'settings'],
    ],
    [
      'skipping import skips review too',
      { has_address: 1, bank_accounts: 1 },
      { setup_skipped: '["import"]' },
      ['company done', 'accounts done', 'contacts', 'inventory', 'import skipped', 'review skipped', 'settings next'],
    ],
    // The company step can't be skipped, whatever the list says.
    ['the company step is never skipped', {}, { setup_skipped: '["company","accounts"]' }, ['company next', 'accounts skipped', 'contacts', 'inventory', 'import', 'review', 'settings']],
    [
      'a step once completed stays done after its test fails (a deleted bank account)',
      { has_address: 1 },
      { setup_completed: '["accounts"]' },
      ['company done', 'accounts done', 'contacts', 'inventory', 'import next', 'review', 'settings'],
    ],
    ['unreadable lists count as empty', {}, { setup_completed: 'not json', setup_skipped: '{"a":1}' }, ['company next', 'accounts', 'contacts', 'inventory', 'import', 'review', 'settings']],
  ])('%s', (_name, progress, settings, expected) => expect(marks(progress, settings)).toEqual(expected));

  test('the titles and targets of the steps', () => {
    expect(setupSteps(NEW_COMPANY, setupState({})).map((s) => [s.title, s.target, s.optional])).toEqual([
      ['Add your company details', 'company', false],
      ['Add your bank and credit card accounts', 'add-account', false],
      ['Add customers and vendors', 'contacts', true],
      ['Track inventory, if you keep stock', 'inventory', true],
      ['Import your bank transactions', 'import', false],
      ['Review and categorize them', 'review', false],
      ['Confirm your settings', 'user-settings', false],
    ]);
  });
});

describe('skipping and completing', () => {
  test.each([
    ['skip a step', [], 'contacts', ['contacts']],
    ['undo it', ['contacts'], 'contacts', []],
    ['skip import', [], 'import', ['import']],
    // Undo on review, skipped only through import, un-skips import: both come back.
    ['undo review skipped with import', ['import'], 'review', []],
    ['undo review skipped itself', ['import', 'review'], 'review', ['import']],
  ] as const)('%s', (_name, before, id, after) => expect(toggleSkipped(before, id)).toEqual(after));

  test('newly done steps are added to the saved list; skipped ones are not', () => {
    const steps = setupSteps({ ...NEW_COMPANY, has_address: 1 }, setupState({ setup_skipped: '["accounts"]' }));
    expect(newlyCompleted(steps, [])).toEqual(['company']);
    expect(newlyCompleted(steps, ['company'])).toBeNull();
    // A step done once stays in the list even when it no longer tests done.
    expect(newlyCompleted(steps, ['settings'])).toEqual(['settings', 'company']);
  });

  test('the card hides when every step is done or the user hid it', () => {
    const all = setupSteps({ ...NEW_COMPANY, has_address: 1, bank_accounts: 1, imported: 1, contacts: 1 }, setupState({ report_basis: 'accrual', inventory: '1' }));
    expect(checklistShown(all, {})).toBe(false);
    const some = setupSteps(NEW_COMPANY, setupState({}));
    expect([checklistShown(some, {}), checklistShown(some, { setup_hidden: '1' })]).toEqual([true, false]);
  });
});
