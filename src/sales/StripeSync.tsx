// The Banking screen's sync control with the online payments in it: the
// bank feeds' control runs the Stripe download too, and after a run offers
// the opening balance when Stripe holds money the books don't show yet.
import { useState } from 'react';
import { BankFeedSync, type ProcessorSync } from '../banking';
import { loadSettings } from '../companyData';
import { formatMoney } from '../format';
import { errorText } from '../shell';
import { onlinePayments, stripeStatus } from './onlinePayments';
import { recordStripeOpeningBalance, stripeBalanceCheck, type StripeBalanceCheck } from './stripeBalance';
import { downloadStripeActivity } from './stripeDownload';

// Stripe as one of the Banking screen's downloads.
export const stripeDownloads: ProcessorSync = {
  load: async () => {
    const payments = onlinePayments(await loadSettings());
    return { connected: payments.connected, syncedAt: payments.syncedAt };
  },
  download: downloadStripeActivity,
};

export interface StripeSyncProps {
  // The sentence of a finished run; the screen shows it and reloads.
  onDone: (message: string) => void;
  feedsVersion?: number;
}

export function StripeSync({ onDone, feedsVersion }: StripeSyncProps) {
  const [offer, setOffer] = useState<{ check: StripeBalanceCheck; connectedAt: number } | null>(null);
  const [processor] = useState<ProcessorSync>(() => ({
    load: stripeDownloads.load,
    download: async () => {
      const result = await downloadStripeActivity();
      const connectedAt = (await stripeStatus()).connected_at;
      const check = connectedAt ? await stripeBalanceCheck(connectedAt) : null;
      setOffer(check?.start && connectedAt ? { check, connectedAt } : null);
      return result;
    },
  }));
  const recordOpening = async () => {
    if (!offer?.check.start) return;
    try {
      await recordStripeOpeningBalance(offer.check.start, offer.connectedAt);
      onDone(`Recorded ${formatMoney(offer.check.start)} as Stripe's opening balance.`);
    } catch (e) {
      onDone(errorText(e));
    }
    setOffer(null);
  };

  return (
    <BankFeedSync onDone={onDone} processor={processor} feedsVersion={feedsVersion}>
      {offer?.check.start && (
        <span className="stripe-opening">
          {' '}
          Stripe shows {formatMoney(offer.check.stripe)}, the books {formatMoney(offer.check.books)}.{' '}
          <button type="button" onClick={() => void recordOpening()}>
            Record {formatMoney(offer.check.start)} as the opening balance
          </button>
        </span>
      )}
    </BankFeedSync>
  );
}
