import { useState } from 'react';
import { useCompany, usePrefs } from '../companyData';
import { fiscalYearStart, formatDate, formatMoney, today } from '../format';
import { ChecksWaitingNotice, PrintChecksDialog } from '../purchases';
import { MoreMenu, PageStatus, PinButton, safeFileName, showToast, SplitButton, toCsv, useQuery, exportCsvOption } from '../ui';
import { saveCsvWithToast } from './csvExport';
import { frequencyLabel } from './model';
import { paychecksCsvRows } from './paychecksCsv';
import { PayrollImportDialog } from './PayrollImportDialog';
import { loadPayRun, loadPayRuns, type LoadedPayRun } from './payRuns';
import { loadPaySchedule } from './payrollSettings';
import { PAYROLL_REPORTS } from './reports';
import { PayScheduleDialog } from './PayScheduleDialog';
import { nextPayrollDate } from './schedule';
import { StatCard } from './StatCard';
import './payroll.css';
import { ComingSoonBanner } from '../help';

export interface PaychecksPageProps {
  onOpenRun: (id: number | null) => void;
  onOpenPage: (page: string) => void;
}

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;

async function loadPaychecksPage() {
  const [runs, schedule] = await Promise.all([loadPayRuns(), loadPaySchedule()]);
  return { runs, schedule };
}

function addedNotice(names: string[]): string {
  const shown = names.slice(0, 6).join(', ');
  const more = names.length > 6 ? ` and ${names.length - 6} more` : '';
  return `${shown}${more}. They have only a name so far; add their address, Social Security number, filing status, and pay on Employees.`;
}

// The home of payroll: every pay run, this year's totals, the next payroll
// due, and the ways to add payrolls.
export function PaychecksPage({ onOpenRun, onOpenPage }: PaychecksPageProps) {
  const { company } = useCompany();
  const { prefs } = usePrefs();
  const [reload, setReload] = useState(0);
  const state = useQuery(loadPaychecksPage, [reload]);
  const [dialog, setDialog] = useState<'import' | 'import-guide' | 'schedule' | 'print' | null>(null);
  const [added, setAdded] = useState<string[]>([]);
  const refresh = (message: string | null) => {
    if (message) showToast(message);
    setReload((n) => n + 1);
  };
  if (state.status !== 'ok') {
    return (
      <div className="paychecks-page">
        <div className="page-header">
          <h1 className="page-title">Paychecks</h1>
          <PinButton />
        </div>
        <PageStatus state={state} />
      </div>
    );
  }
  const { runs, schedule } = state.data;
  const day = today();
  const yearStart = fiscalYearStart(day, prefs.fiscalStartMonth);
  const thisYear = runs.filter((r) => r.pay_date >= yearStart);
  const sum = (pick: (r: (typeof runs)[number]) => number) => thisYear.reduce((t, r) => t + pick(r), 0);

  const exportCsv = () =>
    saveCsvWithToast(safeFileName(`${company.name} - Paychecks.csv`), async () => {
      const loaded = await Promise.all([...runs].reverse().map((r) => loadPayRun(r.id)));
      return toCsv(paychecksCsvRows(loaded.filter((r): r is LoadedPayRun => r !== null)));
    });

  return (
    <div className="paychecks-page">
      <div className="page-header">
        <h1 className="page-title">Paychecks</h1>
        <PinButton />
        <span className="spacer" />
        {runs.length > 0 && <MoreMenu label="Reports" items={PAYROLL_REPORTS.map((r) => ({ label: r.label, onSelect: () => onOpenPage(r.id) }))} />}
        <SplitButton
          label="Import payroll…"
          onClick={() => setDialog('import')}
          menuLabel="More ways to add payrolls"
          options={[
            { label: 'Record payroll', onSelect: () => onOpenRun(null) },
            exportCsvOption(state.status === 'ok', () => void exportCsv()),
            { label: 'Pay schedule…', onSelect: () => setDialog('schedule') },
            { label: 'Print checks…', onSelect: () => setDialog('print') },
          ]}
        />
      </div>
      <ComingSoonBanner feature="payroll" />
      <ChecksWaitingNotice onPrinted={(message) => refresh(message)} />
      {!schedule && (
        <section className="notice" aria-label="Set your pay schedule">
          <h3>Set your pay schedule</h3>
          <p>Wendrosil will suggest each next pay date and period when you record or import payroll.</p>
          <button type="button" className="secondary" onClick={() => setDialog('schedule')}>
            Set pay schedule
          </button>
        </section>
      )}
      {added.length > 0 && (
        <section className="notice" role="status">
          <p>
            {`Added ${plural(added.length, 'employee')} from the import: `}
            {addedNotice(added)}
          </p>
          <button type="button" className="secondary" onClick={() => onOpenPage('employees')}>
            Open Employees
          </button>{' '}
          <button type="button" className="secondary" onClick={() => setAdded([])}>
            Dismiss
          </button>
        </section>
      )}
      {runs.length === 0 ? (
        <section className="empty-invite">
          <p>
            Wendrosil works with your payroll service. Download a payroll report from it and click <strong>Import payroll</strong>, or choose{' '}
            <strong>Record payroll</strong> in the menu beside it to enter them yourself.
          </p>
          <p className="muted">Wendrosil keeps your books from those figures; it doesn't work out withholding.</p>
          <button type="button" className="primary" onClick={() => setDialog('import-guide')}>
            Import from your payroll service
          </button>
        </section>
      ) : (
        <>
          <div className="cards">
            <StatCard title="Gross pay this year" value={`$${formatMoney(sum((r) => r.gross))}`} hint={`${plural(thisYear.length, 'payroll')} since ${formatDate(yearStart)}`} />
            <StatCard title="Employer taxes this year" value={`$${formatMoney(sum((r) => r.employer_taxes))}`} hint="On top of gross pay" />
            {schedule && (
              <StatCard
                title="Next payroll to record"
                value={formatDate(nextPayrollDate(schedule, day, runs.map((r) => r.pay_date)))}
                hint={
                  <>
                    {`Paid ${frequencyLabel(schedule.frequency).toLowerCase()} · `}
                    <button type="button" className="link-button" onClick={() => setDialog('schedule')}>
                      Change
                    </button>
                  </>
                }
              />
            )}
          </div>
          <table className="data-table">
            <thead>
              <tr>
                <th>Pay date</th>
                <th>Pay period</th>
                <th className="num">Employees</th>
                <th className="num">Gross pay</th>
                <th className="num">Taxes withheld</th>
                <th className="num">Employer taxes</th>
                <th className="num">Net pay</th>
              </tr>
            </thead>
            <tbody>
              {runs.map((r) => (
                <tr key={r.id} className="clickable" onClick={() => onOpenRun(r.id)}>
                  <td>{formatDate(r.pay_date)}</td>
                  <td>{r.period_start && r.period_end ? `${formatDate(r.period_start)} – ${formatDate(r.period_end)}` : ''}</td>
                  <td className="num">{r.paychecks}</td>
                  <td className="num">{formatMoney(r.gross)}</td>
                  <td className="num">{formatMoney(r.employee_taxes)}</td>
                  <td className="num">{formatMoney(r.employer_taxes)}</td>
                  <td className="num">{formatMoney(r.net)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </>
      )}
      {(dialog === 'import' || dialog === 'import-guide') && (
        <PayrollImportDialog
          guideOpen={dialog === 'import-guide'}
          onClose={(result) => {
            setDialog(null);
            if (!result) return;
            setAdded(result.addedNames);
            refresh(result.message);
          }}
        />
      )}
      {dialog === 'schedule' && (
        <PayScheduleDialog
          onClose={(saved) => {
            setDialog(null);
            if (saved) refresh('Pay schedule saved.');
          }}
        />
      )}
      {dialog === 'print' && (
        <PrintChecksDialog
          onClose={(message) => {
            setDialog(null);
            refresh(message);
          }}
        />
      )}
    </div>
  );
}
