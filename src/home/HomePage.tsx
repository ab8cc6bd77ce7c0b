import { useState } from 'react';
import { formatDate, today } from '../format';
import { describeTemplate, parseTemplate, runDueRecurring, type RecurringRow, type RecurringRun } from '../ledger';
import { occurrenceActions, type OccurrenceToast } from '../recurring';
import { CashFlowCard } from '../reports';
import { PageStatus, PinButton, Toast, useQuery } from '../ui';
import '../ui/screens.css';
import './home.css';

export interface HomePageProps {
  onOpenTransaction: (id: number) => void;
  onOpenRecurring: () => void;
}

const headingDate = (day: string) =>
  new Date(`${day}T12:00:00`).toLocaleDateString('en-US', { weekday: 'long', month: 'long', day: 'numeric' });

interface Group {
  key: string;
  summary: string;
  link?: { label: string; onClick: () => void };
  items: { key: string; text: string; actions: { label: string; onClick: () => void }[]; error?: boolean }[];
}

// Home: for now the recurring transactions that need attention; each time
// it is shown the due ones are created or offered.
export function HomePage({ onOpenTransaction, onOpenRecurring }: HomePageProps) {
  const [reload, setReload] = useState(0);
  const [toast, setToast] = useState<OccurrenceToast | null>(null);
  const day = today();
  const state = useQuery(() => runDueRecurring(day), [reload], true);

  const { create, skip } = occurrenceActions(onOpenTransaction, () => setReload((n) => n + 1), setToast);

  const groups = state.data ? attentionGroups(state.data, day, { create, skip, open: onOpenTransaction, recurring: onOpenRecurring }) : [];

  return (
    <div className="home-page">
      <div className="page-header">
        <h1 className="page-title">Home</h1>
        <PinButton />
        <span className="muted">{headingDate(day)}</span>
      </div>
      {toast && <Toast message={toast.text} action={toast.action} error={toast.error} onDismiss={() => setToast(null)} />}
      <PageStatus state={state} />
      {groups.length > 0 && (
        <section className="screen-card attention" aria-label="Needs attention">
          <h2>Needs attention</h2>
          {groups.map((group) => (
            <AttentionGroup key={group.key} group={group} />
          ))}
        </section>
      )}
      <CashFlowCard />
    </div>
  );
}

interface Actions {
  create: (row: RecurringRow) => Promise<void>;
  skip: (row: RecurringRow) => Promise<void>;
  open: (id: number) => void;
  recurring: () => void;
}

function attentionGroups(run: RecurringRun, day: string, actions: Actions): Group[] {
  const groups: Group[] = [];
  if (run.due.length > 0) {
    const late = run.due.some((row) => row.next_date < day);
    groups.push({
      key: 'due',
      summary: `${late ? 'Past due · ' : ''}${run.due.length} recurring transactions to create`,
      link: { label: 'Recurring', onClick: actions.recurring },
      items: run.due.map((row) => ({
        key: `due-${row.id}`,
        text: `${row.next_date === day ? 'Due today' : `Due ${formatDate(row.next_date)}`} · ${row.name} · ${describeTemplate(parseTemplate(row.template))}`,
        actions: [
          { label: 'Create', onClick: () => void actions.create(row) },
          { label: 'Skip', onClick: () => void actions.skip(row) },
        ],
      })),
    });
  }
  if (run.created.length > 0) {
    groups.push({
      key: 'created',
      summary: `${run.created.length} recurring transactions created automatically`,
      items: run.created.map((made) => ({
        key: `made-${made.id}`,
        text: `Created automatically · ${made.name} · ${formatDate(made.date)}`,
        actions: [{ label: 'Open', onClick: () => actions.open(made.id) }],
      })),
    });
  }
  for (const [index, problem] of run.problems.entries()) {
    groups.push({ key: `problem-${index}`, summary: '', items: [{ key: `problem-${index}`, text: `Couldn't create ${problem}`, actions: [], error: true }] });
  }
  return groups;
}

function ItemRow({ item }: { item: Group['items'][number] }) {
  return (
    <div className={item.error ? 'attention-item form-error' : 'attention-item'}>
      <span>{item.text}</span>
      <span className="attention-actions">
        {item.actions.map((action) => (
          <button key={action.label} type="button" className="link-button" onClick={action.onClick}>
            {action.label}
          </button>
        ))}
      </span>
    </div>
  );
}

// One item shows as a plain row; several fold under their summary.
function AttentionGroup({ group }: { group: Group }) {
  const [open, setOpen] = useState(false);
  if (group.items.length === 1) return <ItemRow item={group.items[0]} />;
  return (
    <div className="attention-group">
      <div className="attention-item">
        <button type="button" className="link-button" aria-expanded={open} onClick={() => setOpen(!open)}>
          {`${open ? '▾' : '▸'} ${group.summary}`}
        </button>
        {group.link && (
          <button type="button" className="link-button" onClick={group.link.onClick}>
            {group.link.label}
          </button>
        )}
      </div>
      {open && group.items.map((item) => <ItemRow key={item.key} item={item} />)}
    </div>
  );
}
