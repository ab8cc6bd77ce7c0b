// A management report as it prints: a cover, a table of contents, the notes
// pages and each report on a page of its own, all for one period. A new one
// opens in its editor.
import { useState, type ReactNode } from 'react';
import { selectRow } from '../../db';
import { logoImageUrl, useCompany, usePrefs } from '../../companyData';
import { describePeriod, PERIOD_PRESETS, periodRange, today, type DateRange } from '../../format';
import { printPage } from '../../output';
import { useQuery } from '../../ui';
import { customTitle, loadCustomReports, type CustomReport } from '../frame/customReports';
import { RunAtLine } from '../frame/ReportFrame';
import { PresetSelect, RangeFields, START_AFTER_END } from '../frame/period';
import { AgingPage } from '../pages/AgingPage';
import { BalanceSheetPage } from '../pages/BalanceSheetPage';
import { CashFlowPage } from '../pages/CashFlowPage';
import type { ReportPageProps } from '../pages/pageProps';
import { ProfitLossPage } from '../pages/ProfitLossPage';
import { SalesPage } from '../pages/SalesPage';
import { TransactionsPage } from '../pages/TransactionsPage';
import { SnapshotPage } from '../snapshot/SnapshotPage';
import { ManagementReportEditor, type PackageDraft } from './ManagementReportEditor';
import { customId, getManagementReport, itemRange, itemTitle, newManagementReport, packageRange, saveManagementReport, type ManagementReport, type PackageItem } from './store';
import { sanitizeNotes } from './notes';
import '../reports.css';

export interface ManagementReportPageProps {
  id: string | null;
  onSaved: (id: string) => void;
  onClose: () => void;
  reportProps: Pick<ReportPageProps, 'onOpenAccount' | 'onOpenTransaction'>;
}

const longDate = (day: string) => new Date(`${day}T12:00:00`).toLocaleDateString('en-US', { month: 'long', day: 'numeric', year: 'numeric' });

export function ManagementReportPage({ id, onSaved, onClose, reportProps }: ManagementReportPageProps) {
  const { company } = useCompany();
  const { prefs } = usePrefs();
  const fiscalStart = prefs.fiscalStartMonth;
  const [editing, setEditing] = useState(id === null);
  // What was just saved shows at once, without waiting for a new read.
  const [stored, setStored] = useState<ManagementReport | null>(null);
  const state = useQuery(async () => {
    const [record, customs, logo] = await Promise.all([
      id ? getManagementReport(id) : Promise.resolve(null),
      loadCustomReports(),
      selectRow<{ value: string | null }>("SELECT value FROM settings WHERE key = 'invoice_logo'"),
    ]);
    return { record, customs, logo: logoImageUrl(logo?.value) };
  }, [id]);

  if (state.status !== 'ok') return null;
  const { customs, logo } = state.data;
  const record = stored ?? state.data.record;
  if (id !== null && !record) return <p className="empty-state">This management report was deleted.</p>;

  if (editing || !record) {
    return (
      <ManagementReportEditor
        initial={record ?? newManagementReport(company.name, today(), fiscalStart)}
        customReports={customs}
        hasLogo={logo !== null}
        fiscalStart={fiscalStart}
        onCancel={() => (record ? setEditing(false) : onClose())}
        onSave={async (draft: PackageDraft) => {
          const saved = await saveManagementReport(draft);
          if (saved.id !== id) return onSaved(saved.id);
          setStored(saved);
          setEditing(false);
        }}
      />
    );
  }
  return <PackageView key={JSON.stringify(record)} record={record} customs={customs} logo={logo} fiscalStart={fiscalStart} onEdit={() => setEditing(true)} reportProps={reportProps} />;
}

function PackageView({
  record,
  customs,
  logo,
  fiscalStart,
  onEdit,
  reportProps,
}: {
  record: ManagementReport;
  customs: readonly CustomReport[];
  logo: string | null;
  fiscalStart: number;
  onEdit: () => void;
  reportProps: ManagementReportPageProps['reportProps'];
}) {
  const { company } = useCompany();
  const [run, setRun] = useState<{ period: string; range: DateRange }>(() => ({ period: record.period, range: packageRange(record, fiscalStart) }));
  const { range } = run;
  const invalid = range.from > range.to;
  const customById = new Map(customs.map((c) => [c.id, c]));
  const customTitles = new Map(customs.map((c) => [c.id, customTitle(c)]));
  const coverTitle = record.cover.title || record.name;
  const when = describePeriod(range.from, range.to);
  const empty = record.reports.length === 0 && record.notes.length === 0;

  const choose = (period: string) => {
    if (period === 'custom') setRun({ period, range });
    else setRun({ period, range: periodRange(period, today(), fiscalStart) ?? range });
  };
  const setDate = (end: 'from' | 'to', value: string) => setRun({ period: 'custom', range: { ...range, [end]: value } });

  return (
    <div className="management-report">
      <div className="report-controls no-print">
        <div className="report-period">
          <PresetSelect label="Period" value={run.period} presets={PERIOD_PRESETS} onChange={choose} />
          <RangeFields range={range} onDate={setDate} />
        </div>
      </div>
      <p className="hint no-print">A period picked here is just for this run; Edit sets the one it opens on.</p>
      <div className="page-header no-print">
        <div>
          <p className="report-company">Management report</p>
          <h1 className="page-title">{record.name}</h1>
        </div>
        <span className="spacer" />
        <button type="button" className="secondary" onClick={onEdit}>
          Edit
        </button>
        <button type="button" className="primary" disabled={invalid} onClick={() => void printPage(false, `${coverTitle} (${when})`, { coverPage: true })}>
          Print / PDF
        </button>
      </div>
      {invalid ? (
        <p className="page-status page-status-error" role="alert">
          {START_AFTER_END}
        </p>
      ) : (
        <>
          <section className="management-cover print-page" aria-label="Cover page">
            {record.cover.logo && logo ? <img className="management-logo" src={logo} alt={company.name} /> : <p className="management-company">{company.name}</p>}
            <h2 className="management-title">{coverTitle}</h2>
            {record.cover.subtitle && <p className="management-subtitle">{record.cover.subtitle}</p>}
            <p className="management-period">{when}</p>
            <p>Prepared on {longDate(today())}</p>
            {record.cover.preparedBy && <p>Prepared by {record.cover.preparedBy}</p>}
            {record.cover.disclaimer && <p className="muted">{record.cover.disclaimer}</p>}
          </section>
          {record.contents && (
            <section className="management-contents print-page" aria-label="Table of Contents">
              <h2>Table of Contents</h2>
              <ol>
                {record.notes.map((n) => (
                  <li key={n.key}>{n.title || 'Notes'}</li>
                ))}
                {record.reports.map((item) => (
                  <li key={item.key}>{itemTitle(item, customTitles)}</li>
                ))}
              </ol>
            </section>
          )}
          {record.notes.map((n) => (
            <section key={n.key} className="management-notes print-page" aria-label={n.title || 'Notes'}>
              <h2>{n.title}</h2>
              {/* Cleaned again here: only paragraphs, headings, emphasis and lists, with no attributes. */}
              <div className="notes-body" dangerouslySetInnerHTML={{ __html: sanitizeNotes(n.html) }} />
            </section>
          ))}
          {record.reports.map((item) => (
            <PackageReport
              key={item.key}
              item={item}
              range={itemRange(item, range, fiscalStart)}
              title={itemTitle(item, customTitles)}
              custom={customId(item.report) === null ? undefined : (customById.get(customId(item.report) as string) ?? null)}
              fit={record.fewerPages !== false}
              reportProps={reportProps}
            />
          ))}
          {empty && <p className="empty-state">Nothing's in this package yet. Choose Edit to add reports and notes.</p>}
          <RunAtLine data={run} />
        </>
      )}
    </div>
  );
}

function PackageReport({
  item,
  range,
  title,
  custom,
  fit,
  reportProps,
}: {
  item: PackageItem;
  range: DateRange;
  title: string;
  // Undefined for a standard report; null for a deleted custom one.
  custom: CustomReport | null | undefined;
  fit: boolean;
  reportProps: ManagementReportPageProps['reportProps'];
}) {
  const embedded = { from: range.from, to: range.to, title };
  const props = { ...reportProps, embedded };
  let body: ReactNode;
  if (custom === null) {
    body = <p className="empty-state">A custom report in this package was deleted. Choose Edit to take it out.</p>;
  } else if (custom) {
    const shared = { ...props, saved: custom };
    if (custom.base === 'pl') body = <ProfitLossPage {...shared} />;
    else if (custom.base === 'bs') body = <BalanceSheetPage {...shared} />;
    else if (custom.base === 'tx') body = <TransactionsPage {...shared} />;
    else body = <SalesPage {...shared} />;
  } else {
    body = standardReport(item.report, props, range);
  }
  const wantsFit = fit || Boolean(custom?.options.fitOnePage);
  return (
    <section className={`management-item print-page${wantsFit ? ' print-fit-wanted' : ''}`} aria-label={title}>
      {body}
    </section>
  );
}

function standardReport(report: string, props: ReportPageProps, range: DateRange): ReactNode {
  switch (report) {
    case 'snapshot':
      return <SnapshotPage month={range.to.slice(0, 7)} embedded={{ to: range.to, title: props.embedded?.title }} />;
    case 'profit-loss':
      return <ProfitLossPage {...props} />;
    case 'balance-sheet':
      return <BalanceSheetPage {...props} />;
    case 'cash-flow':
      return <CashFlowPage {...props} />;
    case 'sales':
      return <SalesPage {...props} />;
    case 'ar-aging':
      return <AgingPage side="customer" {...props} />;
    case 'ap-aging':
      return <AgingPage side="vendor" {...props} />;
    default:
      return null;
  }
}
