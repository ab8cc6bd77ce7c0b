// The words of the Banking screen's sync of the online payments: when it last
// ran and what a run brought.
import type { StripeDownload } from './stripeDownload';

// When the downloads last ran, in the sync control's words.
export { syncedWhen } from '../ledger';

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
