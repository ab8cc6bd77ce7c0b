import { useState } from 'react';
import { formatDate, formatMoney, today as todayIso } from '../format';
import type { AccountRow } from '../ledger';
import { errorText } from '../shell';
import { ConfirmDialog } from '../ui';
import { RecordPaymentDialog } from './RecordPaymentDialog';
import { canceledText, cancelScheduledGroup, payMethod, scheduledHeadline, whenDue, type ScheduledGroup } from './scheduled';

export interface ScheduledPaymentsPanelProps {
  accounts: readonly AccountRow[];
  groups: readonly ScheduledGroup[];
  onOpenBill: (billId: number) => void;
  onChangeGroup: (group: ScheduledGroup) => void;
  onMessage: (text: string) => void;
  // Something was recorded or canceled: the host reads the plans again.
  onChanged: () => void;
}

const METHOD_TAGS: Partial<Record<string, string>> = { ach: 'ACH', bill_pay: 'Bill pay' };

// The bill payments planned for later, one row per group, each recorded,
// changed or canceled from here.
export function ScheduledPaymentsPanel({ accounts, groups, onOpenBill, onChangeGroup, onMessage, onChanged }: ScheduledPaymentsPanelProps) {
  const [recording, setRecording] = useState<ScheduledGroup | null>(null);
  const [canceling, setCanceling] = useState<ScheduledGroup | null>(null);
  const [busy, setBusy] = useState(false);
  const today = todayIso();
  if (groups.length === 0) return null;
  const accountName = (id: number) => accounts.find((a) => a.id === id)?.name ?? '';

  const cancel = async (group: ScheduledGroup) => {
    setBusy(true);
    try {
      await cancelScheduledGroup(group.key);
      onMessage(canceledText(group));
      onChanged();
    } catch (e) {
      onMessage(errorText(e));
    } finally {
      setBusy(false);
      setCanceling(null);
    }
  };

  return (
    <section className="scheduled-panel" aria-label="Scheduled payments">
      <header className="panel-head">
        <h3>Scheduled payments</h3>
        <span className="muted">{scheduledHeadline(groups, today)}</span>
      </header>
      <table className="data-table">
        <thead>
          <tr>
            <th>Pay on</th>
            <th>Vendor</th>
            <th>Bill no.</th>
            <th>From</th>
            <th className="num">Amount</th>
            <th aria-label="Actions" />
          </tr>
        </thead>
        <tbody>
          {groups.map((group) => {
            const due = whenDue(group.first.pay_date, today);
            const tag = METHOD_TAGS[payMethod(group.first.method)];
            const stop = (action: () => void) => (event: React.MouseEvent) => {
              event.stopPropagation();
              action();
            };
            return (
              <tr key={group.key} className="clickable" title="Open the bill" onClick={() => onOpenBill(group.first.bill_id)}>
                <td>
                  {formatDate(group.first.pay_date)}
                  {due !== 'upcoming' && <span className={due === 'late' ? 'badge danger' : 'badge'}>{due === 'late' ? 'Late' : 'Today'}</span>}
                </td>
                <td>
                  {group.first.vendor ?? ''}
                  {tag && <span className="badge muted">{tag}</span>}
                </td>
                <td>{group.items.map((item) => item.bill_number || 'No number').join(', ')}</td>
                <td>{accountName(group.first.pay_from_account_id)}</td>
                <td className="num">{formatMoney(group.amount)}</td>
                <td className="row-actions">
                  <button type="button" className="link-button" onClick={stop(() => setRecording(group))}>
                    Record
                  </button>
                  <button type="button" className="link-button" onClick={stop(() => onChangeGroup(group))}>
                    Change
                  </button>
                  <button type="button" className="link-button" onClick={stop(() => setCanceling(group))}>
                    Cancel
                  </button>
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
      {recording && (
        <RecordPaymentDialog
          group={recording}
          accounts={accounts}
          onClose={(text) => {
            setRecording(null);
            if (text) {
              onMessage(text);
              onChanged();
            }
          }}
        />
      )}
      <ConfirmDialog
        open={canceling !== null}
        danger
        busy={busy}
        title="Cancel this scheduled payment?"
        body={`${canceling && canceling.items.length > 1 ? 'The bills stay unpaid' : 'The bill stays unpaid'}; nothing in your books changes.`}
        confirmLabel="Cancel payment"
        onConfirm={() => canceling && void cancel(canceling)}
        onCancel={() => setCanceling(null)}
      />
    </section>
  );
}
