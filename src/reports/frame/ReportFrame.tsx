// The frame every report page shares: the date choice and the customising
// controls on top, the company's name over the title, a line with the dates
// and basis beside the print and export actions, the body, and when the
// figures were read.
import { useEffect, useState, type ReactNode } from 'react';
import { useCompany } from '../../companyData';
import { formatDate } from '../../format';
import { ReportActions, type ReportActionsProps } from '../../output';
import { PageStatus, PinButton, type QueryState } from '../../ui';
import { BASIS_LABELS, type Basis } from '../ledgerLines';
import { START_AFTER_END } from './period';
import '../reports.css';

// The company name above the report's title, its pin button and, after
// them, any controls the page keeps in its heading.
export function ReportTitle({ title, pin = true, children }: { title: string; pin?: boolean; children?: ReactNode }) {
  const { company } = useCompany();
  return (
    <div className="report-title">
      <p className="report-company">{company.name}</p>
      <div className="page-header">
        <h1 className="page-title">{title}</h1>
        {pin && <PinButton />}
        {children && <span className="spacer" />}
        {children}
      </div>
    </div>
  );
}

export function periodMeta(from: string, to: string, basis?: Basis): string {
  const dates = `${formatDate(from)} – ${formatDate(to)}`;
  return basis ? `${dates} · ${BASIS_LABELS[basis]} basis` : dates;
}

export function asOfMeta(asOf: string, basis?: Basis): string {
  const text = `As of ${formatDate(asOf)}`;
  return basis ? `${text} · ${BASIS_LABELS[basis]} basis` : text;
}

// The CSV period line: raw dates and the raw basis value.
export function csvPeriod(from: string, to: string, basis?: Basis): string {
  return basis ? `${from} to ${to}, ${basis} basis` : `${from} to ${to}`;
}

export function csvAsOf(asOf: string, basis?: Basis): string {
  return basis ? `As of ${asOf}, ${basis} basis` : `As of ${asOf}`;
}

export function runAtText(moment: Date): string {
  const day = moment.toLocaleDateString('en-US', { weekday: 'long', month: 'long', day: 'numeric', year: 'numeric' });
  const time = moment.toLocaleTimeString('en-US', { hour: 'numeric', minute: '2-digit', timeZoneName: 'short' });
  return `${day} at ${time}`;
}

// When the figures on screen were read; a reload reads the moment anew.
export function RunAtLine({ data }: { data: unknown }) {
  const [moment, setMoment] = useState<Date | null>(null);
  useEffect(() => {
    if (data !== undefined) setMoment(new Date());
  }, [data]);
  if (!moment) return null;
  return <p className="report-run-at">{runAtText(moment)}</p>;
}

// The run line of a page that reads its figures once, as it opens.
export function ReportRunAt() {
  return <RunAtLine data={true} />;
}

export interface ReportFrameProps<T> {
  title: string;
  pin?: boolean;
  controls?: ReactNode;
  meta: string;
  actions?: Omit<ReportActionsProps, 'rows'> & { rows: () => ReportActionsProps['rows'] };
  invalid?: boolean;
  state: QueryState<T>;
  render: (data: T) => ReactNode;
  above?: ReactNode;
}

export function ReportFrame<T>({ title, pin = true, controls, meta, actions, invalid = false, state, render, above }: ReportFrameProps<T>) {
  const ready = !invalid && state.status === 'ok';
  return (
    <div className="report-page">
      {controls && <div className="report-controls no-print">{controls}</div>}
      <ReportTitle title={title} pin={pin} />
      <div className="report-meta-row">
        <p className="report-meta">{meta}</p>
        {actions && ready && <ReportActions {...actions} rows={actions.rows()} />}
      </div>
      {above}
      {invalid ? (
        <p className="page-status page-status-error" role="alert">
          {START_AFTER_END}
        </p>
      ) : (
        <>
          <PageStatus state={state} />
          {state.status === 'ok' && render(state.data)}
          {ready && <RunAtLine data={state.data} />}
        </>
      )}
    </div>
  );
}
