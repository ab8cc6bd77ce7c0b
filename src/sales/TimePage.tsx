// The Time page: hours worked, as a filtered list of entries with a dialog
// per entry, and as one person's week in a grid of hours.
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { addDays, formatDate, periodRange, today } from '../format';
import { errorText } from '../shell';
import { askBeforeLeaving, ConfirmDialog, PageStatus, useQuery, useUnsavedChanges } from '../ui';
import { FormDialog, PageMessage, useSaving, useSavedMessage } from './pageParts';
import {
  deleteTimeEntry,
  saveTimeEntry,
  saveTimesheetWeek,
  timeChoices,
  timeEntriesBetween,
  validateTimeEntry,
  type TimeChoices,
  type TimeEntryRow,
} from './timeEntries';
import {
  cellIsFixed,
  dayMonth,
  emptySheetRow,
  hoursText,
  mondayOf,
  readHours,
  thisMonday,
  timesheetChanges,
  timesheetRows,
  UNREADABLE_HOURS_TEXT,
  WEEKDAY_LABELS,
  weekDates,
  weekTotals,
  type SheetRow,
} from './timesheet';
import './sales.css';

const ENTRY_PERIODS = [
  { id: 'this-week', label: 'This week' },
  { id: 'last-week', label: 'Last week' },
  { id: 'this-month', label: 'This month' },
  { id: 'last-month', label: 'Last month' },
] as const;
type EntryPeriod = (typeof ENTRY_PERIODS)[number]['id'];

function entryRange(period: EntryPeriod): { from: string; to: string } {
  if (period === 'this-week' || period === 'last-week') {
    const monday = addDays(mondayOf(today()), period === 'last-week' ? -7 : 0);
    return { from: monday, to: addDays(monday, 6) };
  }
  return periodRange(period) ?? { from: today(), to: today() };
}

// The product editor for a new service; it answers the new product's id, or
// nothing when cancelled.
export type ServiceEditor = (onClose: (id?: number) => void) => ReactNode;

export interface TimePageProps {
  onOpenEmployee: (id: number) => void;
  onOpenInvoice: (id: number) => void;
  newService?: ServiceEditor;
}

export function TimePage({ onOpenEmployee, onOpenInvoice, newService }: TimePageProps) {
  const [tab, setTab] = useState<'entries' | 'timesheet'>('entries');
  const [editing, setEditing] = useState<TimeEntryRow | 'new' | null>(null);
  const { message, reload, saved } = useSavedMessage();
  const choices = useQuery(timeChoices, [reload]);
  const done = (text: string | null) => {
    setEditing(null);
    saved(text);
  };
  const header = (
    <div className="page-header">
      <h1 className="page-title">Time</h1>
      <div className="tabs" role="tablist">
        {(['entries', 'timesheet'] as const).map((id) => (
          <button key={id} type="button" role="tab" aria-selected={tab === id} onClick={() => tab !== id && askBeforeLeaving(() => setTab(id))}>
            {id === 'entries' ? 'Entries' : 'Timesheet'}
          </button>
        ))}
      </div>
      <span className="spacer" />
      <button type="button" className="primary" onClick={() => setEditing('new')}>
        Add time
      </button>
    </div>
  );
  if (choices.status !== 'ok')
    return (
      <div className="time-page">
        {header}
        <PageStatus state={choices} />
      </div>
    );
  return (
    <div className="time-page">
      {header}
      <PageMessage text={message} />
      {choices.data.people.length === 0 ? (
        <p className="placeholder-line">Time is entered for employees and vendors (contractors). Add one first, then their hours go here.</p>
      ) : tab === 'entries' ? (
        <EntriesView choices={choices.data} reload={reload} onEdit={setEditing} onOpenInvoice={onOpenInvoice} />
      ) : (
        <TimesheetView choices={choices.data} reload={reload} onSaved={(text) => done(text)} onOpenEmployee={onOpenEmployee} />
      )}
      {editing && <TimeEntryDialog entry={editing === 'new' ? null : editing} choices={choices.data} newService={newService} onDone={done} />}
    </div>
  );
}

function EntriesView({ choices, reload, onEdit, onOpenInvoice }: { choices: TimeChoices; reload: number; onEdit: (entry: TimeEntryRow) => void; onOpenInvoice: (id: number) => void }) {
  const [period, setPeriod] = useState<EntryPeriod>('this-week');
  const [personId, setPersonId] = useState<number | null>(null);
  const entries = useQuery(() => timeEntriesBetween({ ...entryRange(period), personId }), [period, personId, reload]);
  const rows = entries.status === 'ok' ? entries.data : [];
  const total = rows.reduce((sum, e) => sum + e.minutes, 0);
  const unbilled = rows.filter((e) => e.billable && e.billed_invoice_id === null).reduce((sum, e) => sum + e.minutes, 0);
  const periodLabel = ENTRY_PERIODS.find((p) => p.id === period)?.label ?? '';
  return (
    <>
      <div className="toolbar">
        <select aria-label="Period" value={period} onChange={(e) => setPeriod(e.target.value as EntryPeriod)}>
          {ENTRY_PERIODS.map((p) => (
            <option key={p.id} value={p.id}>
              {p.label}
            </option>
          ))}
        </select>
        <select aria-label="Person" value={personId ?? ''} onChange={(e) => setPersonId(e.target.value === '' ? null : Number(e.target.value))}>
          <option value="">Everyone</option>
          {choices.people.map((p) => (
            <option key={p.id} value={p.id}>
              {p.name}
            </option>
          ))}
        </select>
        <span className="muted">{`${hoursText(total) || '0'} hours${unbilled > 0 ? ` · ${hoursText(unbilled)} billable, not invoiced yet` : ''}`}</span>
      </div>
      {entries.status !== 'ok' ? (
        <PageStatus state={entries} />
      ) : rows.length === 0 ? (
        <p className="placeholder-line">{`No time entered for ${periodLabel.toLowerCase()}.`}</p>
      ) : (
        <table className="data-table">
          <thead>
            <tr>
              <th>Date</th>
              <th>Who</th>
              <th>Customer · project</th>
              <th>Service</th>
              <th>Notes</th>
              <th>Billing</th>
              <th className="num">Hours</th>
              <th aria-label="Actions" />
            </tr>
          </thead>
          <tbody>
            {rows.map((e) => (
              <tr key={e.id}>
                <td>{formatDate(e.date)}</td>
                <td>{e.person_name}</td>
                <td>{[e.customer_name, e.project_name].filter(Boolean).join(' · ')}</td>
                <td>{e.service_name ?? ''}</td>
                <td>{e.notes ?? ''}</td>
                <td>
                  {e.billed_invoice_id !== null ? (
                    <button type="button" className="link-button" onClick={() => onOpenInvoice(e.billed_invoice_id as number)}>{`Invoice ${e.invoice_number ?? ''}`}</button>
                  ) : e.billable ? (
                    'Billable'
                  ) : (
                    ''
                  )}
                </td>
                <td className="num">{hoursText(e.minutes)}</td>
                <td>
                  <button type="button" className="link-button" onClick={() => onEdit(e)}>
                    Edit
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </>
  );
}

interface TimesheetProps {
  choices: TimeChoices;
  reload: number;
  onSaved: (message: string) => void;
  onOpenEmployee: (id: number) => void;
}

function TimesheetView({ choices, reload, onSaved, onOpenEmployee }: TimesheetProps) {
  const [personId, setPersonId] = useState(choices.people[0].id);
  const [monday, setMonday] = useState(thisMonday);
  const [rows, setRows] = useState<SheetRow[]>([]);
  const [loadedKey, setLoadedKey] = useState('');
  const [invalid, setInvalid] = useState<Set<string>>(new Set());
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const key = `${personId}|${monday}|${reload}`;
  const week = useQuery(() => timeEntriesBetween({ from: monday, to: addDays(monday, 6), personId }), [key]);
  useEffect(() => {
    if (week.status !== 'ok') return;
    setRows(timesheetRows(week.data, monday));
    setLoadedKey(key);
    setInvalid(new Set());
    setError(null);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [week]);
  const snapshot = JSON.stringify(rows.map((r) => [r.customerId, r.projectId, r.productId, r.billable, r.cells.map((c) => c.text)]));
  const save = async (): Promise<boolean> => {
    const { changes, invalid: unreadable } = timesheetChanges(rows, monday);
    setInvalid(unreadable);
    if (unreadable.size > 0) {
      setError(UNREADABLE_HOURS_TEXT);
      return false;
    }
    setSaving(true);
    setError(null);
    try {
      const written = await saveTimesheetWeek(personId, changes);
      markClean();
      onSaved(written > 0 ? `Saved the week of ${formatDate(monday)}.` : 'Nothing changed.');
      return true;
    } catch (e) {
      setError(errorText(e));
      return false;
    } finally {
      setSaving(false);
    }
  };
  const { markClean } = useUnsavedChanges(loadedKey === key ? snapshot : null, save, loadedKey);
  const person = choices.people.find((p) => p.id === personId);
  const days = weekDates(monday);
  const totals = weekTotals(rows);
  const change = (index: number, update: (row: SheetRow) => SheetRow) =>
    setRows((current) => {
      const next = current.map((row, i) => (i === index ? update(row) : row));
      const last = next[next.length - 1];
      if (!last.saved && last.cells.some((c) => c.text !== '')) next.push(emptySheetRow(Math.max(...next.map((r) => r.key)) + 1));
      return next;
    });
  const name = (list: readonly { id: number; name: string }[], id: number | null) => list.find((x) => x.id === id)?.name ?? '';
  return (
    <div className="timesheet">
      <div className="toolbar">
        <label className="field narrow">
          <span>Who</span>
          <select value={personId} onChange={(e) => askBeforeLeaving(() => setPersonId(Number(e.target.value)))}>
            {choices.people.map((p) => (
              <option key={p.id} value={p.id}>
                {p.name}
              </option>
            ))}
          </select>
        </label>
        <button type="button" title="Week before" aria-label="Week before" onClick={() => askBeforeLeaving(() => setMonday(addDays(monday, -7)))}>
          ←
        </button>
        <strong>{`Week of ${formatDate(monday)}`}</strong>
        <button type="button" title="Week after" aria-label="Week after" onClick={() => askBeforeLeaving(() => setMonday(addDays(monday, 7)))}>
          →
        </button>
        {monday !== thisMonday() && (
          <button type="button" onClick={() => askBeforeLeaving(() => setMonday(thisMonday()))}>
            This week
          </button>
        )}
      </div>
      {person && person.is_employee === 1 && person.hourly === 0 && (
        <p className="muted">
          {`${person.name} has no hourly pay, so these hours won't fill in on paychecks. `}
          <button type="button" className="link-button" onClick={() => onOpenEmployee(person.id)}>
            Add an hourly rate
          </button>
        </p>
      )}
      <table className="data-table timesheet-grid">
        <thead>
          <tr>
            <th>Customer · project</th>
            <th>Service</th>
            <th>Billable</th>
            {days.map((date, i) => (
              <th key={date} className="day num">
                {WEEKDAY_LABELS[i]}
                <small>{dayMonth(date)}</small>
              </th>
            ))}
            <th className="num">Total</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((row, index) => (
            <tr key={row.key}>
              {row.saved ? (
                <>
                  <td>{[name(choices.customers, row.customerId) || 'No customer', name(choices.projects, row.projectId)].filter(Boolean).join(' · ')}</td>
                  <td>{name(choices.services, row.productId)}</td>
                  <td>{row.billable ? 'Yes' : ''}</td>
                </>
              ) : (
                <NewRowChoices row={row} choices={choices} onChange={(update) => change(index, update)} />
              )}
              {row.cells.map((cell, day) => (
                <td key={day} className="num">
                  <input
                    className="hours"
                    aria-label={`${WEEKDAY_LABELS[day]} ${dayMonth(days[day])}, row ${index + 1}`}
                    value={cell.text}
                    readOnly={cellIsFixed(cell)}
                    title={cellIsFixed(cell) ? 'Several entries or billed time: change these on Entries' : undefined}
                    aria-invalid={invalid.has(`${row.key}:${day}`)}
                    onChange={(e) => change(index, (r) => ({ ...r, cells: r.cells.map((c, d) => (d === day ? { ...c, text: e.target.value } : c)) }))}
                  />
                </td>
              ))}
              <td className="num">{hoursText(row.cells.reduce((sum, c) => sum + (readHours(c.text) ?? 0), 0))}</td>
            </tr>
          ))}
        </tbody>
        <tfoot>
          <tr>
            <th colSpan={3}>Total</th>
            {totals.days.map((minutes, day) => (
              <th key={day} className="num">
                {hoursText(minutes)}
              </th>
            ))}
            <th className="num">{hoursText(totals.week)}</th>
          </tr>
        </tfoot>
      </table>
      {error && (
        <p className="form-error" role="alert">
          {error}
        </p>
      )}
      <button type="button" className="primary" disabled={saving} onClick={() => void save()}>
        {saving ? 'Saving…' : 'Save week'}
      </button>
    </div>
  );
}

function NewRowChoices({ row, choices, onChange }: { row: SheetRow; choices: TimeChoices; onChange: (update: (row: SheetRow) => SheetRow) => void }) {
  const projects = useMemo(() => choices.projects.filter((p) => p.customer_id === row.customerId), [choices.projects, row.customerId]);
  const pick = (value: string) => (value === '' ? null : Number(value));
  return (
    <>
      <td>
        <select
          aria-label="Customer"
          value={row.customerId ?? ''}
          onChange={(e) => onChange((r) => ({ ...r, customerId: pick(e.target.value), projectId: null, billable: e.target.value !== '' }))}
        >
          <option value="">No customer</option>
          {choices.customers.map((c) => (
            <option key={c.id} value={c.id}>
              {c.name}
            </option>
          ))}
        </select>
        {projects.length > 0 && (
          <select aria-label="Project" value={row.projectId ?? ''} onChange={(e) => onChange((r) => ({ ...r, projectId: pick(e.target.value) }))}>
            <option value="">No project</option>
            {projects.map((p) => (
              <option key={p.id} value={p.id}>
                {p.name}
              </option>
            ))}
          </select>
        )}
      </td>
      <td>
        <select aria-label="Service" value={row.productId ?? ''} onChange={(e) => onChange((r) => ({ ...r, productId: pick(e.target.value) }))}>
          <option value="">—</option>
          {choices.services.map((s) => (
            <option key={s.id} value={s.id}>
              {s.name}
            </option>
          ))}
        </select>
      </td>
      <td>
        {row.customerId !== null && (
          <input type="checkbox" aria-label="Billable" checked={row.billable} onChange={(e) => onChange((r) => ({ ...r, billable: e.target.checked }))} />
        )}
      </td>
    </>
  );
}

const NEW_SERVICE = 'new-service';

interface TimeEntryDialogProps {
  entry: TimeEntryRow | null;
  choices: TimeChoices;
  newService?: ServiceEditor;
  onDone: (message: string | null) => void;
}

function TimeEntryDialog({ entry, choices, newService, onDone }: TimeEntryDialogProps) {
  const [personId, setPersonId] = useState<number | null>(entry?.person_id ?? choices.people[0]?.id ?? null);
  const [date, setDate] = useState(entry?.date ?? today());
  const [hours, setHours] = useState(entry ? hoursText(entry.minutes) : '');
  const [customerId, setCustomerId] = useState<number | null>(entry?.customer_id ?? null);
  const [projectId, setProjectId] = useState<number | null>(entry?.project_id ?? null);
  const [productId, setProductId] = useState<number | null>(entry?.product_id ?? null);
  const [notes, setNotes] = useState(entry?.notes ?? '');
  const [billable, setBillable] = useState(entry ? entry.billable === 1 : true);
  const { busy, error, setError, run } = useSaving(onDone);
  const [confirmDelete, setConfirmDelete] = useState(false);
  const [services, setServices] = useState(choices.services);
  const [addingService, setAddingService] = useState(false);
  const billed = entry !== null && entry.billed_invoice_id !== null;
  const projects = choices.projects.filter((p) => p.customer_id === customerId);
  const pick = (value: string) => (value === '' ? null : Number(value));
  const save = () => {
    const minutes = readHours(hours);
    if (personId === null) return setError('Choose who worked.');
    if (minutes === null || minutes <= 0) return setError('Enter hours like 1.5, 1:30 or 90m.');
    const input = { date, personId, customerId, projectId, productId, minutes, billable: billable && customerId !== null, notes };
    const problem = validateTimeEntry(input);
    if (problem) return setError(problem);
    void run(async () => {
      await saveTimeEntry(entry?.id ?? null, input);
      return entry ? 'Saved the time entry.' : `Added ${hoursText(minutes)} hours.`;
    });
  };
  const select = (
    label: string,
    value: number | null,
    options: readonly { id: number; name: string }[],
    none: string,
    onChange: (id: number | null) => void,
    onNew?: () => void,
  ) => (
    <label className="field">
      <span>{label}</span>
      <select value={value ?? ''} disabled={billed} onChange={(e) => (e.target.value === NEW_SERVICE ? onNew?.() : onChange(pick(e.target.value)))}>
        {none && <option value="">{none}</option>}
        {options.map((o) => (
          <option key={o.id} value={o.id}>
            {o.name}
          </option>
        ))}
        {onNew && <option value={NEW_SERVICE}>New service…</option>}
      </select>
    </label>
  );
  // A service added here is chosen at once.
  const serviceAdded = async (id?: number) => {
    setAddingService(false);
    if (id === undefined) return;
    const fresh = await timeChoices().catch(() => null);
    if (fresh) setServices(fresh.services);
    setProductId(id);
  };
  return (
    <>
    <FormDialog
      title={entry ? 'Time entry' : 'Add time'}
      error={error}
      busy={busy}
      onClose={() => onDone(null)}
      onSave={save}
      readOnly={billed}
      more={
        entry &&
        !billed && (
          <button type="button" className="danger" onClick={() => setConfirmDelete(true)}>
            Delete
          </button>
        )
      }
    >
      {billed && <p className="muted">{`Billed on invoice ${entry?.invoice_number ?? ''}. To change it, remove its line from that invoice first.`}</p>}
      {choices.people.length === 0 ? <p className="muted">Add an employee or vendor first</p> : select('Who', personId, choices.people, '', setPersonId)}
      <label className="field narrow">
        <span>Date</span>
        <input type="date" value={date} disabled={billed} onChange={(e) => setDate(e.target.value)} />
      </label>
      <label className="field narrow">
        <span>Hours</span>
        <input value={hours} placeholder="1.5 or 1:30" disabled={billed} data-autofocus onChange={(e) => setHours(e.target.value)} />
      </label>
      {select('Customer', customerId, choices.customers, 'None', (id) => {
        setCustomerId(id);
        setProjectId(null);
      })}
      {projects.length > 0 && select('Project', projectId, projects, 'None', setProjectId)}
      {select('Service', productId, services, 'None', setProductId, newService && (() => setAddingService(true)))}
      <label className="field">
        <span>Notes</span>
        <input value={notes} placeholder="Optional" disabled={billed} onChange={(e) => setNotes(e.target.value)} />
      </label>
      {customerId !== null && (
        <label className="check">
          <input type="checkbox" checked={billable} disabled={billed} onChange={(e) => setBillable(e.target.checked)} />
          Billable to the customer
        </label>
      )}
      {confirmDelete && entry && (
        <ConfirmDialog
          open
          title="Delete this time entry?"
          body={null}
          confirmLabel="Delete"
          danger
          onCancel={() => setConfirmDelete(false)}
          onConfirm={() => {
            setConfirmDelete(false);
            void run(async () => {
              await deleteTimeEntry(entry.id);
              return 'Deleted the time entry.';
            });
          }}
        />
      )}
    </FormDialog>
    {addingService && newService?.((id) => void serviceAdded(id))}
    </>
  );
}
