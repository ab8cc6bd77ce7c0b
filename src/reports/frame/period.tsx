// The two date choosers of the report pages: a period (a preset or two
// dates) and a single as-of date.
import { useEffect, useState } from 'react';
import { usePrefs } from '../../companyData';
import { addDays, fiscalYearStart, periodRange, PERIOD_PRESETS, today, type DateRange } from '../../format';
import { lastPayrollDate } from '../../ledger';
import { DateField, reportAsOfDefault, useQuery, useReportPeriod, type QueryState, type SavedReportPeriod } from '../../ui';

export interface ReportRange {
  preset: string;
  range: DateRange;
  fiscalStart: number;
  invalid: boolean;
  // "Last payroll" is offered; while its date is being read, pending.
  offersLastPayroll: boolean;
  pending: boolean;
  choosePreset: (id: string) => void;
  setDate: (end: 'from' | 'to', value: string) => void;
}

export const START_AFTER_END = 'The start date is after the end date.';

export const LAST_PAYROLL = { id: 'last-payroll', label: 'Last payroll' } as const;

export interface ReportRangeChoices {
  saved?: SavedReportPeriod;
  paused?: boolean;
  // Offer "Last payroll" (the day of the newest paycheck); "default" opens on it.
  lastPayroll?: boolean | 'default';
}

export function useReportRange(defaultPreset: string, { saved, paused = false, lastPayroll = false }: ReportRangeChoices = {}): ReportRange {
  const { prefs } = usePrefs();
  const fiscalStart = prefs.fiscalStartMonth;
  const opensOnPayroll = lastPayroll === 'default' && !saved;
  const period = useReportPeriod(opensOnPayroll ? LAST_PAYROLL.id : defaultPreset, saved, paused);
  const payDate = useQuery(() => (lastPayroll ? lastPayrollDate() : Promise.resolve(null)), [Boolean(lastPayroll)]);
  const payDay = payDate.data ?? null;

  // The newest paycheck's day, once read; without any paycheck the
  // report's own default period stays.
  useEffect(() => {
    if (period.preset !== LAST_PAYROLL.id || payDate.status !== 'ok') return;
    if (payDay) period.setRange({ from: payDay, to: payDay });
    else {
      period.setPreset(defaultPreset);
      period.setRange(periodRange(defaultPreset, today(), fiscalStart) ?? period.range);
    }
  }, [payDate.status, payDay]);

  // The fiscal year start arrives with the company's settings, or changes:
  // a preset's range follows it.
  useEffect(() => {
    if (period.preset === 'custom' || period.preset === LAST_PAYROLL.id) return;
    const range = periodRange(period.preset, today(), fiscalStart);
    if (range && (range.from !== period.range.from || range.to !== period.range.to)) period.setRange(range);
  }, [fiscalStart]);

  return {
    preset: period.preset,
    range: period.range,
    fiscalStart,
    invalid: period.range.from > period.range.to,
    offersLastPayroll: Boolean(lastPayroll),
    pending: period.preset === LAST_PAYROLL.id && payDate.status === 'loading',
    choosePreset: (id) => {
      period.setPreset(id);
      if (id === 'custom') return;
      if (id === LAST_PAYROLL.id) {
        if (payDay) period.setRange({ from: payDay, to: payDay });
        return;
      }
      const range = periodRange(id, today(), fiscalStart);
      if (range) period.setRange(range);
    },
    setDate: (end, value) => {
      if (!value) return;
      period.setPreset('custom');
      period.setRange({ ...period.range, [end]: value });
    },
  };
}

// A report's data shows as loading while the last payroll's day is still
// being read, so the default period's figures never flash up first.
export function settledState<T>(period: ReportRange, state: QueryState<T>): QueryState<T> {
  return period.pending ? { status: 'loading' } : state;
}

// A labelled choice of presets, then "Custom".
export function PresetSelect({ label, value, presets, onChange }: { label: string; value: string; presets: readonly { id: string; label: string }[]; onChange: (id: string) => void }) {
  return (
    <label className="field">
      <span>{label}</span>
      <select value={value} onChange={(e) => onChange(e.target.value)}>
        {presets.map((preset) => (
          <option key={preset.id} value={preset.id}>
            {preset.label}
          </option>
        ))}
        <option value="custom">Custom</option>
      </select>
    </label>
  );
}

// "From" and "To" date fields; an emptied field changes nothing.
export function RangeFields({ range, onDate }: { range: DateRange; onDate: (end: 'from' | 'to', value: string) => void }) {
  return (
    <>
      {(['from', 'to'] as const).map((end) => (
        <label key={end} className="field">
          <span>{end === 'from' ? 'From' : 'To'}</span>
          <DateField value={range[end]} onChange={(e) => e.target.value && onDate(end, e.target.value)} />
        </label>
      ))}
    </>
  );
}

export function PeriodPicker({ period }: { period: ReportRange }) {
  return (
    <div className="report-period">
      <PresetSelect label="Period" value={period.preset} presets={period.offersLastPayroll ? [LAST_PAYROLL, ...PERIOD_PRESETS] : PERIOD_PRESETS} onChange={period.choosePreset} />
      <RangeFields range={period.range} onDate={period.setDate} />
    </div>
  );
}

export const AS_OF_PRESETS = [
  { id: 'today', label: 'Today' },
  { id: 'end-last-month', label: 'End of last month' },
  { id: 'end-last-year', label: 'End of last year' },
] as const;

export function asOfPresetDate(id: string, fiscalStart: number, day: string = today()): string | null {
  if (id === 'today') return day;
  if (id === 'end-last-month') return addDays(`${day.slice(0, 7)}-01`, -1);
  if (id === 'end-last-year') return addDays(fiscalYearStart(day, fiscalStart), -1);
  return null;
}

export interface AsOfDate {
  asOf: string;
  preset: string;
  fiscalStart: number;
  choose: (id: string) => void;
  setDate: (value: string) => void;
}

export function useAsOfDate({ embeddedTo, saved }: { embeddedTo?: string; saved?: SavedReportPeriod } = {}): AsOfDate {
  const { prefs } = usePrefs();
  const fiscalStart = prefs.fiscalStartMonth;
  const [state, setState] = useState(() => {
    if (embeddedTo) return { asOf: embeddedTo, preset: 'custom' };
    if (saved?.period && saved.period !== 'custom') {
      const date = asOfPresetDate(saved.period, fiscalStart);
      if (date) return { asOf: date, preset: saved.period };
    }
    const asOf = saved?.to ?? reportAsOfDefault();
    const preset = saved ? (saved.period ?? 'custom') : (AS_OF_PRESETS.find((p) => asOfPresetDate(p.id, fiscalStart) === asOf)?.id ?? 'custom');
    return { asOf, preset };
  });
  useEffect(() => {
    const date = asOfPresetDate(state.preset, fiscalStart);
    if (date && date !== state.asOf) setState({ ...state, asOf: date });
  }, [fiscalStart]);
  return {
    ...state,
    fiscalStart,
    choose: (id) => setState({ asOf: asOfPresetDate(id, fiscalStart) ?? state.asOf, preset: id }),
    setDate: (value) => value && setState({ asOf: value, preset: 'custom' }),
  };
}

export function AsOfPicker({ asOf, presets = true }: { asOf: AsOfDate; presets?: boolean }) {
  return (
    <div className="report-period">
      {presets && <PresetSelect label="As of" value={asOf.preset} presets={AS_OF_PRESETS} onChange={asOf.choose} />}
      <label className="field">
        <span>{presets ? 'Date' : 'As of'}</span>
        <DateField value={asOf.asOf} onChange={(e) => asOf.setDate(e.target.value)} />
      </label>
    </div>
  );
}
