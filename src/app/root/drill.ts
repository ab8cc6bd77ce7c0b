// A figure drilled into, from Home or the monthly snapshot: the report
// opens on the figure's dates (as the remembered custom period), with the
// accounts behind it highlighted and a way back to where it was drilled from.
import type { SnapshotDrill } from '../../reports';
import { storeCustomPeriod } from '../../ui';
import { navigateTo as navigate, type NavState } from './navState';

export function drillInto(state: NavState, drill: SnapshotDrill, origin: 'home' | 'snapshot'): NavState {
  storeCustomPeriod(drill.from ?? drill.to, drill.to);
  const next = navigate(state, drill.view);
  const reports = drill.view === 'sales' ? { ...next.reports, salesProductId: drill.productId ?? null } : next.reports;
  return { ...next, reports, drill: { origin, highlight: drill.view === 'sales' ? null : drill.highlight } };
}
