// Pieces both charts draw with: the width of the chart's box, and bars
// whose outer corners are rounded.
import { useEffect, useRef, useState, type RefObject } from 'react';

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
