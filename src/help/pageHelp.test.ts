import { describe, expect, it } from 'vitest';
import { nextHistory, historyBack } from './history';
import { helpTargetFor, showsNeedHelp } from './pageHelp';

describe('helpTargetFor', () => {
  it.each([
    ['home', {}, { guide: 'start-here', section: null }],
    ['projects', {}, { guide: 'tracking', section: 'projects' }],
    ['po-print', {}, { guide: 'purchase-orders', section: null }],
    ['form', { formKind: 'invoice' }, { guide: 'invoices', section: 'making' }],
    ['form', { formKind: 'vendor_refund' }, { guide: 'vendor-credits', section: 'left-over' }],
    ['form', { formKind: 'journal' }, { guide: 'start-here', section: null }],
    ['form', { formKind: 'toString' }, { guide: 'start-here', section: null }],
    ['settings', { settingsSection: 'books' }, { guide: 'closing-the-books', section: 'closing-date' }],
    ['settings', { settingsSection: 'company' }, { guide: 'start-here', section: null }],
    ['audit', {}, { guide: 'start-here', section: null }],
    ['constructor', {}, { guide: 'start-here', section: null }],
  ])('%s %o', (page, context, target) => {
    expect(helpTargetFor(page, context)).toEqual(target);
  });

  it('every page but Help and the register shows "Need help?"', () => {
    expect([showsNeedHelp('help'), showsNeedHelp('register'), showsNeedHelp('home'), showsNeedHelp('form')]).toEqual([false, false, true, true]);
  });
});

describe('help history', () => {
  const a = { guide: 'bank-rules', section: null };
  it.each([
    ['the same place changes nothing', [a], { guide: 'bank-rules' }, [a]],
    ['another section of the guide takes the top', [a], { guide: 'bank-rules', section: 'making' }, [{ guide: 'bank-rules', section: 'making' }]],
    ['another guide goes on top', [a], { guide: 'reconciling', section: 'how' }, [a, { guide: 'reconciling', section: 'how' }]],
  ])('%s', (_, stack, target, expected) => {
    expect(nextHistory(stack, target)).toEqual(expected);
  });

  it('back never drops the last entry', () => {
    expect(historyBack([a, { guide: 'x' }])).toEqual([a]);
    expect(historyBack([a])).toEqual([a]);
  });
});
