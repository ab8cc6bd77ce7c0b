// The App root's navigation state with the operations every page and every
// part of the frame is given. Moves that can leave a form with unsaved
// changes ask first (guardNavigation); plain moves between a list and its
// own detail views don't.
import { useCallback, useMemo, useRef, useState } from 'react';
import { errorText } from '../../shell';
import { forgetSpot, guardNavigation } from '../../ui';
import type { GoToTarget } from '../nav/goToCommands';
import type { NewAction } from '../nav/navSections';
import { resolveGoToTarget } from './goToTarget';
import * as nav from './navState';
import type { DateRangeSlot, FormOptions, HelpTarget, NavState } from './navState';
import type { PageId } from './pages';

export interface FrameApi {
  navigateTo: (page: PageId) => void;
  sidebarNavigate: (page: PageId) => void;
  openForm: (kind: string, options?: FormOptions) => void;
  closeForm: (message: string | null) => void;
  saveAndNew: (message: string | null) => void;
  openTransaction: (id: number) => void;
  openRegister: (accountId: number, range?: DateRangeSlot, backPage?: PageId) => void;
  openContact: (kind: 'customer' | 'vendor' | 'employee', id: number) => void;
  startNew: (action: NewAction) => void;
  runGoToTarget: (target: GoToTarget, contactId: number | null) => void;
  openSettings: (section: string) => void;
  openHelp: (target: HelpTarget | null) => void;
  // For a page's own slot (its tab, its place): a direct change of state.
  update: (change: (state: NavState) => NavState) => void;
}

export function useFrame(): { state: NavState; frame: FrameApi } {
  const [state, setState] = useState<NavState>(nav.initialNavState);
  const stateRef = useRef(state);
  stateRef.current = state;

  const apply = useCallback((change: (s: NavState) => NavState) => setState((s) => change(s)), []);
  const guarded = useCallback(
    (change: (s: NavState) => NavState) => guardNavigation(() => setState((s) => change(s))),
    [],
  );

  const frame = useMemo<FrameApi>(() => {
    const openHelp = (target: HelpTarget | null) =>
      guarded((s) => {
        forgetSpot();
        return nav.openHelp(s, target);
      });
    return {
      navigateTo: (page) => guarded((s) => nav.navigateTo(s, page)),
      sidebarNavigate: (page) =>
        guarded((s) => {
          forgetSpot();
          return nav.sidebarNavigate(s, page);
        }),
      openForm: (kind, options = {}) => guarded((s) => nav.openForm(s, kind, options, Date.now())),
      closeForm: (message) => apply((s) => nav.closeForm(s, message)),
      saveAndNew: (message) => apply((s) => nav.saveAndNew(s, message, Date.now())),
      openTransaction: (id) => guardNavigation(() => void openTransaction(id, apply)),
      openRegister: (accountId, range, backPage) => {
        forgetSpot(`register:${accountId}`);
        apply((s) => nav.openRegister(s, accountId, range, backPage));
      },
      openContact: (kind, id) => {
        forgetSpot(`${kind}:${id}`);
        apply((s) => nav.openContact(s, kind, id));
      },
      startNew: (action) => guarded((s) => nav.startNew(s, action, Date.now())),
      runGoToTarget: (target, contactId) =>
        guardNavigation(() => {
          const outcome = resolveGoToTarget(stateRef.current, target, contactId, Date.now());
          if (outcome.type === 'state') setState(outcome.state);
          else if (outcome.type === 'help') window.dispatchEvent(new CustomEvent('wendrosil:help', { detail: outcome.target }));
        }),
      openSettings: (section) => guarded((s) => nav.openSettings(s, section)),
      openHelp,
      update: apply,
    };
  }, [apply, guarded]);

  return { state, frame };
}

// Reads the transaction's kind and opens the screen that edits it. A
// failed read goes nowhere; what has no screen of its own opens in the
// Journal, focused on it.
async function openTransaction(id: number, apply: (change: (s: NavState) => NavState) => void): Promise<void> {
  let kind: string | null;
  let lookups: typeof import('./transactionLookups');
  try {
    lookups = await import('./transactionLookups');
    kind = await lookups.transactionKind(id);
  } catch (e) {
    console.warn(`Couldn't open transaction ${id}: ${errorText(e)}`);
    return;
  }
  const now = Date.now();
  if (kind === 'paycheck') {
    const payRun = await lookups.payRunOfPaycheck(id).catch(() => null);
    if (payRun !== null) {
      apply((s) => ({ ...s, flash: null, payRunForm: { id: payRun, key: now, returnTo: s.page }, page: 'payroll-form' }));
      return;
    }
  } else if (kind === 'build' || kind === 'stock_adjustment') {
    apply(await stockChangeTarget(kind, id, now, lookups));
    return;
  } else if (kind !== null && kind !== 'journal') {
    apply((s) => nav.openForm(s, kind, { id }, now));
    return;
  }
  apply((s) => nav.showJournal(s, id));
}

// A build opens the build form; a stock adjustment opens its count when a
// count made it, the Stock tab with the starting quantities when it is the
// opening stock, and the Adjust stock form otherwise.
async function stockChangeTarget(
  kind: string,
  id: number,
  now: number,
  lookups: typeof import('./transactionLookups'),
): Promise<(s: NavState) => NavState> {
  const change = kind === 'build' ? null : await lookups.loadStockChange(id).catch(() => null);
  if (change?.countId != null) {
    const countId = change.countId;
    return (s) => ({ ...s, flash: null, stockForm: { kind: 'count', id: countId, productId: null, key: now, returnTo: s.page }, page: 'stock-form' });
  }
  if (change?.kind === 'opening') {
    return (s) => ({ ...s, flash: null, page: 'inventory', inventory: { tab: 'stock', startingStock: { open: true, key: now } } });
  }
  const stockKind = kind === 'build' ? 'build' : 'adjust';
  return (s) => ({ ...s, flash: null, stockForm: { kind: stockKind, id, productId: null, key: now, returnTo: s.page }, page: 'stock-form' });
}
