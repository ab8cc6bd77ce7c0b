import { describe, expect, it } from 'vitest';
import { frameBackLink, isItemActive, keptAliveMounted, spotKey } from './frameLogic';
import { resolveGoToTarget } from './goToTarget';
import * as nav from './navState';

const at = (page: nav.NavState['page']) => nav.navigateTo(nav.initialNavState(), page);

describe('navigation state', () => {
  it('a form opened from a form returns where the first one was going back to', () => {
    const bill = nav.openForm(at('bills'), 'bill', { id: 7 }, 1);
    const payment = nav.openForm(bill, 'bill_payment', { docId: 7 }, 2);
    expect(payment.form).toMatchObject({ kind: 'bill_payment', docId: 7, returnTo: 'bills', key: 2 });
    const closed = nav.closeForm(payment, 'Saved.');
    expect([closed.page, closed.flash]).toEqual(['bills', 'Saved.']);
  });

  it('save and new opens a blank form of the same kind with its own flash', () => {
    const form = nav.openForm(at('invoices'), 'invoice', { id: 3 }, 1);
    const next = nav.saveAndNew(form, 'Invoice saved.', 2);
    expect(next.form).toMatchObject({ kind: 'invoice', id: null, returnTo: 'invoices', key: 2 });
    expect([next.formFlash, next.saveAndNew, next.flash]).toEqual(['Invoice saved.', true, null]);
    expect(nav.navigateTo(next, 'home').saveAndNew).toBe(false);
  });

  it('navigating clears the drill, the start hint and the journal focus', () => {
    const drilled: nav.NavState = { ...at('balance-sheet'), drill: { origin: 'home', highlight: { ids: [1], label: 'Cash' } } };
    expect(frameBackLink(drilled)).toEqual({ label: 'Home', to: 'home', guarded: false });
    const again = nav.sidebarNavigate(drilled, 'balance-sheet');
    expect(again.drill).toEqual({ origin: null, highlight: null });
    expect(frameBackLink(again)).toEqual({ label: 'Reports', to: 'reports', guarded: true });
    expect(nav.navigateTo(nav.navigateWithHint(at('home'), 'banking', 'import'), 'journal').startHint).toBeNull();
  });

  it('starts new transactions by action', () => {
    expect(nav.startNew(at('home'), 'pay-bills', 5).form).toMatchObject({ kind: 'bill_payment', returnTo: 'home' });
    expect(nav.startNew(at('home'), 'receive-payment', 5).form?.kind).toBe('payment');
    const journal = nav.startNew(at('home'), 'journal-entry', 5);
    expect([journal.page, journal.journal.counter]).toEqual(['journal', 1]);
    expect(nav.startNew(at('home'), 'estimate', 5).page).toBe('estimate-form');
  });

  it('resolves go-to targets', () => {
    const state = at('home');
    const settings = resolveGoToTarget(state, { type: 'page', page: 'settings-books' }, null, 1);
    expect(settings.type === 'state' && [settings.state.page, settings.state.settingsSection]).toEqual(['settings', 'books']);
    expect(resolveGoToTarget(state, { type: 'page', page: 'help:start#bank' }, null, 1)).toEqual({
      type: 'help',
      target: { guide: 'start', section: 'bank' },
    });
    const vendor = resolveGoToTarget(state, { type: 'page', page: 'vendor:42' }, null, 1);
    expect(vendor.type === 'state' && [vendor.state.page, vendor.state.contactId]).toEqual(['vendor', 42]);
    const payee = resolveGoToTarget(state, { type: 'page', page: 'payee:9' }, null, 1);
    expect(payee.type === 'state' && payee.state.page).toBe('payees');
    const invoice = resolveGoToTarget(state, { type: 'new', action: 'invoice', contactKind: 'customer' }, 12, 1);
    expect(invoice.type === 'state' && invoice.state.form).toMatchObject({ kind: 'invoice', customerId: 12 });
    expect(resolveGoToTarget(state, { type: 'new', action: 'journal-entry', contactKind: null }, 12, 1)).toEqual({ type: 'none' });
  });

  it('marks the sidebar item of a page shown under another', () => {
    expect(isItemActive('accounts', nav.openRegister(at('accounts'), 4))).toBe(true);
    expect(isItemActive('bills', nav.openForm(at('home'), 'vendor_credit', {}, 1))).toBe(true);
    expect(isItemActive('reports', at('trial-balance'))).toBe(true);
    expect(isItemActive('reports', at('profit-loss'))).toBe(false);
    expect(isItemActive('banking', at('reconcile'))).toBe(true);
  });

  it('keeps a report mounted behind its register and names each view for the spot memory', () => {
    const register = nav.openRegister(at('profit-loss'), 4, { from: '2026-01-01' }, 'profit-loss');
    expect(keptAliveMounted('profit-loss', register)).toBe(true);
    expect(keptAliveMounted('balance-sheet', register)).toBe(false);
    expect(spotKey(register)).toBe('register:4');
    expect(spotKey(nav.openForm(register, 'expense', {}, 99))).toBe('form:99');
  });
});
