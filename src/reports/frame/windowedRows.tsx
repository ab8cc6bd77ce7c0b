// Long reports draw only the rows near the view (the widgets' windowing hook),
// with spacer rows standing for the rest; printing draws them all.
import { useWindowedRows as useRowsNearTheView } from '../../ui';

export const ROW_HEIGHT = 30;

export function useWindowedRows(count: number) {
  return useRowsNearTheView(count, ROW_HEIGHT);
}

// The rows of a windowed table that are not drawn, as one empty row of their
// height, so the scroll bar stays true.
export function SkippedRows({ count }: { count: number }) {
  return count > 0 ? <tr aria-hidden="true" style={{ height: count * ROW_HEIGHT }} /> : null;
}
