// Picking a customer's waiting costs and hours for an invoice. Both dialogs
// start with what is already on the invoice ticked and answer the ticked ids
// with the items ticked anew, which the form turns into lines.
import { useState, type ReactNode } from 'react';
import { formatDate, formatMoney } from '../format';
import {
  billableCosts,
  billableLinks,
  billableTime,
  costLine,
  hoursOf,
  idsOn,
  replaceBilledLines,
  timeLine,
  timeValue,
  type BillableCost,
  type BillableTime,
  type FormLine,
} from '../sales';
import { Dialog, useQuery } from '../ui';

export interface BillablePick<T> {
  ticked: Set<number>;
  added: T[];
}

function useTicks(initial: ReadonlySet<number>) {
  const [ticked, setTicked] = useState<Set<number>>(() => new Set(initial));
  const toggle = (id: number) =>
    setTicked((current) => {
      const next = new Set(current);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });
  return { ticked, toggle };
}

interface PickDialogProps {
  title: string;
  hint: string;
  onCancel: () => void;
  onDone: () => void;
  children: ReactNode;
}

function PickDialog({ title, hint, onCancel, onDone, children }: PickDialogProps) {
  return (
    <Dialog open onClose={onCancel} className="dialog billable-dialog">
      <h2 className="dialog-title">{title}</h2>
      <div className="dialog-body">
        {children}
        <p className="muted">{hint}</p>
      </div>
      <div className="dialog-buttons">
        <button type="button" className="secondary" onClick={onCancel}>
          Cancel
        </button>
        <button type="button" className="primary" onClick={onDone}>
          Done
        </button>
      </div>
    </Dialog>
  );
}

function TickCell({ checked, onToggle }: { checked: boolean; onToggle: () => void }) {
  return (
    <td>
      <input type="checkbox" aria-label="Bill this" checked={checked} onChange={onToggle} onClick={(e) => e.stopPropagation()} />
    </td>
  );
}

const picked = <T extends { id: number }>(items: readonly T[], ticked: Set<number>, already: ReadonlySet<number>): BillablePick<T> => ({
  ticked,
  added: items.filter((item) => ticked.has(item.id) && !already.has(item.id)),
});

export interface BillableCostsDialogProps {
  customer: string;
  costs: readonly BillableCost[];
  onInvoice: ReadonlySet<number>;
  onCancel: () => void;
  onDone: (pick: BillablePick<BillableCost>) => void;
}

export function BillableCostsDialog({ customer, costs, onInvoice, onCancel, onDone }: BillableCostsDialogProps) {
  const { ticked, toggle } = useTicks(onInvoice);
  const sum = costs.filter((c) => ticked.has(c.id)).reduce((total, c) => total + c.amount, 0);
  return (
    <PickDialog
      title={`Billable costs for ${customer}`}
      hint="Ticked costs become invoice lines at what you paid; change a line's rate to add a markup. Each cost can go on one invoice, so it's never billed twice. Untick one here, or remove its line from the invoice, to put it back on the waiting list."
      onCancel={onCancel}
      onDone={() => onDone(picked(costs, ticked, onInvoice))}
    >
      {costs.length === 0 ? (
        <p>{`Nothing to bill ${customer} for yet. When you record an expense or bill for their job, mark it Billable. It waits here until you add it to an invoice.`}</p>
      ) : (
        <table className="data-table">
          <thead>
            <tr>
              <th />
              <th>Date</th>
              <th>From</th>
              <th>Description</th>
              <th>Project</th>
              <th className="num">Cost</th>
            </tr>
          </thead>
          <tbody>
            {costs.map((c) => (
              <tr key={c.id} className="clickable" onClick={() => toggle(c.id)}>
                <TickCell checked={ticked.has(c.id)} onToggle={() => toggle(c.id)} />
                <td>{formatDate(c.date)}</td>
                <td>{c.vendor ?? '—'}</td>
                <td>{c.memo?.trim() || c.account_name}</td>
                <td>{c.project_name ?? ''}</td>
                <td className="num">{formatMoney(c.amount)}</td>
              </tr>
            ))}
          </tbody>
          <tfoot>
            <tr>
              <th colSpan={5}>Ticked</th>
              <td className="num">{formatMoney(sum)}</td>
            </tr>
          </tfoot>
        </table>
      )}
    </PickDialog>
  );
}

export interface BillableTimeDialogProps {
  customer: string;
  entries: readonly BillableTime[];
  onInvoice: ReadonlySet<number>;
  project: { id: number; name: string } | null;
  onCancel: () => void;
  onDone: (pick: BillablePick<BillableTime>) => void;
}

export function BillableTimeDialog({ customer, entries, onInvoice, project, onCancel, onDone }: BillableTimeDialogProps) {
  const { ticked, toggle } = useTicks(onInvoice);
  const [limited, setLimited] = useState(project !== null);
  const inView = (e: BillableTime) => project === null || e.project_id === project.id || onInvoice.has(e.id);
  const others = entries.filter((e) => !inView(e)).length;
  const shown = limited ? entries.filter(inView) : entries;
  const tickedEntries = entries.filter((e) => ticked.has(e.id));
  const minutes = tickedEntries.reduce((total, e) => total + e.minutes, 0);
  const value = tickedEntries.reduce((total, e) => total + timeValue(e), 0);
  const limitedNow = limited && project !== null;
  let empty: string | null = null;
  if (shown.length === 0) {
    empty =
      limitedNow && others > 0
        ? `No billable time for ${project.name} yet.`
        : `No billable time for ${customer} yet. Enter hours on the Time page with this customer and Billable ticked; they wait here until you add them to an invoice.`;
  }
  return (
    <PickDialog
      title={`Billable time for ${customer}${limitedNow ? ` · ${project.name}` : ''}`}
      hint="Each entry becomes an invoice line at its service's price per hour; enter a rate on the line when the service has none. Untick one here, or remove its line, to put it back on the waiting list."
      onCancel={onCancel}
      onDone={() => onDone(picked(entries, ticked, onInvoice))}
    >
      {project !== null && others > 0 && (
        <button type="button" className="link-button" onClick={() => setLimited(!limited)}>
          {limited ? `Show other projects (${others})` : `Show only ${project.name}`}
        </button>
      )}
      {empty !== null ? (
        <p>{empty}</p>
      ) : (
        <table className="data-table">
          <thead>
            <tr>
              <th />
              <th>Date</th>
              <th>Who</th>
              <th>Service</th>
              <th>Notes</th>
              <th>Project</th>
              <th className="num">Hours</th>
              <th className="num">Rate</th>
            </tr>
          </thead>
          <tbody>
            {shown.map((e) => (
              <tr key={e.id} className="clickable" onClick={() => toggle(e.id)}>
                <TickCell checked={ticked.has(e.id)} onToggle={() => toggle(e.id)} />
                <td>{formatDate(e.date)}</td>
                <td>{e.person ?? ''}</td>
                <td>{e.service_name ?? '—'}</td>
                <td>{e.notes ?? ''}</td>
                <td>{e.project_name ?? ''}</td>
                <td className="num">{hoursOf(e.minutes)}</td>
                <td className="num">{e.price === null ? '—' : formatMoney(e.price)}</td>
              </tr>
            ))}
          </tbody>
          <tfoot>
            <tr>
              <th colSpan={6}>Ticked</th>
              <td className="num">{hoursOf(minutes)}</td>
              <td className="num">{formatMoney(value)}</td>
            </tr>
          </tfoot>
        </table>
      )}
    </PickDialog>
  );
}

export interface BillableLinksProps {
  customer: { id: number; name: string };
  invoiceId: number | null;
  lines: readonly FormLine[];
  project: { id: number; name: string } | null;
  customerCategory: number | null;
  onLines: (change: (lines: FormLine[]) => FormLine[]) => void;
}

// The links under an invoice's lines to the customer's waiting costs and
// hours, and the dialog each opens.
export function BillableLinks({ customer, invoiceId, lines, project, customerCategory, onLines }: BillableLinksProps) {
  const [open, setOpen] = useState<'costs' | 'time' | null>(null);
  const state = useQuery(
    async () => {
      const [costs, entries] = await Promise.all([billableCosts(customer.id, invoiceId), billableTime(customer.id, invoiceId)]);
      return { costs, entries };
    },
    [customer.id, invoiceId],
  );
  if (state.status !== 'ok') return null;
  const { costs, entries } = state.data;
  const links = billableLinks(costs, entries, lines, project?.id ?? null);
  const link = (text: string | null, which: 'costs' | 'time') =>
    text && (
      <button type="button" className="link-button" onClick={() => setOpen(which)}>
        {text}
      </button>
    );
  return (
    <div className="line-links billable-links">
      {link(links.costs, 'costs')}
      {link(links.time, 'time')}
      {open === 'costs' && (
        <BillableCostsDialog
          customer={customer.name}
          costs={costs}
          onInvoice={idsOn(lines, 'billedLine')}
          onCancel={() => setOpen(null)}
          onDone={({ ticked, added }) => {
            setOpen(null);
            onLines((current) => replaceBilledLines(current, 'billedLine', ticked, added.map((c) => costLine(c, customerCategory))));
          }}
        />
      )}
      {open === 'time' && (
        <BillableTimeDialog
          customer={customer.name}
          entries={entries}
          onInvoice={idsOn(lines, 'billedTime')}
          project={project}
          onCancel={() => setOpen(null)}
          onDone={({ ticked, added }) => {
            setOpen(null);
            onLines((current) => replaceBilledLines(current, 'billedTime', ticked, added.map((e) => timeLine(e, customerCategory))));
          }}
        />
      )}
    </div>
  );
}
