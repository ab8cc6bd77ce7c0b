// Home's "Cash flow" card: money in and out of the bank accounts by month
// since the books started (at most the last twelve months), and what open
// invoices and bills should bring in or take out in the next three.
import { useState } from 'react';
import { formatDollars } from '../format';
import { CashChart, monthName, type CashFlowMonth } from '../reports';
import { HelpDot } from '../ui';
import { CASH_FLOW_RANGES, readCashFlowRange, rowsInRange, storeCashFlowRange } from './cashFlow';

export function CashFlowCard({ rows, pastMonths, today }: { rows: CashFlowMonth[]; pastMonths: number; today: string }) {
  const [range, setRange] = useState(readCashFlowRange);
  const [table, setTable] = useState(false);
  const ranged = pastMonths > 3;
  const shown = ranged ? rowsInRange(rows, range, today) : rows;
  const expected = shown.some((r) => r.expectedIn > 0 || r.expectedOut > 0);
  const blank = (cents: number) => (cents === 0 ? '' : formatDollars(cents));
  return (
    <section className="screen-card cash-flow-card" aria-label="Cash flow">
      <div className="home-card-head">
        <h2>Cash flow</h2>
        <HelpDot guide="reading-reports" section="home-cash-flow" icon>
          About the cash flow chart
        </HelpDot>
        <span className="spacer" />
        {ranged && (
          <select
            aria-label="Cash flow range"
            value={range}
            onChange={(e) => {
              setRange(e.target.value);
              storeCashFlowRange(e.target.value);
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
      <p className="muted">{`Bank accounts${pastMonths <= 3 ? ' since your books started' : ''}. Transfers between your own accounts aren't counted.`}</p>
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
