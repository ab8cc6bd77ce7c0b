import { describe, expect, it } from 'vitest';
import { goToHits, parseNewForCommand, searchGoToCommands, type PayeeRow } from './goTo';
import { matchShortcut, shortcutText } from './shortcuts';

const payee = (id: number, name: string, roles: Partial<PayeeRow> = {}): PayeeRow => ({
  id,
  name,
  is_active: 1,
  is_customer: 0,
  is_vendor: 0,
  is_employee: 0,
  ...roles,
});

const PAYEES = [
  payee(1, 'Acme Widgets', { is_customer: 1 }),
  payee(2, 'Acorn Supply', { is_vendor: 1 }),
  payee(3, 'Bob Baker', { is_customer: 1, is_vendor: 1 }),
  payee(4, 'Acme Old', { is_customer: 1, is_active: 0 }),
];

describe('searchGoToCommands', () => {
  it.each([
    ['p&l', ['Profit & Loss']],
    ['pay', ['Pay bills', 'Payroll summary', 'Payroll details', 'Payroll tax liability']],
    ['je', ['Journal entry']],
    ['', []],
  ])('%s gives %j', (query, labels) => {
    expect(searchGoToCommands(query).map((c) => c.label)).toEqual(labels);
  });
});

describe('goToHits', () => {
  it('lists customers for "invoice acme", then the command to choose later', () => {
    const { title, hits } = goToHits('invoice acme', PAYEES, () => []);
    expect(title).toBe('New invoice for…');
    expect(hits.map((h) => [h.label, h.contactId])).toEqual([
      ['Invoice: Acme Widgets', 1],
      ['Invoice (choose later)', null],
    ]);
  });

  it('takes the longest alias: "credit card credit bob" is a card credit for bob', () => {
    const parsed = parseNewForCommand('  credit card credit bob');
    expect(parsed?.command.id).toBe('new:card_credit');
    expect(parsed?.namePart).toBe('bob');
    expect(goToHits('credit card credit bob', PAYEES, () => []).hits[0].label).toBe('Credit card credit: Bob Baker');
  });

  it('shows only commands for a one-letter query, and people and help from two and three letters', () => {
    const help = () => [{ guide: 'start', guideTitle: 'Getting started', section: 'bank', sectionTitle: 'Your bank' }];
    expect(goToHits('a', PAYEES, help).hits.some((h) => h.group === 'Help')).toBe(false);
    expect(goToHits('a', PAYEES, help).hits.some((h) => h.key.startsWith('person:'))).toBe(false);
    const two = goToHits('ac', PAYEES, help).hits;
    expect(two.filter((h) => h.key.startsWith('person:')).map((h) => [h.label, h.group, h.target])).toEqual([
      ['Acme Widgets', 'Customer', { type: 'page', page: 'customer:1' }],
      ['Acorn Supply', 'Vendor', { type: 'page', page: 'vendor:2' }],
    ]);
    expect(two.some((h) => h.group === 'Help')).toBe(false);
    const three = goToHits('bob', PAYEES, help).hits;
    expect(three[0]).toMatchObject({ label: 'Bob Baker', group: 'Customer & Vendor' });
    expect(three.at(-1)).toMatchObject({ label: 'Getting started: Your bank', target: { type: 'page', page: 'help:start#bank' } });
  });
});

describe('matchShortcut', () => {
  const key = (k: string, mods: { meta?: boolean; ctrl?: boolean; shift?: boolean; alt?: boolean }) => ({
    key: k,
    metaKey: Boolean(mods.meta),
    ctrlKey: Boolean(mods.ctrl),
    shiftKey: Boolean(mods.shift),
    altKey: Boolean(mods.alt),
  });
  it.each([
    [key('e', { meta: true }), true, 'expense'],
    [key('E', { meta: true, shift: true }), true, 'estimate'],
    [key('e', { ctrl: true }), false, 'expense'],
    [key('E', { ctrl: true, shift: true }), false, 'estimate'],
    [key('e', { meta: true }), false, null],
    [key('e', { ctrl: true }), true, null],
    [key('I', { meta: true, shift: true }), true, null],
    [key('s', { ctrl: true, alt: true }), false, null],
    [key(',', { ctrl: true }), false, 'settings'],
  ])('%j on a Mac %s gives %s', (event, isMac, action) => {
    expect(matchShortcut(event, isMac)?.action ?? null).toBe(action);
  });

  it('writes shortcuts the platform way', () => {
    expect(shortcutText('s', true, true)).toBe('⌘⇧S');
    expect(shortcutText('s', true, false)).toBe('Ctrl+Shift+S');
  });
});
