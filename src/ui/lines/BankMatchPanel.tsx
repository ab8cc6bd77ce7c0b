import { useState } from 'react';
import { formatDate, formatMoney } from '../../format';
import { invoke } from '../../shell';
import { useQuery } from '../useQuery';

export interface BankMatch {
  id: number;
  account_id: number;
  account: string;
  date: string;
  amount: number;
  description: string | null;
  status: string;
  transaction_id: number;
}

// Reads the bank lines added from or matched to the given transactions.
// Banking owns that query (bankMatchesFor); the forms and the register pass it.
export type BankMatchReader = (transactionIds: number[]) => Promise<BankMatch[]>;

export function unmatchBankLine(lineId: number): Promise<unknown> {
  return invoke('unmatch_bank_line', { lineId });
}

interface BankMatchPanelProps {
  transactionIds: number[];
  readMatches: BankMatchReader;
  unmatch?: (lineId: number) => Promise<unknown>;
}

// "In the bank": which bank lines this transaction (and its payments) came
// from or was matched to, with a way to send a match back to review.
export function BankMatchPanel({ transactionIds, readMatches, unmatch = unmatchBankLine }: BankMatchPanelProps) {
  const [reread, setReread] = useState(0);
  const state = useQuery(() => readMatches(transactionIds), [transactionIds.join(','), reread], true);
  const [asking, setAsking] = useState<number | null>(null);
  const [error, setError] = useState<string | null>(null);
  if (state.status !== 'ok' || state.data.length === 0) return null;

  const doUnmatch = async (lineId: number) => {
    setError(null);
    try {
      await unmatch(lineId);
      setAsking(null);
      setReread((n) => n + 1);
    } catch (e) {
      setError(typeof e === 'string' ? e : String(e));
    }
  };

  return (
    <div className="bank-match-panel">
      <span className="badge">In the bank</span>
      {state.data.map((line) => {
        const matched = line.status === 'matched';
        const toPayment = line.transaction_id !== transactionIds[0];
        return (
          <div className="bank-match-row" key={line.id}>
            <strong>{line.account}</strong>
            {` · ${formatDate(line.date)} · ${formatMoney(line.amount)} · ${line.description ?? ''} `}
            <span className="muted">
              {`· ${matched ? 'matched' : 'added from this line'}${toPayment ? ' to a payment' : ''}`}
            </span>
            {matched &&
              (asking === line.id ? (
                <span className="unmatch-ask">
                  {" Send back to Banking's For review? "}
                  <button type="button" className="link-button" onClick={() => doUnmatch(line.id)}>
                    Unmatch
                  </button>
                  <button type="button" className="link-button" onClick={() => setAsking(null)}>
                    Cancel
                  </button>
                </span>
              ) : (
                <button type="button" className="link-button" data-writes onClick={() => setAsking(line.id)}>
                  Unmatch
                </button>
              ))}
          </div>
        );
      })}
      {error && <p className="error">{error}</p>}
    </div>
  );
}
