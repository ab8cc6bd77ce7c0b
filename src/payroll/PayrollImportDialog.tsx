import { useEffect, useMemo, useState } from 'react';
import { FilePicker, SHEET_EXTENSIONS } from '../attachments';
import { parseCsv } from '../banking';
import { isBankOrCard } from '../ledger';
import { errorText } from '../shell';
import { AccountPicker, Dialog, HelpDot, useQuery } from '../ui';
import { DialogFooter } from './DialogFooter';
import { detectColumns, IMPORT_ROLE_GROUPS, type ColumnDetection } from './importColumns';
import { loadImportContext, otherWageSpending, previewImport, previewLines, runImport, type ImportResult } from './importRun';

const NO_HEADER = "Couldn't find an Employee column and a pay date. Export a report with one row per paycheck.";

export interface PayrollImportDialogProps {
  guideOpen?: boolean;
  onClose: (result: ImportResult | null) => void;
}

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;

// Bringing in a payroll service's report: one pay run per pay date, each row
// a paycheck, rows already recorded or that don't add up left out.
export function PayrollImportDialog({ guideOpen = false, onClose }: PayrollImportDialogProps) {
  const context = useQuery(loadImportContext, []);
  const [payFrom, setPayFrom] = useState<number | null>(null);
  const [file, setFile] = useState<{ name: string; rows: string[][] } | null>(null);
  const [detection, setDetection] = useState<ColumnDetection | null>(null);
  const [fileError, setFileError] = useState<string | null>(null);
  const [leaveOut, setLeaveOut] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [overlap, setOverlap] = useState<{ count: number; total: number } | null>(null);
  const ctx = context.status === 'ok' ? context.data : null;

  useEffect(() => {
    if (!ctx || payFrom !== null) return;
    setPayFrom(ctx.lastBank ?? ctx.accounts.find((a) => a.subtype === 'bank' && a.is_active === 1)?.id ?? null);
  }, [ctx]);

  const preview = useMemo(
    () => (ctx && file && detection ? previewImport(file.rows, detection, ctx.employees, ctx.keys, payFrom) : null),
    [ctx, file, detection, payFrom],
  );
  useEffect(() => {
    setOverlap(null);
    if (!preview?.first || !preview.last) return;
    let live = true;
    void otherWageSpending(preview.first, preview.last).then((o) => live && setOverlap(o));
    return () => {
      live = false;
    };
  }, [preview?.first, preview?.last]);

  const readFile = (name: string, text: string) => {
    setError(null);
    const rows = parseCsv(text);
    const found = detectColumns(rows, ctx?.saved ?? {});
    setFile({ name, rows });
    setDetection(found);
    setFileError(found ? null : NO_HEADER);
  };
  const setRole = (index: number, role: string) =>
    setDetection((d) => d && { ...d, roles: d.roles.map((r, i) => (i === index ? role : r)) });

  const problems = preview?.problems ?? [];
  const count = preview?.paychecks.length ?? 0;
  const ready = count > 0 && payFrom !== null && (problems.length === 0 || leaveOut) && !busy;
  const run = async () => {
    if (!preview || !detection || payFrom === null) return;
    setBusy(true);
    setError(null);
    try {
      onClose(await runImport(preview, detection, payFrom));
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };

  const sample = file && detection ? file.rows.slice(detection.headerRow + 1).find((r) => r.filter((c) => c.trim() !== '').length > 2) : undefined;
  const used = detection ? detection.roles.filter((r) => r !== 'ignore').length : 0;
  return (
    <Dialog open onClose={() => onClose(null)} className="dialog payroll-import">
      <h2 className="dialog-title">Import payroll</h2>
      {ctx && (
        <label className="field">
          <span>Paid from</span>
          <AccountPicker accounts={ctx.accounts} value={payFrom} onChange={setPayFrom} filter={isBankOrCard} allowCreate="bank" ariaLabel="Paid from" />
        </label>
      )}
      <div className="field">
        <span>
          Payroll report <HelpDot guide="employees" section="payroll-services">How to export it</HelpDot>
        </span>
        <FilePicker
          accept={SHEET_EXTENSIONS}
          chosen={file?.name ?? null}
          types="CSV or Excel"
          onFile={readFile}
          onError={(message) => setFileError(message)}
        />
      </div>
      {fileError && (
        <p className="form-error" role="alert">
          {fileError}
        </p>
      )}
      {!file && <p className="muted">A payroll report from your payroll service, with one row per paycheck.</p>}
      {detection && file && (
        <details open={problems.length > 0}>
          <summary>{`Columns (${used} used)`}</summary>
          <table className="data-table compact">
            <tbody>
              {detection.headers.map((header, index) =>
                header === '' ? null : (
                  <tr key={index}>
                    <td>
                      {header}
                      <div className="muted">{sample?.[index] ?? ''}</div>
                    </td>
                    <td>
                      <select aria-label={header} value={detection.roles[index]} onChange={(e) => setRole(index, e.target.value)}>
                        <option value="ignore">(skip)</option>
                        {IMPORT_ROLE_GROUPS.map((g) => (
                          <optgroup key={g.label} label={g.label}>
                            {g.roles.map((r) => (
                              <option key={r.role} value={r.role}>
                                {r.label}
                              </option>
                            ))}
                          </optgroup>
                        ))}
                      </select>
                    </td>
                  </tr>
                ),
              )}
            </tbody>
          </table>
        </details>
      )}
      {preview && (
        <div className="import-preview" role="status">
          {previewLines(preview, overlap).map((line) => (
            <p key={line}>{line}</p>
          ))}
          {problems.length > 0 && (
            <>
              <p>{`${problems.length} row${problems.length > 1 ? "s don't" : " doesn't"} add up. Check how the columns are read above.`}</p>
              <ul className="plain-list">
                {problems.slice(0, 5).map((p) => (
                  <li key={p}>{p}</li>
                ))}
              </ul>
              {problems.length > 5 && <p>{`…and ${problems.length - 5} more.`}</p>}
              <label className="check">
                <input type="checkbox" checked={leaveOut} onChange={(e) => setLeaveOut(e.target.checked)} /> Import the rest and leave these out
              </label>
            </>
          )}
        </div>
      )}
      <DialogFooter
        error={error}
        busy={busy}
        busyLabel="Importing…"
        label={count > 0 ? `Import ${plural(count, 'paycheck')}` : 'Import'}
        disabled={!ready}
        onCancel={() => onClose(null)}
        onSubmit={() => void run()}
      />
    </Dialog>
  );
}
