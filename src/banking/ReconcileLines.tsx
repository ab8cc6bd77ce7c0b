import { useEffect, useRef } from 'react';
import { formatDate, formatMoney } from '../format';
import { kindLabel, type ReconcileSums } from '../ledger';
import { HelpDot } from '../ui';
import type { Reconciliation, UnclearedLine } from './reconcileData';
import { amountColumns, isLiabilitySide, laterLinesNote, oldPaymentsNote, type ReconcileAccount } from './reconcileScreen';

export interface ReconcileLinesProps {
  account: ReconcileAccount;
  last: Reconciliation | null;
  shown: readonly UnclearedLine[];
  later: number;
  statementDate: string;
  sums: ReconcileSums;
  ending: number | null;
  checked: ReadonlySet<number>;
  autoChecked: number[];
  onToggle: (ids: number[], on: boolean) => void;
  onUncheckAuto: (ids: number[]) => void;
  onOpenTransaction: (id: number) => void;
}

// The running figures, the notes about ticks and old payments, and the
// lines the statement may show.
export function ReconcileLines(props: ReconcileLinesProps) {
  const { account, shown, checked, statementDate } = props;
  const [debitLabel, creditLabel] = amountColumns(account);
  const oldPayments = oldPaymentsNote(account, shown, checked, statementDate);
  const later = laterLinesNote(props.later);
  return (
    <>
      <Summary {...props} />
      {props.autoChecked.length > 0 && (
        <p className="reconcile-note">
          {`Checked ${props.autoChecked.length} the bank showed by ${formatDate(statementDate)}. `}
          <button type="button" className="link-button" onClick={() => props.onUncheckAuto(props.autoChecked)}>
            Uncheck them
          </button>
        </p>
      )}
      {oldPayments && (
        <p className="reconcile-note warning">
          {`${oldPayments} `}
          <HelpDot guide="uncashed-checks" section="old-checks">
            What to do about it
          </HelpDot>
        </p>
      )}
      {shown.length === 0 ? (
        <p className="placeholder-line">{`No uncleared transactions on or before ${formatDate(statementDate)}.`}</p>
      ) : (
        <table className="data-table reconcile-lines">
          <thead>
            <tr>
              <th className="tick">
                <CheckAll shown={shown} checked={checked} onToggle={props.onToggle} />
              </th>
              <th>Date</th>
              <th>Ref</th>
              <th>Payee / memo</th>
              <th className="num">{debitLabel}</th>
              <th className="num">{creditLabel}</th>
              <th title="C: cleared the bank">✓</th>
            </tr>
          </thead>
          <tbody>
            {shown.map((line) => (
              <LineRow
                key={line.splitId}
                line={line}
                checked={checked.has(line.splitId)}
                onToggle={props.onToggle}
                onOpenTransaction={props.onOpenTransaction}
              />
            ))}
          </tbody>
        </table>
      )}
      {later && <p className="muted reconcile-footnote">{later}</p>}
    </>
  );
}

interface LineRowProps extends Pick<ReconcileLinesProps, 'onToggle' | 'onOpenTransaction'> {
  line: UnclearedLine;
  checked: boolean;
}

function LineRow({ line, checked, onToggle, onOpenTransaction }: LineRowProps) {
  const text = [line.payee, line.memo].filter((part) => part).join(' · ') || kindLabel(line.kind);
  const label = `${formatDate(line.date)} ${text} ${formatMoney(Math.abs(line.amount))}`;
  return (
    <tr className={checked ? 'is-checked' : undefined}>
      <td className="tick">
        <input type="checkbox" aria-label={`Cleared: ${label}`} checked={checked} onChange={(e) => onToggle([line.splitId], e.target.checked)} />
      </td>
      <td>{formatDate(line.date)}</td>
      <td>{line.reference ?? ''}</td>
      <td>
        <button type="button" className="link-button" onClick={() => onOpenTransaction(line.transactionId)}>
          {text}
        </button>
      </td>
      <td className="num">{line.amount > 0 ? formatMoney(line.amount) : ''}</td>
      <td className="num">{line.amount < 0 ? formatMoney(-line.amount) : ''}</td>
      <td>{line.bankDate && <span title={`Cleared the bank ${formatDate(line.bankDate)}`}>C</span>}</td>
    </tr>
  );
}

// "Check all": ticks every shown line, or unticks them when all are ticked.
function CheckAll({ shown, checked, onToggle }: Pick<ReconcileLinesProps, 'shown' | 'checked' | 'onToggle'>) {
  const box = useRef<HTMLInputElement>(null);
  const count = shown.filter((line) => checked.has(line.splitId)).length;
  const all = count === shown.length && count > 0;
  useEffect(() => {
    if (box.current) box.current.indeterminate = count > 0 && !all;
  }, [count, all]);
  return (
    <input
      ref={box}
      type="checkbox"
      aria-label="Check all"
      title="Check all"
      checked={all}
      onChange={() => onToggle(shown.map((line) => line.splitId), !all)}
    />
  );
}

function Summary({ account, last, sums, ending }: ReconcileLinesProps) {
  const difference = ending === null ? null : sums.difference;
  return (
    <dl className="reconcile-summary">
      <div>
        <dt>Beginning balance</dt>
        <dd>{formatMoney(sums.beginning)}</dd>
        <dd className="hint">{last ? `Statement of ${formatDate(last.statement_date)}` : 'First reconciliation'}</dd>
      </div>
      <div>
        <dt>{isLiabilitySide(account) ? '+ Charges cleared' : '+ Deposits cleared'}</dt>
        <dd>{formatMoney(sums.clearedIn)}</dd>
      </div>
      <div>
        <dt>− Payments cleared</dt>
        <dd>{formatMoney(sums.clearedOut)}</dd>
      </div>
      <div>
        <dt>Cleared balance</dt>
        <dd>{formatMoney(sums.cleared)}</dd>
      </div>
      <div className={difference === null ? 'difference' : difference === 0 ? 'difference good' : 'difference bad'}>
        <dt>Difference</dt>
        <dd>{difference === null ? '—' : formatMoney(difference)}</dd>
        {difference === null && <dd className="hint">Enter the ending balance</dd>}
      </div>
    </dl>
  );
}
