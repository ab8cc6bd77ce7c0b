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

// A bar from (x, y) down by height, its top corners rounded; a negative
// height draws it downward with its bottom corners rounded.
export function topRoundedBar(x: number, y: number, width: number, height: number, radius: number): string {
  const down = height < 0;
  const h = Math.abs(height);
  const r = Math.max(0, Math.min(radius, width / 2, h));
  const top = down ? y - h : y;
  if (down) {
    return `M${x},${top} H${x + width} V${top + h - r} Q${x + width},${top + h} ${x + width - r},${top + h} H${x + r} Q${x},${top + h} ${x},${top + h - r} Z`;
  }
  return `M${x},${top + h} V${top + r} Q${x},${top} ${x + r},${top} H${x + width - r} Q${x + width},${top} ${x + width},${top + r} V${top + h} Z`;
}
