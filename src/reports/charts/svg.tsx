// Pieces both charts draw with: the width of the chart's box, and bars
// whose outer corners are rounded.
import { useEffect, useRef, useState, type ReactNode, type RefObject } from 'react';
import { compactDollars, monthName } from './chartMath';

const WIDTH_BEFORE_MEASURING = 600;

export function useChartWidth(): [RefObject<HTMLDivElement | null>, number] {
  const box = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(WIDTH_BEFORE_MEASURING);
  useEffect(() => {
    const element = box.current;
    if (!element) return undefined;
    const measure = () => element.clientWidth > 0 && setWidth(element.clientWidth);
    measure();
    if (typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return [box, width];
}

// A bar whose top edge is at `top`; its top corners are rounded, or its
// bottom corners for a bar that hangs below zero.
export function roundedBar(x: number, top: number, width: number, height: number, radius: number, roundBottom = false): string {
  const h = Math.max(0, height);
  const r = Math.max(0, Math.min(radius, width / 2, h));
  const bottom = top + h;
  if (roundBottom) {
    return `M${x},${top} H${x + width} V${bottom - r} Q${x + width},${bottom} ${x + width - r},${bottom} H${x + r} Q${x},${bottom} ${x},${bottom - r} Z`;
  }
  return `M${x},${bottom} V${top + r} Q${x},${top} ${x + r},${top} H${x + width - r} Q${x + width},${top} ${x + width},${top + r} V${bottom} Z`;
}

// Horizontal gridlines across the plot, each labelled in short dollars.
export function Gridlines({ values, y, left, right }: { values: readonly number[]; y: (cents: number) => number; left: number; right: number }) {
  return (
    <>
      {values.map((value) => (
        <g key={value} className="gridline">
          <line x1={left} x2={right} y1={y(value)} y2={y(value)} />
          <text x={left - 6} y={y(value)} dy="0.32em" textAnchor="end">
            {compactDollars(value)}
          </text>
        </g>
      ))}
    </>
  );
}

const TOOLTIP_WIDTH = 200;

// A month's details beside its bars: to the right, or to the left when it
// would not fit.
export function MonthTooltip({ month, centre, slot, width, children }: { month: string; centre: number; slot: number; width: number; children: ReactNode }) {
  const place = centre + TOOLTIP_WIDTH > width ? { right: width - centre + slot / 2 } : { left: centre + slot / 2 };
  return (
    <div className="chart-tooltip" role="tooltip" style={place}>
      <strong>{`${monthName(month, 'long')} ${month.slice(0, 4)}`}</strong>
      {children}
    </div>
  );
}
