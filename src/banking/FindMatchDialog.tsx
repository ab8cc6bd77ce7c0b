// Find a match: what one line (or several lines of one sign) stands for in
// the books: open invoices or bills it pays, transactions already in the
// account, or both, adding up to the line's amount.
import { useMemo, useState } from 'react';
import { addDays, formatDate, formatMoney } from '../format';
import { errorText } from '../shell';
import { Dialog, useQuery } from '../ui';
import { openDocuments } from './ledgerLink';
import { unmatchedAccountTransactions } from './lineCommands';
import { findMatchLists, finishMatch, matchFooter, nothingToMatchText, type RecordLine } from './recording';
import type { Candidate, OpenDocument } from './types';

export interface FindMatchDialogProps {
  lines: readonly RecordLine[];
  payeeName: string;
  preselected?: readonly number[];
  // The files chosen on the lines, stored with the match.
  files?: readonly string[];
  onClose: (message?: string) => void;
}

const WINDOW_DAYS = 60;

export function FindMatchDialog({ lines, payeeName, preselected = [], files = [], onClose }: FindMatchDialogProps) {
  const [first] = lines;
  const moneyIn = first.amount > 0;
  const kind = moneyIn ? 'invoice' : 'bill';
  const [search, setSearch] = useState('');
  const [within60, setWithin60] = useState(true);
  const [documentIds, setDocumentIds] = useState<number[]>(lines.length === 1 ? [...preselected] : []);
  const [transactionIds, setTransactionIds] = useState<number[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  // The whole account is read only once the user looks beyond 60 days.
  const wide = !within60 || search.trim() !== '';
  const dates = lines.map((l) => l.date).sort();
  const data = useQuery(
    async () => {
      const window = wide ? null : { from: addDays(dates[0], -WINDOW_DAYS), to: addDays(dates[dates.length - 1], WINDOW_DAYS) };
      const [candidates, documents] = await Promise.all([
        unmatchedAccountTransactions(first.account_id, window),
        lines.length === 1 ? openDocuments(moneyIn ? 'invoices' : 'bills') : Promise.resolve([] as OpenDocument[]),
      ]);
      return { candidates, documents };
    },
    [wide],
    true,
  );
  const candidates = data.status === 'ok' ? data.data.candidates : [];
  const documents = data.status === 'ok' ? data.data.documents : [];
  const lists = useMemo(
    () =>
      findMatchLists({
        documents, candidates, line: first, payeeName, search, within60,
        chosenDocuments: new Set(documentIds), chosenTransactions: new Set(transactionIds),
      }),
    [documents, candidates, search, within60, documentIds, transactionIds], // eslint-disable-line react-hooks/exhaustive-deps
  );
  const total = lines.reduce((s, l) => s + l.amount, 0);
  const target = Math.abs(total);
  const chosen = {
    documents: documents.filter((d) => documentIds.includes(d.id)),
    transactions: transactionIds.map((id) => candidates.find((c) => c.transactionId === id)).filter((c): c is Candidate => c !== undefined),
  };
  const footer = matchFooter(chosen, target);
  const direction = moneyIn ? 'Received' : 'Spent';
  const heading =
    lines.length === 1
      ? `${first.description} · ${formatDate(first.date)} · ${direction} ${formatMoney(target)}. Choose what it was for; several can add up to it.`
      : `${lines.length} lines · ${direction} ${formatMoney(target)} together. Choose what they were for; several can add up to it.`;
  const toggle = (list: number[], set: (ids: number[]) => void, id: number) => set(list.includes(id) ? list.filter((x) => x !== id) : [...list, id]);

  const match = async () => {
    setBusy(true);
    setError(null);
    try {
      onClose(await finishMatch(lines, chosen, files));
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };

  const nothing = lists.documents.length === 0 && lists.transactions.length === 0;
  return (
    <Dialog open onClose={() => onClose()} className="dialog find-match-dialog">
      <h2 className="dialog-title">Find a match</h2>
      <div className="dialog-body">
        <p>{heading}</p>
        <div className="field-row">
          <input type="search" aria-label="Search" placeholder="Search by name, number, or amount" value={search} onChange={(e) => setSearch(e.target.value)} />
          <label className="check">
            <input type="checkbox" checked={within60} onChange={(e) => setWithin60(e.target.checked)} /> Within 60 days
          </label>
        </div>
        {data.status === 'loading' && <p className="muted">Loading…</p>}
        {data.status === 'ok' && nothing && <p className="muted">{nothingToMatchText(lines.length, kind, payeeName)}</p>}
        {lists.documents.length > 0 && (
          <section>
            <h3>{`Open ${kind}s${lists.limitedToPayee ? ` · ${payeeName.trim()}` : ''}`}</h3>
            {lists.documents.map((d) => (
              <label key={d.id} className="check match-choice">
                <input type="checkbox" checked={documentIds.includes(d.id)} onChange={() => toggle(documentIds, setDocumentIds, d.id)} />
                {` ${d.payee ?? ''} · ${d.number ?? kind} · ${formatDate(d.date)} · ${formatMoney(d.open)}`}
              </label>
            ))}
          </section>
        )}
        {lists.transactions.length > 0 && (
          <section>
            <h3>Already in this account</h3>
            {lists.transactions.map((c) => (
              <label key={c.transactionId} className="check match-choice">
                <input type="checkbox" checked={transactionIds.includes(c.transactionId)} onChange={() => toggle(transactionIds, setTransactionIds, c.transactionId)} />
                {` ${c.label} · ${formatDate(c.date)} · ${formatMoney(Math.abs(c.amount))}`}
              </label>
            ))}
          </section>
        )}
        <p className="match-footer">
          {footer.chosen} <span className={footer.addsUp ? 'adds-up' : 'muted'}>{footer.balance}</span>
        </p>
        {error && <p className="form-error" role="alert">{error}</p>}
      </div>
      <div className="dialog-buttons">
        <button type="button" className="secondary" data-dismiss onClick={() => onClose()}>Cancel</button>
        <button type="button" className="primary" disabled={busy || !footer.addsUp} onClick={() => void match()}>Match</button>
      </div>
    </Dialog>
  );
}
