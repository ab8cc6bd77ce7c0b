// How every import finds the payee a name in a file stands for, with one key
// for all of them: the name as the books hold it (any case, runs of blanks as
// one), else the contact list's loose key, so "Dupont, Marie", "DUPONT MARIE"
// and "Dupont Marie" are one payee and "Acme Inc." is the books' "Acme, Inc".
// Whatever an import looks a name up by is what it stored it under.
import { normalizePayeeName } from '../ledger';
import { contactNameKey } from './contactList';

const plainName = (name: string) => normalizePayeeName(name).toLowerCase();

// The loose key of a name; a name that is all punctuation or company
// endings ("The Co.") keys as itself rather than as nothing.
export const payeeKey = (name: string) => contactNameKey(name) || plainName(name);

export interface NamedPayee {
  id: number;
  name: string;
}

// Payees by name, then by key; the first payee of a name or key wins, as
// the books list them. Payees an import adds join as it adds them.
export class PayeeNames<P extends NamedPayee> {
  private readonly byName = new Map<string, P>();
  private readonly byKey = new Map<string, P>();
  private readonly byIdMap = new Map<number, P>();

  constructor(payees: readonly P[] = []) {
    for (const payee of payees) this.add(payee);
  }

  add(payee: P): void {
    this.byIdMap.set(payee.id, payee);
    const name = plainName(payee.name);
    if (!this.byName.has(name)) this.byName.set(name, payee);
    const key = payeeKey(payee.name);
    if (!this.byKey.has(key)) this.byKey.set(key, payee);
  }

  match(name: string): P | null {
    if (plainName(name) === '') return null;
    return this.byName.get(plainName(name)) ?? this.byKey.get(payeeKey(name)) ?? null;
  }

  byId(id: number | null): P | null {
    return id === null ? null : (this.byIdMap.get(id) ?? null);
  }
}
