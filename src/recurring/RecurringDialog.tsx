import { useState } from 'react';
import { formatDate } from '../format';
import {
  deleteRecurring,
  describeSchedule,
  nextOccurrence,
  parseTemplate,
  saveRecurring,
  describeTemplate,
  TRANSACTION_KIND_LABELS,
  type RecurringRow,
  type Template,
} from '../ledger';
import { errorText } from '../shell';
import { DateField, Dialog } from '../ui';

export type RecurringSource = { row: RecurringRow } | { template: Template; date: string; payeeName: string | null };

type Ends = 'never' | 'after' | 'on';

const UNIT_WORDS: Readonly<Record<string, [string, string]>> = {
  weekly: ['week', 'weeks'],
  monthly: ['month', 'months'],
  quarterly: ['quarter', 'quarters'],
  yearly: ['year', 'years'],
};

function startingValues(source: RecurringSource) {
  if ('row' in source) {
    const row = source.row;
    return {
      name: row.name,
      frequency: row.frequency,
      every: String(Math.max(1, row.interval_count)),
      startDate: row.start_date,
      nextDate: row.next_date,
      ends: (row.end_date ? 'on' : row.remaining !== null ? 'after' : 'never') as Ends,
      times: String(row.remaining ?? 12),
      lastDate: row.end_date ?? '',
      mode: row.mode,
      active: row.is_active === 1,
    };
  }
  const label = TRANSACTION_KIND_LABELS[source.template.kind] ?? source.template.kind;
  return {
    name: source.payeeName ? `${source.payeeName} · ${label}` : label,
    frequency: 'monthly',
    every: '1',
    startDate: source.date,
    nextDate: nextOccurrence(source.date, { frequency: 'monthly', interval_count: 1, start_date: source.date }),
    ends: 'never' as Ends,
    times: '12',
    lastDate: '',
    mode: 'remind',
    active: true,
  };
}

const everyNumber = (text: string) => Math.max(1, Math.round(Number(text)) || 1);

// Making a saved transaction recurring, or changing a recurring one.
export function RecurringDialog({ source, onClose }: { source: RecurringSource; onClose: (message: string | null) => void }) {
  const existing = 'row' in source ? source.row : null;
  const template = existing ? parseTemplate(existing.template) : (source as { template: Template }).template;
  const payeeName = 'payeeName' in source ? source.payeeName : null;
  const [values, setValues] = useState(() => startingValues(source));
  const [nextEdited, setNextEdited] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [confirmDelete, setConfirmDelete] = useState(false);
  const set = (change: Partial<typeof values>) => setValues((v) => ({ ...v, ...change }));
  const schedule = { frequency: values.frequency, interval_count: everyNumber(values.every), start_date: values.startDate };

  const changeSchedule = (change: { frequency?: string; every?: string }) => {
    const next = { ...values, ...change };
    if (change.every !== undefined) next.every = String(everyNumber(change.every));
    if (!existing && !nextEdited) {
      next.nextDate = nextOccurrence(next.startDate, {
        frequency: next.frequency,
        interval_count: everyNumber(next.every),
        start_date: next.startDate,
      });
    }
    setValues(next);
  };

  const save = async () => {
    setError(null);
    if (values.name.trim() === '') return setError('Give it a name, like “Office rent”.');
    if (!values.nextDate) return setError('Choose the next date.');
    if (values.ends === 'on' && (!values.lastDate || values.lastDate < values.nextDate)) {
      return setError('The end date should be on or after the next date.');
    }
    setBusy(true);
    try {
      await saveRecurring(existing?.id ?? null, {
        name: values.name,
        kind: template.kind,
        template: existing ? existing.template : JSON.stringify(template),
        frequency: values.frequency,
        interval_count: everyNumber(values.every),
        start_date: values.startDate,
        next_date: values.nextDate,
        end_date: values.ends === 'on' ? values.lastDate : null,
        remaining: values.ends === 'after' ? everyNumber(values.times) : null,
        mode: values.mode,
        is_active: values.active ? 1 : 0,
      });
      const name = values.name.trim();
      onClose(
        existing
          ? `Saved “${name}”.`
          : `“${name}” repeats ${describeSchedule(schedule).toLowerCase()}; next on ${formatDate(values.nextDate)}.`,
      );
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  const remove = async () => {
    if (!existing) return;
    setBusy(true);
    try {
      await deleteRecurring(existing.id);
      onClose(`Deleted “${existing.name}”. Transactions it already made are kept.`);
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };

  const plural = everyNumber(values.every) !== 1;
  return (
    <Dialog open onClose={() => onClose(null)} className="dialog recurring-dialog">
      <form
        onSubmit={(e) => {
          e.preventDefault();
          void save();
        }}
      >
        <h2 className="dialog-title">{existing ? 'Recurring transaction' : 'Make it recurring'}</h2>
        <p className="muted">
          {`${describeTemplate(template)}${payeeName ? ` · ${payeeName}` : ''}`}
        </p>
        <label className="field">
          <span>Name</span>
          <input data-autofocus value={values.name} onChange={(e) => set({ name: e.target.value })} />
        </label>
        <div className="field-row">
          <label className="field narrow">
            <span>Every</span>
            <input type="number" min={1} value={values.every} onChange={(e) => changeSchedule({ every: e.target.value })} />
          </label>
          <label className="field narrow">
            <span>Frequency</span>
            <select value={values.frequency} onChange={(e) => changeSchedule({ frequency: e.target.value })}>
              {Object.entries(UNIT_WORDS).map(([value, words]) => (
                <option key={value} value={value}>
                  {plural ? words[1] : words[0]}
                </option>
              ))}
            </select>
          </label>
          <label className="field narrow">
            <span>Next date</span>
            <DateField
              value={values.nextDate}
              onChange={(e) => {
                setNextEdited(true);
                set(existing ? { nextDate: e.target.value } : { nextDate: e.target.value, startDate: e.target.value });
              }}
            />
          </label>
        </div>
        <p className="hint">{`${describeSchedule(schedule)}.`}</p>
        <div className="field-row">
          <label className="field narrow">
            <span>Ends</span>
            <select value={values.ends} onChange={(e) => set({ ends: e.target.value as Ends })}>
              <option value="never">Never</option>
              <option value="after">After a number of times</option>
              <option value="on">On a date</option>
            </select>
          </label>
          {values.ends === 'after' && (
            <label className="field narrow">
              <span>Times</span>
              <input type="number" min={1} value={values.times} onChange={(e) => set({ times: e.target.value })} />
            </label>
          )}
          {values.ends === 'on' && (
            <label className="field narrow">
              <span>Last date</span>
              <DateField value={values.lastDate} onChange={(e) => set({ lastDate: e.target.value })} />
            </label>
          )}
        </div>
        <fieldset className="choices">
          <legend>When it's due</legend>
          <label className="check">
            <input type="radio" checked={values.mode !== 'auto'} onChange={() => set({ mode: 'remind' })} />
            Remind me on Home, and I'll create it (good when the amount changes)
          </label>
          <label className="check">
            <input type="radio" checked={values.mode === 'auto'} onChange={() => set({ mode: 'auto' })} />
            Create it automatically when I open Wendrosil
          </label>
        </fieldset>
        {existing && (
          <label className="check">
            <input type="checkbox" checked={values.active} onChange={(e) => set({ active: e.target.checked })} />
            Active (unticked pauses it)
          </label>
        )}
        {error && (
          <p className="form-error" role="alert">
            {error}
          </p>
        )}
        <div className="dialog-buttons">
          {existing &&
            (confirmDelete ? (
              <button type="button" className="danger" disabled={busy} onClick={() => void remove()}>
                Confirm delete
              </button>
            ) : (
              <button type="button" className="secondary" disabled={busy} onClick={() => setConfirmDelete(true)}>
                Delete…
              </button>
            ))}
          <button type="button" className="secondary" data-dismiss onClick={() => onClose(null)}>
            {existing ? 'Cancel' : 'Not now'}
          </button>
          <button type="submit" className="primary" disabled={busy}>
            {busy ? 'Saving…' : existing ? 'Save' : 'Make recurring'}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
