// The cash chart: money in and out of the bank accounts per month, with
// what is expected stacked on top, drawn as SVG at the width of its box.
import { useState } from 'react';
import { formatDollars } from '../../format';
import { monthName, niceTicks, type CashFlowMonth } from './chartMath';
import { Gridlines, MonthTooltip, roundedBar, useChartWidth } from './svg';
import './charts.css';

const HEIGHT = 240;
const MARGIN = { top: 12, right: 8, bottom: 28, left: 52 };
const GAP = 2;

export function CashChart({ data }: { data: readonly CashFlowMonth[] }) {
  const [box, width] = useChartWidth();
  const [hover, setHover] = useState<number | null>(null);
  const ticks = niceTicks(Math.max(0, ...data.map((m) => Math.max(m.cashIn + m.expectedIn, m.cashOut + m.expectedOut))));
  const top = ticks[ticks.length - 1];
  const plotWidth = Math.max(0, width - MARGIN.left - MARGIN.right);
  const plotHeight = HEIGHT - MARGIN.top - MARGIN.bottom;
  const slot = data.length > 0 ? plotWidth / data.length : plotWidth;
  const barWidth = Math.max(1, Math.min(24, (slot * 0.5 - 2) / 2));
  const y = (cents: number) => MARGIN.top + plotHeight - (top === 0 ? 0 : (cents / top) * plotHeight);
  const x = (i: number) => MARGIN.left + slot * i + slot / 2;

  const bar = (key: string, left: number, from: number, to: number, className: string, rounded: boolean) =>
    to > from && (
      <path key={key} className={className} d={roundedBar(left, y(to), barWidth, y(from) - y(to), rounded ? 4 : 0)} />
    );

  const shown = hover === null ? null : data[hover];
  return (
    <div className="chart cash-chart" ref={box}>
      <svg width={width} height={HEIGHT} role="img" aria-label="Money in and out by month">
        <Gridlines values={ticks} y={y} left={MARGIN.left} right={width - MARGIN.right} />
        {data.map((m, i) => {
          const inLeft = x(i) - GAP / 2 - barWidth;
          const outLeft = x(i) + GAP / 2;
          return (
            <g key={m.month} className={m.upcoming ? 'month upcoming' : 'month'} onMouseEnter={() => setHover(i)} onMouseLeave={() => setHover(null)}>
              <rect className="hover-area" x={x(i) - slot / 2} y={MARGIN.top} width={slot} height={plotHeight} />
              {bar('in', inLeft, 0, m.cashIn, 'bar-in', m.expectedIn === 0)}
              {bar('in-expected', inLeft, m.cashIn, m.cashIn + m.expectedIn, 'bar-in expected', true)}
              {bar('out', outLeft, 0, m.cashOut, 'bar-out', m.expectedOut === 0)}
              {bar('out-expected', outLeft, m.cashOut, m.cashOut + m.expectedOut, 'bar-out expected', true)}
              <text className="month-label" x={x(i)} y={HEIGHT - MARGIN.bottom + 16} textAnchor="middle">
                {monthName(m.month, 'short')}
              </text>
            </g>
          );
        })}
      </svg>
      {shown && hover !== null && (
        <MonthTooltip month={shown.month} centre={x(hover)} slot={slot} width={width}>
          {!shown.upcoming && (
            <>
              <span>{`In ${formatDollars(shown.cashIn)}`}</span>
              <span>{`Out ${formatDollars(shown.cashOut)}`}</span>
              <span>{`Net ${formatDollars(shown.net)}`}</span>
            </>
          )}
          {shown.expectedIn > 0 && <span>{`Expected in ${formatDollars(shown.expectedIn)}`}</span>}
          {shown.overdueIn > 0 && <span className="muted">{`Includes overdue ${formatDollars(shown.overdueIn)}`}</span>}
          {shown.expectedOut > 0 && <span>{`Expected out ${formatDollars(shown.expectedOut)}`}</span>}
          {shown.overdueOut > 0 && <span className="muted">{`Includes overdue ${formatDollars(shown.overdueOut)}`}</span>}
          {(shown.expectedIn > 0 || shown.expectedOut > 0) && (
            <span>{`Net if all arrives ${formatDollars(shown.net + shown.expectedIn - shown.expectedOut)}`}</span>
          )}
        </MonthTooltip>
      )}
    </div>
  );
}
