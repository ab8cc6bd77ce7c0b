import { useState } from 'react';
import { addDays, formatDate, today } from '../format';
import { errorText } from '../shell';
import { Dialog, useQuery } from '../ui';
import { DialogFooter } from './DialogFooter';
import { loadEmployees } from './employees';
import { PAY_FREQUENCIES, type Frequency } from './model';
import { loadPayRuns } from './payRuns';
import { loadPaySchedule, savePaySchedule } from './payrollSettings';
import { commonSchedule, guessPaySchedule, nextPayday, schedulePeriod, type PaySchedule } from './schedule';

// The saved schedule, or a guess from the payrolls already recorded.
async function startingSchedule(): Promise<PaySchedule> {
  const saved = await loadPaySchedule();
  if (saved) return saved;
  const [runs, employees] = await Promise.all([loadPayRuns(), loadEmployees()]);
  return guessPaySchedule(runs, commonSchedule(employees.map((e) => e.pay_schedule)), today());
}

const validDays = (text: string) => /^\d+$/.test(text.trim()) && Number(text) <= 60;

// How often the company pays and when: what each next payroll's date and
// period are worked out from.
export function PayScheduleDialog({ onClose }: { onClose: (saved: PaySchedule | null) => void }) {
  const state = useQuery(startingSchedule, []);
  return (
    <Dialog open onClose={() => onClose(null)}>
      {state.status === 'ok' ? <ScheduleForm start={state.data} onClose={onClose} /> : <p className="muted">{state.status === 'error' ? state.error : 'Loading…'}</p>}
    </Dialog>
  );
}

function ScheduleForm({ start, onClose }: { start: PaySchedule; onClose: (saved: PaySchedule | null) => void }) {
  const [frequency, setFrequency] = useState<Frequency>(start.frequency);
  const [payday, setPayday] = useState(start.payday);
  const [days, setDays] = useState(String(start.daysAfterPeriod));
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const schedule: PaySchedule = { frequency, payday, daysAfterPeriod: Number(days) };
  const preview = payday && validDays(days) ? previewPaydays(schedule) : [];
  const save = async () => {
    if (!payday) return setError('Enter your next payday.');
    if (!validDays(days)) return setError('Enter the days from the end of the pay period to payday, from 0 to 60.');
    setBusy(true);
    try {
      await savePaySchedule(schedule);
      onClose(schedule);
    } catch (e) {
      setError(errorText(e).replace(/^Error: /, ''));
      setBusy(false);
    }
  };
  return (
    <form
      onSubmit={(e) => {
        e.preventDefault();
        void save();
      }}
    >
      <h2 className="dialog-title">Pay schedule</h2>
      <label className="field">
        <span>How often</span>
        <select value={frequency} onChange={(e) => setFrequency(e.target.value as Frequency)}>
          {PAY_FREQUENCIES.map((f) => (
            <option key={f.id} value={f.id}>
              {f.label}
            </option>
          ))}
        </select>
      </label>
      <label className="field">
        <span>Next payday</span>
        <input type="date" data-autofocus value={payday} onChange={(e) => setPayday(e.target.value)} />
      </label>
      <label className="field">
        <span>Days from the end of the pay period to payday</span>
        <input inputMode="numeric" value={days} onChange={(e) => setDays(e.target.value)} />
      </label>
      <p className="hint">Use 0 if the pay period ends on payday.</p>
      {preview.length > 0 && (
        <ul className="plain-list">
          {preview.map((line) => (
            <li key={line}>{line}</li>
          ))}
        </ul>
      )}
      <DialogFooter error={error} busy={busy} label="Save" onCancel={() => onClose(null)} />
    </form>
  );
}

// The payday itself when it is on the schedule, then the one after it.
function previewPaydays(schedule: PaySchedule): string[] {
  const first = nextPayday(schedule, schedule.payday);
  const second = nextPayday(schedule, addDays(first, 1));
  return [first, second].map((day) => {
    const period = schedulePeriod(schedule, day);
    return `${formatDate(day)} pays ${formatDate(period.start)} – ${formatDate(period.end)}`;
  });
}

