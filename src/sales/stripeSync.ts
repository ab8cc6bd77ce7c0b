// The words of the Banking screen's sync of the online payments: when it last
// ran and what a run brought.
import type { StripeDownload } from './stripeDownload';

const pad2 = (n: number) => String(n).padStart(2, '0');

function localTime(date: Date): string {
  const hours = date.getHours();
  return `${hours % 12 === 0 ? 12 : hours % 12}:${pad2(date.getMinutes())} ${hours < 12 ? 'AM' : 'PM'}`;
}

// "never", "today {time}" on today's UTC date, else "{MM/DD/YYYY} {time}"
// with the UTC date and the local time.
export function syncedWhen(iso: string | null, now: Date = new Date()): string {
  if (!iso) return 'never';
  const at = new Date(iso);
  if (Number.isNaN(at.getTime())) return 'never';
  const utcDate = at.toISOString().slice(0, 10);
  if (utcDate === now.toISOString().slice(0, 10)) return `today ${localTime(at)}`;
  const [year, month, day] = utcDate.split('-');
  return `${month}/${day}/${year} ${localTime(at)}`;
}

// Lines the run left to review (the recorded ones are already handled), the
// payments it recorded, then what failed.
export function stripeSyncText(result: StripeDownload | null, failure: string | null = null): string {
  const parts: string[] = [];
  if (result) {
    const waiting = Math.max(0, result.added - result.handled);
    parts.push(waiting === 0 ? 'No new transactions.' : `Downloaded ${waiting} new ${waiting === 1 ? 'transaction' : 'transactions'} to review.`);
    if (result.recorded > 0) parts.push(`Recorded ${result.recorded} from Stripe.`);
    if (result.failure) parts.push(`Stripe: ${result.failure}`);
  } else {
    parts.push('No new transactions.');
  }
  if (failure) parts.push(`Stripe: ${failure}`);
  return parts.join(' ');
}
