import type { Basis } from '../ledgerLines';
import type { CustomReport } from '../frame/customReports';

// A report opens an account's register over a range, on its basis.
export interface RegisterRange {
  from?: string | null;
  to?: string | null;
  basis?: Basis;
}

// A saved custom report as a page shows it.
export type SavedChoices = CustomReport;

// A report shown inside a management report: its period and title are the
// package's.
export interface Embedding {
  from?: string;
  to?: string;
  title?: string;
}

export interface ReportPageProps {
  onOpenAccount: (accountId: number, range: RegisterRange) => void;
  onOpenTransaction: (id: number) => void;
  saved?: SavedChoices;
  embedded?: Embedding;
  highlight?: { ids: readonly number[]; label: string; note?: string | null } | null;
  onClearHighlight?: () => void;
  // The profit and loss opened for one project, from a day to today.
  focus?: { project: number; from: string } | null;
  onEndFocus?: () => void;
  // A report saved anew opens as its own page.
  onSavedReport?: (record: CustomReport, isNew: boolean) => void;
}
