// The hint under the secret field of a locked file's unlock dialog: every way
// in its lock box offers, the passwords first in the box's order and the
// recovery key last (after a password change the box lists the recovery key
// first, but the password is what the person reaches for).
import type { Locked, LockedHolder } from '../companyData';

function wayIn(holder: LockedHolder, loginChanged: boolean): string {
  const label = holder.label ? ` (${holder.label})` : '';
  // Reset or changed elsewhere, the login's password moved on without it.
  if (holder.kind === 'account') return loginChanged ? `the Wendrosil password it had before${label}` : `your Wendrosil password${label}`;
  if (holder.kind === 'password') return "this file's password";
  return 'the recovery key (ABCD-EFGH-…)';
}

function joinedWithOr(phrases: string[]): string {
  if (phrases.length === 0) return 'its password';
  if (phrases.length === 1) return phrases[0];
  return `${phrases.slice(0, -1).join(', ')} or ${phrases[phrases.length - 1]}`;
}

export function unlockHint(file: Pick<Locked, 'holders' | 'login_changed'>): string {
  const holders = file.holders ?? [];
  const ordered = [...holders.filter((h) => h.kind !== 'recovery'), ...holders.filter((h) => h.kind === 'recovery')];
  const text = joinedWithOr(ordered.map((holder) => wayIn(holder, file.login_changed === true)));
  return `${text.charAt(0).toUpperCase()}${text.slice(1)}.`;
}
