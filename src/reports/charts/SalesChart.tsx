// The snapshot's chart: sales and operating profit for twelve months, a
// loss drawn below zero, drawn as SVG at the width of its box.
import { useState } from 'react';
import { formatDollars } from '../../format';
import { compactDollars, monthName, niceTicks } from './chartMath';
import { Gridlines, MonthTooltip, roundedBar, useChartWidth } from './svg';
import './charts.css';

export interface TrendMonth {
  month: string;
  sales: number;
  operatingProfit: number;
}

const HEIGHT = 236;
const MARGIN = { top: 18, right: 8, bottom: 44, left: 56 };
const GAP = 2;

// The vertical scale: gridlines every step up past the highest value, and
// below zero while the lowest value reaches them.
export function salesScale(values: readonly number[]): { gridlines: number[]; top: number; bottom: number } {
  const highest = Math.max(0, ...values);
  const lowest = Math.min(0, ...values);
  const ticks = niceTicks(Math.max(highest, -lowest));
  const step = ticks[1];
  const gridlines = [0];
  do gridlines.push(gridlines[gridlines.length - 1] + step);
  while (gridlines[gridlines.length - 1] < highest);
  for (let g = -step; lowest <= g; g -= step) gridlines.unshift(g);
  let bottom = 0;
  if (lowest < 0) {
    bottom = gridlines[0] < 0 ? gridlines[0] : 1.25 * lowest;
    bottom = Math.min(bottom, lowest - 0.25 * step);
  }
  return { gridlines, top: gridlines[gridlines.length - 1], bottom };
}

const percentOfSales = (m: TrendMonth) => (m.sales === 0 ? '' : `${Math.round((m.operatingProfit / m.sales) * 100)}%`);

export function SalesChart({ data, onChoose }: { data: readonly TrendMonth[]; onChoose?: (month: string) => void }) {
  const [box, width] = useChartWidth();
  const [hover, setHover] = useState<number | null>(null);
  const { gridlines, top, bottom } = salesScale(data.flatMap((m) => [m.sales, m.operatingProfit]));
  const plotWidth = Math.max(0, width - MARGIN.left - MARGIN.right);
  const plotHeight = HEIGHT - MARGIN.top - MARGIN.bottom;
  const slot = data.length > 0 ? plotWidth / data.length : plotWidth;
  const barWidth = Math.max(1, Math.min(22, (slot * 0.6 - 2) / 2));
  const y = (cents: number) => MARGIN.top + ((top - cents) / (top - bottom || 1)) * plotHeight;
  const x = (i: number) => MARGIN.left + slot * i + slot / 2;
  const shown = hover === null ? null : data[hover];
  const last = data.length - 1;

  const bar = (left: number, cents: number) =>
    cents >= 0 ? roundedBar(left, y(cents), barWidth, y(0) - y(cents), 4) : roundedBar(left, y(0), barWidth, y(cents) - y(0), 4, true);
  const valueLabel = (cents: number, centre: number) => (
    <text className="value-label" x={centre} y={cents < 0 ? y(cents) + 12 : y(cents) - 4} textAnchor="middle">
      {compactDollars(cents)}
    </text>
  );

  return (
    <div className="chart sales-chart" ref={box}>
      <svg width={width} height={HEIGHT} role="img" aria-label="Sales and operating profit, last 12 months">
        <Gridlines values={gridlines} y={y} left={MARGIN.left} right={width - MARGIN.right} />
        <text x={4} y={HEIGHT - 8}>
          of sales
        </text>
        {data.map((m, i) => {
          const salesLeft = x(i) - GAP / 2 - barWidth;
          const profitLeft = x(i) + GAP / 2;
          return (
            <g
              key={m.month}
              className={onChoose ? 'month clickable' : 'month'}
              onMouseEnter={() => setHover(i)}
              onMouseLeave={() => setHover(null)}
              onClick={onChoose ? () => onChoose(m.month) : undefined}
            >
              <rect className="hover-area" x={x(i) - slot / 2} y={MARGIN.top} width={slot} height={plotHeight} />
              {m.sales !== 0 && <path className="bar-sales" d={bar(salesLeft, m.sales)} />}
              {m.operatingProfit !== 0 && <path className={m.operatingProfit < 0 ? 'bar-profit loss' : 'bar-profit'} d={bar(profitLeft, m.operatingProfit)} />}
              {i === last && valueLabel(m.sales, salesLeft + barWidth / 2)}
              {i === last && valueLabel(m.operatingProfit, profitLeft + barWidth / 2)}
              <text className="month-label" x={x(i)} y={HEIGHT - MARGIN.bottom + 16} textAnchor="middle">
                {monthName(m.month, 'short')}
              </text>
              <text className="percent-label" x={x(i)} y={HEIGHT - 8} textAnchor="middle">
                {percentOfSales(m)}
              </text>
            </g>
          );
        })}
      </svg>
      {shown && hover !== null && (
        <MonthTooltip month={shown.month} centre={x(hover)} slot={slot} width={width}>
          <span>{`Sales ${formatDollars(shown.sales)}`}</span>
          <span>{`Operating profit ${formatDollars(shown.operatingProfit)}`}</span>
          {shown.sales !== 0 && <span>{`Operating profit, of sales ${percentOfSales(shown)}`}</span>}
        </MonthTooltip>
      )}
    </div>
  );
}
