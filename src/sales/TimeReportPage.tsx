// The time report: hours over a period grouped on one or two levels, with
// billed, unbilled and not-billable hours and what unbilled time is worth.
import { Fragment, useState } from 'react';
import { formatDate, formatMoney } from '../format';
import { PeriodPicker, ReportFrame, useReportRange } from '../reports';
import { centsForCsv, useQuery } from '../ui';
import { timeEntriesBetween } from './timeEntries';
import { hoursText } from './timesheet';
import {
  entryDetails,
  entryStatus,
  entryValue,
  groupTimeEntries,
  TIME_GROUPINGS,
  timeTotals,
  unpricedNote,
  type TimeGroup,
  type TimeGrouping,
  type TimeTotals,
} from './timeReport';
import './sales.css';

const hoursOr0 = (minutes: number) => hoursText(minutes) || '0';
const labelOf = (id: TimeGrouping) => TIME_GROUPINGS.find((g) => g.id === id)?.label ?? '';

function totalsRow(totals: TimeTotals): string[] {
  return [hoursOr0(totals.billed), hoursOr0(totals.unbilled), hoursOr0(totals.notBillable), hoursOr0(totals.total), centsForCsv(totals.unbilledValue)];
}

function csvRows(groups: readonly TimeGroup[], by: TimeGrouping, thenBy: TimeGrouping | null, all: TimeTotals): string[][] {
  const head = [labelOf(by), ...(thenBy ? [labelOf(thenBy)] : []), 'Billed', 'Unbilled', 'Not billable', 'Total hours', 'Unbilled value'];
  const rows = groups.flatMap((g) =>
    thenBy && g.subgroups ? g.subgroups.map((s) => [g.name, s.name, ...totalsRow(s.totals)]) : [[g.name, ...totalsRow(g.totals)]],
  );
  return [head, ...rows, ['Total', ...(thenBy ? [''] : []), ...totalsRow(all)]];
}

export interface TimeReportPageProps {
  unbilledOnly: boolean;
  onOpenInvoice: (id: number) => void;
}

export function TimeReportPage({ unbilledOnly: startUnbilled, onOpenInvoice }: TimeReportPageProps) {
  const period = useReportRange('this-month');
  const [by, setBy] = useState<TimeGrouping>('customer');
  const [thenBy, setThenBy] = useState<TimeGrouping | null>(null);
  const [unbilledOnly, setUnbilledOnly] = useState(startUnbilled);
  const [open, setOpen] = useState<Set<string>>(new Set());
  const { from, to } = period.range;
  const range = unbilledOnly ? { from: '0001-01-01', to } : { from, to };
  const state = useQuery(async () => {
    const entries = await timeEntriesBetween(range);
    return unbilledOnly ? entries.filter((e) => entryStatus(e) === 'unbilled') : entries;
  }, [range.from, range.to, unbilledOnly]);
  const entries = state.status === 'ok' ? state.data : [];
  const groups = groupTimeEntries(entries, by, thenBy);
  const all = timeTotals(entries);
  const shown: TimeGrouping[] = thenBy ? [by, thenBy] : [by];
  const toggle = (key: string) => setOpen((current) => new Set(current.has(key) ? [...current].filter((k) => k !== key) : [...current, key]));
  const meta = unbilledOnly ? `Unbilled through ${formatDate(to)}` : `${formatDate(from)} – ${formatDate(to)}`;

  const totalsCells = (totals: TimeTotals) => (
    <>
      <td className="num">{hoursText(totals.billed)}</td>
      <td className="num">{hoursText(totals.unbilled)}</td>
      <td className="num">{hoursText(totals.notBillable)}</td>
      <td className="num">{hoursText(totals.total)}</td>
      <td className="num">{totals.unbilledValue === 0 ? '' : formatMoney(totals.unbilledValue)}</td>
    </>
  );
  const entryRows = (group: TimeGroup, depth: number) =>
    group.entries.map((e) => {
      const status = entryStatus(e);
      const details = entryDetails(e, shown);
      return (
        <tr key={e.id} className={`time-entry depth-${depth}`}>
          <td>
            {[formatDate(e.date), details].filter(Boolean).join(' · ')}
            {e.billed_invoice_id !== null && (
              <>
                {' · '}
                <button type="button" className="link-button" onClick={() => onOpenInvoice(e.billed_invoice_id as number)}>{`Invoice ${e.invoice_number ?? ''}`}</button>
              </>
            )}
          </td>
          <td className="num">{status === 'billed' ? hoursText(e.minutes) : ''}</td>
          <td className="num">{status === 'unbilled' ? hoursText(e.minutes) : ''}</td>
          <td className="num">{status === 'not-billable' ? hoursText(e.minutes) : ''}</td>
          <td className="num">{hoursText(e.minutes)}</td>
          <td className="num">{status === 'unbilled' && e.price != null ? formatMoney(entryValue(e)) : ''}</td>
        </tr>
      );
    });
  const groupRows = (group: TimeGroup, depth: number, path: string): React.ReactNode => {
    const key = `${path}/${group.key}`;
    const isOpen = open.has(key);
    return (
      <Fragment key={key}>
        <tr className={`time-group depth-${depth} clickable`} aria-expanded={isOpen} onClick={() => toggle(key)}>
          <td>{`${isOpen ? '▾' : '▸'} ${group.name}`}</td>
          {totalsCells(group.totals)}
        </tr>
        {isOpen && (group.subgroups ? group.subgroups.map((s) => groupRows(s, depth + 1, key)) : entryRows(group, depth + 1))}
      </Fragment>
    );
  };

  return (
    <ReportFrame
      title="Time"
      invalid={period.invalid && !unbilledOnly}
      state={state}
      meta={meta}
      actions={
        groups.length > 0
          ? { name: 'Time', period: unbilledOnly ? `unbilled through ${to}` : `${from} to ${to}`, rows: () => csvRows(groups, by, thenBy, all) }
          : undefined
      }
      controls={
        <>
          <PeriodPicker period={period} />
          <label className="field narrow">
            <span>Group by</span>
            <select
              value={by}
              onChange={(e) => {
                const next = e.target.value as TimeGrouping;
                setBy(next);
                if (thenBy === next) setThenBy(null);
              }}
            >
              {TIME_GROUPINGS.map((g) => (
                <option key={g.id} value={g.id}>
                  {g.label}
                </option>
              ))}
            </select>
          </label>
          <label className="field narrow">
            <span>Then by</span>
            <select value={thenBy ?? ''} onChange={(e) => setThenBy(e.target.value === '' || e.target.value === by ? null : (e.target.value as TimeGrouping))}>
              <option value="">None</option>
              {TIME_GROUPINGS.filter((g) => g.id !== by).map((g) => (
                <option key={g.id} value={g.id}>
                  {g.label}
                </option>
              ))}
            </select>
          </label>
          <label className="check">
            <input type="checkbox" checked={unbilledOnly} onChange={(e) => setUnbilledOnly(e.target.checked)} />
            Only unbilled time, any date
          </label>
        </>
      }
      render={() =>
        groups.length === 0 ? (
          <p className="placeholder-line">{unbilledOnly ? 'No unbilled time.' : 'No time entered in this period.'}</p>
        ) : (
          <>
            <table className="data-table time-report">
              <thead>
                <tr>
                  <th>{labelOf(by)}</th>
                  <th className="num">Billed</th>
                  <th className="num">Unbilled</th>
                  <th className="num">Not billable</th>
                  <th className="num">Total hours</th>
                  <th className="num">Unbilled value</th>
                </tr>
              </thead>
              <tbody>{groups.map((g) => groupRows(g, 0, ''))}</tbody>
              <tfoot>
                <tr>
                  <th>Total</th>
                  <th className="num">{hoursOr0(all.billed)}</th>
                  <th className="num">{hoursOr0(all.unbilled)}</th>
                  <th className="num">{hoursOr0(all.notBillable)}</th>
                  <th className="num">{hoursOr0(all.total)}</th>
                  <th className="num">{formatMoney(all.unbilledValue)}</th>
                </tr>
              </tfoot>
            </table>
            {unpricedNote(all.unpriced, hoursText(all.unpriced)) && <p className="muted">{unpricedNote(all.unpriced, hoursText(all.unpriced))}</p>}
          </>
        )
      }
    />
  );
}
