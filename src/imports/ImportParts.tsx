// Pieces every moving-in import dialog shares: the report file field with its
// export-guide toggle, and the last lines (the error, Cancel, the main
// button naming what it is doing).
import { useEffect, useState, type ReactNode } from 'react';
import { FilePicker, SHEET_EXTENSIONS } from '../attachments';
import { parseCsv } from '../banking';
import { ExportGuide, ExportGuideToggle } from './ExportGuide';
import { exportSources } from './exportGuides';

export interface ReportFileFieldProps {
  label: string;
  topic: string;
  source?: string | null;
  chosen: string | null;
  onRows: (name: string, rows: string[][]) => void;
  onError: (message: string) => void;
}

export function ReportFileField({ label, topic, source = null, chosen, onRows, onError }: ReportFileFieldProps) {
  const [guide, setGuide] = useState(false);
  return (
    <div className="field report-file-field">
      <span className="report-file-label">
        {label} {exportSources(topic).length > 0 && <ExportGuideToggle open={guide} onToggle={() => setGuide((g) => !g)} />}
      </span>
      {guide && <ExportGuide topic={topic} initial={source} />}
      <FilePicker
        accept={SHEET_EXTENSIONS}
        chosen={chosen}
        types="CSV or Excel"
        onFile={(name, text) => onRows(name, parseCsv(text))}
        onError={onError}
      />
    </div>
  );
}

export interface ImportFooterProps {
  error: string | null;
  label: string;
  busy: boolean;
  busyLabel: string;
  disabled: boolean;
  onCancel: () => void;
  onRun: () => void;
}

export function ImportFooter({ error, label, busy, busyLabel, disabled, onCancel, onRun }: ImportFooterProps) {
  return (
    <>
      {error && (
        <p className="form-error" role="alert">
          {error}
        </p>
      )}
      <div className="dialog-buttons">
        <span className="spacer" />
        <button type="button" className="secondary" data-dismiss onClick={onCancel} disabled={busy}>
          Cancel
        </button>
        <button type="button" className="primary" onClick={onRun} disabled={disabled || busy}>
          {busy ? busyLabel : label}
        </button>
      </div>
    </>
  );
}

export const Muted = ({ children }: { children: ReactNode }) => <p className="muted">{children}</p>;

// The rows of a file chosen before the dialog's books have loaded are kept and
// read once they have, instead of being dropped without a word.
export function useRowsWhenReady(ready: boolean, read: (name: string, rows: string[][]) => void) {
  const [waiting, setWaiting] = useState<{ name: string; rows: string[][] } | null>(null);
  useEffect(() => {
    if (!ready || !waiting) return;
    setWaiting(null);
    read(waiting.name, waiting.rows);
    // `read` is made anew on every render; the rows are read once.
  }, [ready, waiting]);
  return (name: string, rows: string[][]) => (ready ? read(name, rows) : setWaiting({ name, rows }));
}
