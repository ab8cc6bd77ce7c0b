import { Fragment, useState } from 'react';
import { addDays, describePeriod, formatDate, formatMoney, reportYears, today } from '../format';
import { centsForCsv, COMPUTER_WORD, HelpDot, useQuery } from '../ui';
import { PeriodPicker, periodMeta, ReportFrame, settledState, useReportRange } from '../reports';
import { firstTransactionDate } from '../ledger';
import { isEncryptedValue, maskedNumber } from '../secure';
import { loadEmployees } from './employees';
import { liabilityReport } from './liabilities';
import {
  detailTotals,
  hoursText,
  LINE_KIND_LABELS,
  loadPaycheckLines,
  loadPayrollSummary,
  paycheckDetails,
  paycheckPostings,
  signedLineAmount,
  stubDifference,
  summaryColumns,
  type PayTotals,
  type SummaryColumn,
} from './reports';
import { loadPayrollLiabilities, readLiabilityActivity } from './liabilityData';
import { defaultWageYear, employerFica, form941Lines, loadPaycheckSums, W2_BOXES, w2Wages, WAGE_PERIODS, wagePeriodRange } from './wages';
import './payroll.css';

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;
const money = (cents: number) => formatMoney(cents);

// ---- Payroll summary ----

async function loadSummary(from: string, to: string) {
  const [summary, postings] = await Promise.all([loadPayrollSummary(from, to), paycheckPostings(from, to)]);
  const all = summaryColumns(summary.withheld, summary.employer);
  const columns = all.filter((c) => c.group !== undefined || c.label === 'Gross pay' || c.label === 'Net pay' || c.value(summary.total) !== 0);
  return { ...summary, columns, difference: stubDifference(summary.total, postings) };
}

const csvLabel = (c: SummaryColumn) => (c.group ? `${c.label} (${c.group.toLowerCase()})` : c.label);

export function PayrollSummaryPage({ onOpenEmployee }: { onOpenEmployee: (id: number) => void }) {
  const period = useReportRange('year-to-date', { lastPayroll: true });
  const { from, to } = period.range;
  const state = useQuery(() => loadSummary(from, to), [from, to]);
  return (
    <ReportFrame
      title="Payroll summary"
      controls={<PeriodPicker period={period} />}
      meta={periodMeta(from, to)}
      invalid={period.invalid}
      state={settledState(period, state)}
      actions={{
        name: 'Payroll summary',
        period: describePeriod(from, to),
        landscape: true,
        rows: () => {
          if (state.status !== 'ok') return [];
          const { rows, total, columns } = state.data;
          const line = (t: PayTotals) => [t.name, t.paychecks, hoursText(t.hours), ...columns.map((c) => centsForCsv(c.value(t)))];
          return [['Employee', 'Paychecks', 'Hours', ...columns.map(csvLabel)], ...rows.map(line), line(total)];
        },
      }}
      render={({ rows, total, columns, difference }) => {
        const withheld = columns.filter((c) => c.group === 'Withheld');
        const employer = columns.filter((c) => c.group === 'Employer taxes');
        const middle = columns.filter((c) => !c.group && c.label !== 'Gross pay' && c.label !== 'Total cost');
        const ordered = [...columns.filter((c) => c.label === 'Gross pay'), ...withheld, ...middle, ...employer, ...columns.filter((c) => c.label === 'Total cost')];
        const cells = (t: PayTotals) => ordered.map((c) => <td key={c.key} className="num">{money(c.value(t))}</td>);
        return (
          <>
            {difference && (
              <p className="notice" role="status">
                {`Some paychecks' entries don't match their pay stubs: ${formatMoney(difference.expense)} in payroll expense and ${formatMoney(difference.liabilities)} in payroll liabilities. Payroll details shows each paycheck's stub.`}
              </p>
            )}
            {rows.length === 0 ? (
              <p className="placeholder-line">No paychecks in this period.</p>
            ) : (
              <table className={`data-table report-table${ordered.length + 2 > 10 ? ' very-wide' : ''}`}>
                <thead>
                  <tr>
                    <th rowSpan={2}>Employee</th>
                    <th rowSpan={2} className="num">Hours</th>
                    <th rowSpan={2} className="num">Gross pay</th>
                    {withheld.length > 0 && <th colSpan={withheld.length}>Withheld</th>}
                    {middle.map((c) => (
                      <th key={c.key} rowSpan={2} className="num">{c.label}</th>
                    ))}
                    {employer.length > 0 && <th colSpan={employer.length}>Employer taxes</th>}
                    <th rowSpan={2} className="num">Total cost</th>
                  </tr>
                  <tr>
                    {[...withheld, ...employer].map((c) => (
                      <th key={c.key} className="num">{c.label}</th>
                    ))}
                  </tr>
                </thead>
                <tbody>
                  {rows.map((t) => (
                    <tr key={t.employeeId} className="clickable" onClick={() => t.employeeId !== null && onOpenEmployee(t.employeeId)}>
                      <td>{`${t.name} · ${plural(t.paychecks, 'paycheck')}`}</td>
                      <td className="num">{hoursText(t.hours)}</td>
                      {cells(t)}
                    </tr>
                  ))}
                </tbody>
                <tfoot>
                  <tr>
                    <td>Total</td>
                    <td className="num">{hoursText(total.hours)}</td>
                    {cells(total)}
                  </tr>
                </tfoot>
              </table>
            )}
          </>
        );
      }}
    />
  );
}

// ---- Payroll details ----

export function PayrollDetailsPage({ onOpenRun }: { onOpenRun: (id: number) => void }) {
  const period = useReportRange('this-month', { lastPayroll: 'default' });
  const { from, to } = period.range;
  const state = useQuery(async () => paycheckDetails(await loadPaycheckLines(from, to)), [from, to]);
  return (
    <ReportFrame
      title="Payroll details"
      controls={<PeriodPicker period={period} />}
      meta={periodMeta(from, to)}
      invalid={period.invalid}
      state={settledState(period, state)}
      actions={{
        name: 'Payroll details',
        period: describePeriod(from, to),
        rows: () => {
          if (state.status !== 'ok') return [];
          const { paychecks, total } = state.data;
          const out: (string | number)[][] = [['Pay date', 'Employee', 'Check number', 'Kind', 'Item', 'Hours', 'Amount']];
          for (const p of paychecks) {
            for (const l of p.lines) {
              out.push([p.date, p.name, p.reference, LINE_KIND_LABELS[l.type] ?? l.type, l.label, hoursText(l.hours), centsForCsv(signedLineAmount(l.type, l.amount))]);
            }
            out.push([p.date, p.name, p.reference, 'Net pay', '', '', centsForCsv(p.net)]);
          }
          out.push([]);
          for (const row of detailTotals(total)) out.push(['Total', '', '', row.label, '', '', centsForCsv(row.amount)]);
          return out;
        },
      }}
      render={({ paychecks, total }) =>
        paychecks.length === 0 ? (
          <p className="placeholder-line">No paychecks in this period.</p>
        ) : (
          <table className="data-table report-table">
            <thead>
              <tr>
                <th>Item</th>
                <th>Kind</th>
                <th className="num">Hours</th>
                <th className="num">Amount</th>
              </tr>
            </thead>
            <tbody>
              {paychecks.map((p) => {
                const line = (l: (typeof p.lines)[number], i: number) => (
                  <tr key={i}>
                    <td className="indented">{l.label}</td>
                    <td>{LINE_KIND_LABELS[l.type] ?? l.type}</td>
                    <td className="num">{hoursText(l.hours)}</td>
                    <td className="num">{money(signedLineAmount(l.type, l.amount))}</td>
                  </tr>
                );
                return (
                  <Fragment key={p.id}>
                    <tr className="clickable group-row" title="Open this payroll" onClick={() => onOpenRun(p.payRunId)}>
                      <td colSpan={4}>
                        <strong>{`${formatDate(p.date)} · ${p.name}${p.reference ? ` · ${p.reference}` : ''}`}</strong>
                      </td>
                    </tr>
                    {p.lines.filter((l) => l.type !== 'employer_tax').map(line)}
                    <tr className="subtotal">
                      <td>Net pay</td>
                      <td />
                      <td />
                      <td className="num">{money(p.net)}</td>
                    </tr>
                    {p.lines.filter((l) => l.type === 'employer_tax').map(line)}
                  </Fragment>
                );
              })}
            </tbody>
            <tfoot>
              <tr>
                <td colSpan={4}>{`Total · ${plural(total.paychecks, 'paycheck')}`}</td>
              </tr>
              {detailTotals(total).map((row) => (
                <tr key={row.label} className={row.label === 'Net pay' ? 'subtotal' : undefined}>
                  <td>{row.label}</td>
                  <td />
                  <td />
                  <td className="num">{money(row.amount)}</td>
                </tr>
              ))}
            </tfoot>
          </table>
        )
      }
    />
  );
}

// ---- Payroll tax liability ----

async function loadLiabilityReport(from: string, to: string) {
  const [activity, liabilities] = await Promise.all([readLiabilityActivity(), loadPayrollLiabilities()]);
  return { rows: liabilityReport(activity.accruals, activity.payments, from, to), hasAccounts: liabilities.accountIds.length > 0 };
}

export function PayrollTaxLiabilityPage({ onOpenTaxes }: { onOpenTaxes: () => void }) {
  const period = useReportRange('this-quarter', { lastPayroll: true });
  const { from, to } = period.range;
  const state = useQuery(() => loadLiabilityReport(from, to), [from, to]);
  const headers = ['Owed for', `Owed ${formatDate(addDays(from, -1))}`, 'Added', 'Paid', `Owed ${formatDate(to)}`];
  return (
    <ReportFrame
      title="Payroll tax liability"
      controls={<PeriodPicker period={period} />}
      meta={`${formatDate(from)} – ${formatDate(to)}`}
      invalid={period.invalid}
      state={settledState(period, state)}
      actions={{
        name: 'Payroll tax liability',
        period: `${from} to ${to}`,
        rows: () =>
          state.status !== 'ok'
            ? []
            : [headers, ...state.data.rows.map((r) => [r.label, centsForCsv(r.start), centsForCsv(r.added), centsForCsv(r.paid), centsForCsv(r.end)])],
      }}
      render={({ rows, hasAccounts }) =>
        rows.length === 0 ? (
          <p className="placeholder-line">{hasAccounts ? 'No payroll taxes owed or paid in this period.' : 'No payroll recorded yet.'}</p>
        ) : (
          <table className="data-table report-table">
            <thead>
              <tr>
                {headers.map((h, i) => (
                  <th key={h} className={i > 0 ? 'num' : undefined}>
                    {h}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {rows.map((r) => (
                <tr key={r.group} className={r.group === 'total' ? 'total-row' : 'clickable'} onClick={r.group === 'total' ? undefined : onOpenTaxes}>
                  <td>{r.label}</td>
                  <td className="num">{money(r.start)}</td>
                  <td className="num">{money(r.added)}</td>
                  <td className="num">{money(r.paid)}</td>
                  <td className="num">{money(r.end)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )
      }
    />
  );
}

// ---- Wages for W-2s and 941s ----

async function loadWages(year: number, periodId: number) {
  const { from, to } = wagePeriodRange(year, periodId);
  const [sums, employees] = await Promise.all([loadPaycheckSums(`${year}-01-01`, to), loadEmployees()]);
  const { rows, total } = w2Wages(sums, from, to);
  const ssn = new Map(employees.map((e) => [e.id, e.ssn]));
  return { rows, total, ssn, form941: form941Lines(total, employerFica(sums, from)) };
}

function ssnText(value: string | null | undefined): string {
  if (!value) return '—';
  if (isEncryptedValue(value)) return `${maskedNumber(value)} (locked on this ${COMPUTER_WORD})`;
  return maskedNumber(value);
}

export function PayrollWagesPage({ onOpenEmployee }: { onOpenEmployee: (id: number) => void }) {
  const day = today();
  const [year, setYear] = useState(() => defaultWageYear(day));
  const [periodId, setPeriodId] = useState(0);
  const state = useQuery(() => loadWages(year, periodId), [year, periodId]);
  const first = useQuery(firstTransactionDate, []);
  const years = reportYears(day, first.status === 'ok' ? first.data : null, year);
  const periodName = periodId === 0 ? String(year) : `Q${periodId} ${year}`;
  return (
    <ReportFrame
      title="Wages for W-2s and 941s"
      controls={
        <div className="report-period">
          <label className="field">
            <span>Calendar year</span>
            <select value={year} onChange={(e) => setYear(Number(e.target.value))}>
              {years.map((y) => (
                <option key={y} value={y}>
                  {y}
                </option>
              ))}
            </select>
          </label>
          <label className="field">
            <span>Period</span>
            <select value={periodId} onChange={(e) => setPeriodId(Number(e.target.value))}>
              {WAGE_PERIODS.map((p) => (
                <option key={p.id} value={p.id}>
                  {p.label}
                </option>
              ))}
            </select>
          </label>
        </div>
      }
      meta={periodName}
      state={state}
      actions={{
        name: 'Wages for W-2s and 941s',
        period: periodName,
        title: periodName,
        landscape: true,
        rows: () => {
          if (state.status !== 'ok') return [];
          const { rows, total, ssn } = state.data;
          const shown = W2_BOXES.filter((b) => b.value === 'gross' || b.value === 'wages' || total[b.value] !== 0);
          return [
            ['Employee', 'SSN', ...shown.map((b) => (b.box ? `${b.label} (box ${b.box})` : b.label))],
            ...rows.map((r) => [r.name, ssnText(ssn.get(r.employeeId!)), ...shown.map((b) => centsForCsv(r[b.value]))]),
            [total.name, '', ...shown.map((b) => centsForCsv(total[b.value]))],
          ];
        },
      }}
      render={({ rows, total, ssn, form941 }) => {
        const shown = W2_BOXES.filter((b) => b.value === 'gross' || b.value === 'wages' || total[b.value] !== 0);
        if (rows.length === 0) return <p className="placeholder-line">{`No paychecks in ${periodName}.`}</p>;
        return (
          <>
            <table className="data-table report-table">
              <thead>
                <tr>
                  <th>Employee</th>
                  <th>SSN</th>
                  {shown.map((b) => (
                    <th key={b.value} className="num">
                      {b.label}
                      {b.box && <div className="muted">{`Box ${b.box}`}</div>}
                    </th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {rows.map((r) => (
                  <tr key={r.employeeId} className="clickable" onClick={() => r.employeeId !== null && onOpenEmployee(r.employeeId)}>
                    <td>{r.name}</td>
                    <td>{ssnText(ssn.get(r.employeeId!))}</td>
                    {shown.map((b) => (
                      <td key={b.value} className="num">
                        {money(r[b.value])}
                      </td>
                    ))}
                  </tr>
                ))}
              </tbody>
              <tfoot>
                <tr>
                  <td colSpan={2}>{`Total · ${plural(rows.length, 'employee')}`}</td>
                  {shown.map((b) => (
                    <td key={b.value} className="num">
                      {money(total[b.value])}
                    </td>
                  ))}
                </tr>
              </tfoot>
            </table>
            {periodId > 0 && (
              <section className="screen-card" aria-label={`Form 941, ${periodName}`}>
                <h2>
                  {`Form 941, ${periodName}`} <HelpDot guide="payroll-reports" section="form-941" />
                </h2>
                <table className="data-table compact">
                  <tbody>
                    <tr>
                      <td>Line 1 · Employees paid</td>
                      <td />
                      <td className="num">{rows.length}</td>
                    </tr>
                    <tr>
                      <td>Line 2 · Wages</td>
                      <td />
                      <td className="num">{money(form941.line2)}</td>
                    </tr>
                    <tr>
                      <td>Line 3 · Federal income tax withheld</td>
                      <td />
                      <td className="num">{money(form941.line3)}</td>
                    </tr>
                    <tr>
                      <td>Line 5a · Social Security wages, × 12.4%</td>
                      <td className="num">{money(form941.line5a)}</td>
                      <td className="num">{money(form941.line5aTax)}</td>
                    </tr>
                    <tr>
                      <td>Line 5c · Medicare wages, × 2.9%</td>
                      <td className="num">{money(form941.line5c)}</td>
                      <td className="num">{money(form941.line5cTax)}</td>
                    </tr>
                    {form941.line5d > 0 && (
                      <tr>
                        <td>Line 5d · Wages subject to Additional Medicare, × 0.9%</td>
                        <td className="num">{money(form941.line5d)}</td>
                        <td className="num">{money(form941.line5dTax)}</td>
                      </tr>
                    )}
                    <tr>
                      <td>Social Security and Medicare on paychecks (employee and employer)</td>
                      <td />
                      <td className="num">{money(form941.recordedFica)}</td>
                    </tr>
                  </tbody>
                </table>
              </section>
            )}
          </>
        );
      }}
    />
  );
}
