import { useState } from 'react';
import { useReadOnly } from '../companyData';
import { formatDate, today } from '../format';
import {
  describeSchedule,
  loadRecurring,
  parseTemplate,
  RECURRING_ADD_KINDS,
  templateAmountText,
  TRANSACTION_KIND_LABELS,
  type RecurringRow,
} from '../ledger';
import { HelpDot, MoreMenu, PageStatus, PinButton, SaveMenu, Toast, useQuery } from '../ui';
import { occurrenceActions, type OccurrenceToast } from './occurrenceActions';
import { RecurringDialog } from './RecurringDialog';
import '../ui/screens.css';

export interface RecurringPageProps {
  onOpenTransaction: (id: number) => void;
  // Opens a new transaction of the kind, to be made recurring once saved.
  onAdd: (kind: string) => void;
}

function nextCell(row: RecurringRow): string {
  if (!row.is_active) return '—';
  return formatDate(row.next_date);
}

export function RecurringPage({ onOpenTransaction, onAdd }: RecurringPageProps) {
  const { readOnly } = useReadOnly();
  const [reload, setReload] = useState(0);
  const [toast, setToast] = useState<OccurrenceToast | null>(null);
  const [editing, setEditing] = useState<RecurringRow | null>(null);
  const state = useQuery(loadRecurring, [reload], true);
  const day = today();

  const { create, skip } = occurrenceActions(onOpenTransaction, () => setReload((n) => n + 1), setToast);

  return (
    <div className="recurring-page">
      <div className="page-header">
        <h1 className="page-title">Recurring transactions</h1>
        <PinButton />
        <span className="spacer" />
        {!readOnly && (
          <SaveMenu
            trigger="+ Add"
            label="Add a recurring transaction"
            opens="down"
            options={RECURRING_ADD_KINDS.map((kind) => ({ label: TRANSACTION_KIND_LABELS[kind], onSelect: () => onAdd(kind) }))}
          />
        )}
      </div>
      <p className="muted">
        You can also make any saved transaction recurring from its Save ▾ menu.{' '}
        <HelpDot guide="recurring">How this works</HelpDot>
      </p>
      {toast && <Toast message={toast.text} action={toast.action} error={toast.error} onDismiss={() => setToast(null)} />}
      <PageStatus state={state} />
      {state.data &&
        (state.data.length === 0 ? (
          <p className="notice">
            Nothing repeats yet. Rent, subscriptions, and monthly invoices are good candidates: choose <strong>+ Add</strong> to set
            one up.
          </p>
        ) : (
          <div className="screen-card table-wrap">
            <table className="clickable-rows">
              <thead>
                <tr>
                  <th>Name</th>
                  <th>Type</th>
                  <th className="num">Amount</th>
                  <th>How often</th>
                  <th>Next</th>
                  <th>When due</th>
                  <th />
                </tr>
              </thead>
              <tbody>
                {state.data.map((row) => {
                  const due = row.is_active === 1 && row.next_date <= day;
                  return (
                    <tr key={row.id} onClick={() => setEditing(row)}>
                      <td>
                        {row.name}
                        {!row.is_active && <span className="badge">{row.remaining === 0 ? 'Finished' : 'Paused'}</span>}
                      </td>
                      <td>{TRANSACTION_KIND_LABELS[row.kind] ?? row.kind}</td>
                      <td className="num">{templateAmountText(parseTemplate(row.template))}</td>
                      <td>{describeSchedule(row)}</td>
                      <td>
                        {nextCell(row)}
                        {due && <span className="badge badge-bad"> Due</span>}
                      </td>
                      <td>{row.mode === 'auto' ? 'Automatic' : 'Reminder'}</td>
                      <td onClick={(e) => e.stopPropagation()}>
                        {due && !readOnly && (
                          <MoreMenu
                            label={`Actions for ${row.name}`}
                            items={[
                              { label: 'Create', onSelect: () => void create(row) },
                              { label: 'Skip', onSelect: () => void skip(row) },
                            ]}
                          />
                        )}
                      </td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </div>
        ))}
      {editing && (
        <RecurringDialog
          source={{ row: editing }}
          onClose={(message) => {
            setEditing(null);
            if (message) {
              setToast({ text: message });
              setReload((n) => n + 1);
            }
          }}
        />
      )}
    </div>
  );
}
