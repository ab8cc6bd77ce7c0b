// Home's "Cash flow" card: money in and out of the bank accounts by month
// since the books started (at most the last twelve months), and what open
// invoices and bills should bring in or take out in the next three.
import { useState } from 'react';
import { selectRow, selectRows } from '../db';
import { formatDollars, today } from '../format';
import { HelpDot, useQuery } from '../ui';
import { billPaymentsOut, cashFlowSeries, lastMonths, monthName, type CashFlowMonth, type ScheduledPayment } from './charts/chartMath';
import { CashChart } from './charts/CashChart';
import { monthlyBankFlows, openDocumentsAsOf } from './queries';
import './charts/charts.css';

const RANGE_KEY = 'home.cashFlowRange';
export const CASH_FLOW_RANGES = [
  { id: '6', label: 'Last 6 months' },
  { id: '12', label: 'Last 12 months' },
  { id: 'year', label: 'This year' },
  { id: 'quarter', label: 'This quarter' },
] as const;

// The past rows a range keeps; upcoming rows always stay.
export function rowsInRange(rows: readonly CashFlowMonth[], range: string, day: string): CashFlowMonth[] {
  const past = rows.filter((r) => !r.upcoming);
  const upcoming = rows.filter((r) => r.upcoming);
  const quarterStart = `${day.slice(0, 4)}-${String(Math.floor((Number(day.slice(5, 7)) - 1) / 3) * 3 + 1).padStart(2, '0')}`;
  const kept =
    range === '12' ? past : range === 'year' ? past.filter((r) => r.month >= `${day.slice(0, 4)}-01`) : range === 'quarter' ? past.filter((r) => r.month >= quarterStart) : past.slice(-6);
  return [...kept, ...upcoming];
}

async function loadCashFlow(day: string): Promise<{ rows: CashFlowMonth[]; pastCount: number }> {
  const start = await selectRow<{ first: string | null }>(
    `SELECT COALESCE((SELECT value FROM settings WHERE key = 'books_start'), (SELECT MIN(date) FROM transactions)) AS first`,
  );
  const months = lastMonths(day, 12).filter((m) => !start?.first || m >= start.first.slice(0, 7));
  const from = `${months[0] ?? day.slice(0, 7)}-01`;
  const [flows, invoices, bills, scheduled] = await Promise.all([
    monthlyBankFlows(from, day),
    openDocumentsAsOf('invoice', day),
    openDocumentsAsOf('bill', day),
    selectRows<ScheduledPayment>('SELECT bill_id, pay_date, amount FROM scheduled_payments WHERE payment_id IS NULL ORDER BY pay_date, id'),
  ]);
  const expectedIn = invoices.filter((d) => d.kind === 'invoice' && d.total - d.paid > 0).map((d) => ({ date: d.due_date ?? d.date, amount: d.total - d.paid }));
  const expectedOut = billPaymentsOut(bills.filter((d) => d.kind === 'bill' && d.total - d.paid > 0), scheduled);
  return { rows: cashFlowSeries(months, flows, { today: day, upcomingMonths: 3, in: expectedIn, out: expectedOut }), pastCount: months.length };
}

function readRange(): string {
  try {
    return localStorage.getItem(RANGE_KEY) ?? '6';
  } catch {
    return '6';
  }
}

export function CashFlowCard() {
  const day = today();
  const state = useQuery(() => loadCashFlow(day), [day]);
  const [range, setRange] = useState(readRange);
  const [table, setTable] = useState(false);
  if (state.status !== 'ok') return null;
  const { rows, pastCount } = state.data;
  const shown = pastCount > 3 ? rowsInRange(rows, range, day) : rows;
  const expected = shown.some((r) => r.expectedIn > 0 || r.expectedOut > 0);
  const blank = (cents: number) => (cents === 0 ? '' : formatDollars(cents));
  return (
    <section className="screen-card cash-flow-card" aria-label="Cash flow">
      <div className="page-header">
        <h2>Cash flow</h2>
        <HelpDot guide="reading-reports" section="home-cash-flow" icon>
          About the cash flow chart
        </HelpDot>
        <span className="spacer" />
        {pastCount > 3 && (
          <select
            aria-label="Cash flow range"
            value={range}
            onChange={(e) => {
              setRange(e.target.value);
              try {
                localStorage.setItem(RANGE_KEY, e.target.value);
              } catch {
                // Without storage the choice lasts until the page closes.
              }
            }}
          >
            {CASH_FLOW_RANGES.map((r) => (
              <option key={r.id} value={r.id}>
                {r.label}
              </option>
            ))}
          </select>
        )}
        <button type="button" className="link-button" onClick={() => setTable(!table)}>
          {table ? 'Show chart' : 'Show table'}
        </button>
      </div>
      <ul className="chart-legend">
        <li style={{ ['--swatch' as string]: 'var(--accent)' }}>Money in</li>
        <li style={{ ['--swatch' as string]: '#c8843a' }}>Money out</li>
        {expected && <li style={{ ['--swatch' as string]: 'rgb(45 106 92 / 40%)' }}>Expected</li>}
      </ul>
      <p className="muted">{`Bank accounts${pastCount <= 3 ? ' since your books started' : ''}. Transfers between your own accounts aren't counted.`}</p>
      {table ? (
        <table className="report-table cash-flow-table">
          <thead>
            <tr>
              <th>Month</th>
              <th className="amount-cell">Money in</th>
              <th className="amount-cell">Money out</th>
              <th className="amount-cell">Net</th>
              {expected && <th className="amount-cell">Expected in</th>}
              {expected && <th className="amount-cell">Expected out</th>}
            </tr>
          </thead>
          <tbody>
            {shown.map((r) => (
              <tr key={r.month}>
                <td>{`${monthName(r.month, 'long')} ${r.month.slice(0, 4)}`}</td>
                <td className="amount-cell">{r.upcoming ? '' : formatDollars(r.cashIn)}</td>
                <td className="amount-cell">{r.upcoming ? '' : formatDollars(r.cashOut)}</td>
                <td className="amount-cell">{r.upcoming ? '' : formatDollars(r.net)}</td>
                {expected && <td className="amount-cell">{blank(r.expectedIn)}</td>}
                {expected && <td className="amount-cell">{blank(r.expectedOut)}</td>}
              </tr>
            ))}
          </tbody>
        </table>
      ) : (
        <CashChart data={shown} />
      )}
    </section>
  );
}
