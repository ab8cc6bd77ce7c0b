// "Open invoices (A/R)" and "Open bills (A/P)": each line of an Aging Detail
// report comes in as its own document, so later payments pay it off.
import { useState } from 'react';
import { selectRows } from '../db';
import { formatDate, formatMoney } from '../format';
import { loadAccounts } from '../ledger';
import { errorText } from '../shell';
import { Dialog, useQuery } from '../ui';
import { addOpenDocuments, AGING_SIDES, agingPreviewLine, parseAgingDetail, type AgingReport, type AgingSide } from './aging';
import { ImportFooter, Muted, ReportFileField } from './ImportParts';
import { plural } from './reportRows';

export interface OpenDocumentsImportProps {
  side: AgingSide;
  asOf: string | null;
  source?: string | null;
  onClose: (result: string | null) => void;
}

const MISSING = "Couldn't find Date, name, and Open balance columns. Export an Aging Detail report (see ? above).";
const OTHER_SIDE: Record<AgingSide, string> = {
  receivable: "That's an A/P report (bills you owe). Use Open bills (A/P) for it, and choose the A/R Aging Detail here.",
  payable: "That's an A/R report (invoices customers owe). Use Open invoices (A/R) for it, and choose the A/P Aging Detail here.",
};
const SAMPLE = 6;

// The all-time balance of the side's control accounts, as the report signs
// it (what customers owe; what is owed to vendors).
async function controlBalance(side: AgingSide): Promise<number> {
  const rows = await selectRows<{ total: number }>(
    'SELECT COALESCE(SUM(s.amount), 0) AS total FROM splits s JOIN accounts a ON a.id = s.account_id WHERE a.subtype = $1',
    [side],
  );
  const total = rows[0]?.total ?? 0;
  return side === 'payable' ? -total : total;
}

export function OpenDocumentsImport({ side, asOf, source = null, onClose }: OpenDocumentsImportProps) {
  const words = AGING_SIDES[side];
  const accounts = useQuery(loadAccounts, []);
  const [file, setFile] = useState<{ name: string; report: AgingReport; balance: number } | null>(null);
  const [fileError, setFileError] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const readRows = async (name: string, rows: string[][]) => {
    setError(null);
    const report = parseAgingDetail(rows);
    const problem = report.missingColumns
      ? MISSING
      : report.side !== null && report.side !== side
        ? OTHER_SIDE[side]
        : report.items.length === 0
          ? 'Nothing is open in that report.'
          : null;
    if (problem) {
      setFile(null);
      setFileError(problem);
      return;
    }
    setFileError(null);
    try {
      setFile({ name, report, balance: await controlBalance(side) });
    } catch (e) {
      setFileError(errorText(e));
    }
  };

  const run = async () => {
    if (!file || accounts.status !== 'ok') return;
    setBusy(true);
    setError(null);
    try {
      onClose(await addOpenDocuments(file.report, side, accounts.data));
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };

  const report = file?.report;
  const before =
    side === 'receivable'
      ? ' comes in as itself, so their payments after your start date pay it off.'
      : ' comes in as itself, so your payments after your start date pay it off.';
  return (
    <Dialog open onClose={() => onClose(null)} className="dialog move-in-import">
      <h2 className="dialog-title">{side === 'receivable' ? 'Open invoices (A/R)' : 'Open bills (A/P)'}</h2>
      <ReportFileField label="Aging Detail report" topic="aging" source={source} chosen={file?.name ?? null} onRows={(n, r) => void readRows(n, r)} onError={setFileError} />
      {fileError && (
        <p className="form-error" role="alert">
          {fileError}
        </p>
      )}
      {!file && !fileError && (
        <Muted>
          {side === 'receivable' ? 'Each invoice customers still owe' : 'Each bill you still owe'}
          {asOf && ` on ${formatDate(asOf)}`}
          {before}
        </Muted>
      )}
      {file && report && (
        <div className="import-preview">
          <p role="status">{agingPreviewLine(report, side)}</p>
          {file.balance === report.total && <p>{`Matches your ${words.control} opening balance exactly.`}</p>}
          {file.balance !== 0 && file.balance !== report.total && (
            <p className="warning-text">
              {`Your ${words.control} is ${formatMoney(file.balance)} now; these total ${formatMoney(report.total)}. Check the report's date matches your Trial Balance.`}
            </p>
          )}
          <table className="data-table compact">
            <tbody>
              {report.items.slice(0, SAMPLE).map((item, k) => (
                <tr key={k}>
                  <td>{formatDate(item.date)}</td>
                  <td>{item.name}</td>
                  <td>{[item.type, item.number].filter((t) => t !== '').join(' ')}</td>
                  <td className="amount">{formatMoney(item.open)}</td>
                </tr>
              ))}
            </tbody>
          </table>
          {report.items.length > SAMPLE && <p className="muted">{`…and ${report.items.length - SAMPLE} more.`}</p>}
          {report.cancelled > 0 && (
            <p className="muted">{`${plural(report.cancelled, 'item')} for ${words.who}s whose items cancel out (nothing owed) ${report.cancelled === 1 ? 'was' : 'were'} left out.`}</p>
          )}
        </div>
      )}
      <ImportFooter
        error={error}
        label={report ? `Add ${plural(report.items.length, words.document)}` : 'Add'}
        busy={busy}
        busyLabel="Adding…"
        disabled={!report || accounts.status !== 'ok'}
        onCancel={() => onClose(null)}
        onRun={() => void run()}
      />
    </Dialog>
  );
}
