// The go-to search's ranking: commands by how well the query fits their
// label or aliases, people by the pickers' ranking, and the small command
// language "invoice Acme".
import { rankOptions } from '../../ui/pickers/rankOptions';
import { GOTO_COMMANDS, type ContactKind, type GoToCommand, type GoToTarget } from './goToCommands';

export function scoreGoToCommand(command: GoToCommand, lowered: string): number {
  const label = command.label.toLowerCase();
  if (label === lowered || command.aliases.includes(lowered)) return 5;
  if (label.startsWith(lowered)) return 4;
  if (command.aliases.some((alias) => alias.startsWith(lowered))) return 3;
  if (label.split(/[^a-z0-9&/]+/).some((word) => word !== '' && word.startsWith(lowered))) return 2;
  if (lowered.length >= 3 && label.includes(lowered)) return 1;
  return 0;
}

export function searchGoToCommands(query: string, limit = 4): GoToCommand[] {
  const lowered = query.trim().toLowerCase();
  if (lowered === '') return [];
  return GOTO_COMMANDS.map((command, index) => ({ command, index, score: scoreGoToCommand(command, lowered) }))
    .filter((scored) => scored.score > 0)
    .sort((a, b) => b.score - a.score || a.index - b.index)
    .slice(0, limit)
    .map((scored) => scored.command);
}

export interface NewForCommand {
  command: GoToCommand;
  namePart: string;
}

// "invoice acme": a New command with a contact kind, a space, and the name
// to look for. The longest matching label or alias wins.
export function parseNewForCommand(query: string): NewForCommand | null {
  const typed = query.replace(/^\s+/, '');
  const lowered = typed.toLowerCase();
  let best: { command: GoToCommand; length: number } | null = null;
  for (const command of GOTO_COMMANDS) {
    if (command.target.type !== 'new' || command.target.contactKind === null) continue;
    for (const word of [command.label.toLowerCase(), ...command.aliases]) {
      if (lowered.startsWith(`${word} `) && (!best || word.length > best.length)) {
        best = { command, length: word.length };
      }
    }
  }
  if (!best) return null;
  return { command: best.command, namePart: typed.slice(best.length + 1).trim() };
}

export interface PayeeRow {
  id: number;
  name: string;
  is_active: number | boolean;
  is_customer: number | boolean;
  is_vendor: number | boolean;
  is_employee: number | boolean;
  [key: string]: unknown;
}

export interface GoToHit {
  key: string;
  label: string;
  group: string;
  target: GoToTarget;
  contactId: number | null;
}

function fitsKind(payee: PayeeRow, kind: ContactKind): boolean {
  if (kind === 'customer') return Boolean(payee.is_customer);
  if (kind === 'vendor') return Boolean(payee.is_vendor);
  return true;
}

function rankedPayees(payees: PayeeRow[], query: string, limit: number): PayeeRow[] {
  return rankOptions(
    payees.filter((p) => Boolean(p.is_active)),
    query,
    limit,
  );
}

function roleNames(payee: PayeeRow): string[] {
  const roles: string[] = [];
  if (payee.is_customer) roles.push('Customer');
  if (payee.is_vendor) roles.push('Vendor');
  if (payee.is_employee) roles.push('Employee');
  return roles;
}

function contactKindOf(payee: PayeeRow): string {
  if (payee.is_customer) return 'customer';
  if (payee.is_vendor) return 'vendor';
  if (payee.is_employee) return 'employee';
  return 'payee';
}

export function personHits(payees: PayeeRow[], query: string): GoToHit[] {
  const trimmed = query.trim();
  if (trimmed.length < 2) return [];
  return rankedPayees(payees, trimmed, 5).map((payee) => ({
    key: `person:${payee.id}`,
    label: payee.name,
    group: roleNames(payee).join(' & ') || 'Payee',
    target: { type: 'page', page: `${contactKindOf(payee)}:${payee.id}` },
    contactId: null,
  }));
}

function commandHit(command: GoToCommand, label = command.label): GoToHit {
  return { key: command.id, label, group: command.group, target: command.target, contactId: null };
}

export interface HelpHit {
  guide: string;
  guideTitle: string;
  section: string;
  sectionTitle: string;
}

export interface GoToHits {
  title: string;
  hits: GoToHit[];
}

// Everything the panel lists above the transactions, with its title.
export function goToHits(query: string, payees: PayeeRow[], searchHelp: (query: string) => HelpHit[]): GoToHits {
  const newFor = parseNewForCommand(query);
  if (newFor && newFor.command.target.type === 'new' && newFor.command.target.contactKind) {
    const kind = newFor.command.target.contactKind;
    const command = newFor.command;
    const people = rankedPayees(
      payees.filter((p) => fitsKind(p, kind)),
      newFor.namePart,
      5,
    ).map((payee) => ({
      key: `${command.id}:${payee.id}`,
      label: `${command.label}: ${payee.name}`,
      group: 'New',
      target: command.target,
      contactId: payee.id,
    }));
    return {
      title: `New ${command.label.toLowerCase()} for…`,
      hits: [...people, commandHit(command, people.length > 0 ? `${command.label} (choose later)` : command.label)],
    };
  }
  return {
    title: 'Go to',
    hits: [...personHits(payees, query), ...searchGoToCommands(query).map((c) => commandHit(c)), ...helpHits(query, searchHelp)],
  };
}

export function helpHits(query: string, searchHelp: (query: string) => HelpHit[]): GoToHit[] {
  if (query.trim().length < 3) return [];
  let found: HelpHit[];
  try {
    found = searchHelp(query);
  } catch {
    return [];
  }
  return found.slice(0, 3).map((hit) => ({
    key: `help:${hit.guide}#${hit.section}`,
    label: `${hit.guideTitle}: ${hit.sectionTitle}`,
    group: 'Help',
    target: { type: 'page', page: `help:${hit.guide}#${hit.section}` },
    contactId: null,
  }));
}
