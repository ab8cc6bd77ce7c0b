// Where a go-to search hit leads.
import type { GoToTarget } from '../nav/goToCommands';
import { isPageId } from './pages';
import { navigateTo, openContact, openForm, openSettings, startNew, formKindOfAction, type HelpTarget, type NavState } from './navState';

export type GoToOutcome = { type: 'state'; state: NavState } | { type: 'help'; target: HelpTarget } | { type: 'none' };

const CONTACT_TARGET = /^(customer|vendor|employee|payee):(\d+)$/;
const HELP_TARGET = /^help:([A-Za-z0-9_-]+)(?:#([A-Za-z0-9_-]+))?$/;

export function resolveGoToTarget(state: NavState, target: GoToTarget, contactId: number | null, now: number): GoToOutcome {
  if (target.type === 'page') {
    const page = target.page;
    if (page.startsWith('settings-')) return { type: 'state', state: openSettings(state, page.slice('settings-'.length)) };
    const help = HELP_TARGET.exec(page);
    if (help) return { type: 'help', target: { guide: help[1], section: help[2] ?? null } };
    const contact = CONTACT_TARGET.exec(page);
    if (contact) {
      const kind = contact[1];
      if (kind === 'payee') return { type: 'state', state: navigateTo(state, 'payees') };
      return { type: 'state', state: openContact(state, kind as 'customer' | 'vendor' | 'employee', Number(contact[2])) };
    }
    return isPageId(page) ? { type: 'state', state: navigateTo(state, page) } : { type: 'none' };
  }
  if (contactId === null) return { type: 'state', state: startNew(state, target.action, now) };
  if (target.action === 'journal-entry') return { type: 'none' };
  if (target.action === 'estimate' || target.action === 'purchase-order') {
    return { type: 'state', state: startNew(state, target.action, now, contactId) };
  }
  const kind = formKindOfAction(target.action);
  return kind ? { type: 'state', state: openForm(state, kind, { customerId: contactId }, now) } : { type: 'none' };
}
