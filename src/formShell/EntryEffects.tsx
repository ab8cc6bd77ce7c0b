import { usePrefs } from '../companyData';
import { explainEntry, journalLinesOf, type EffectAccount, type EntryEffect, type JournalLine, type SplitInput } from '../ledger';
import { formatMoney } from '../format';
import '../ui/screens.css';

export interface EntryEffectsProps {
  title?: string;
  accounts: readonly EffectAccount[];
  lines?: readonly Pick<JournalLine, 'accountId' | 'debit' | 'credit'>[];
  splits?: readonly SplitInput[];
  // Without the toggle the panel always speaks in plain words.
  ledgerToggle?: boolean;
}

// What an entry does to the books: in plain words, or as the debits and
// credits of a ledger, as the user last chose.
export function EntryEffects({ title = 'What this entry does', accounts, lines, splits, ledgerToggle = true }: EntryEffectsProps) {
  const { prefs, update } = usePrefs();
  const effects = explainEntry(lines ?? journalLinesOf({ splits: [...(splits ?? [])] }), accounts);
  if (effects.length === 0) return null;
  const ledger = ledgerToggle && prefs.ledgerView;
  return (
    <section className="effects-panel" aria-label={title}>
      <div className="effects-head">
        <h3>{title}</h3>
        {ledgerToggle && (
          <button
            type="button"
            className="link-button"
            title={ledger ? 'Switch to simple view' : 'Switch to ledger view: the debits and credits'}
            onClick={() => void update({ ledgerView: !ledger })}
          >
            {ledger ? 'Simple view' : 'Ledger view'}
          </button>
        )}
      </div>
      {ledger ? <LedgerTable effects={effects} /> : <SimpleList effects={effects} />}
    </section>
  );
}

function SimpleList({ effects }: { effects: EntryEffect[] }) {
  return (
    <ul>
      {effects.map((effect) => (
        <li key={effect.index}>
          {`${effect.direction === 'increase' ? '↑' : '↓'} ${effect.direction === 'increase' ? 'Increases' : 'Decreases'} `}
          <strong>{effect.accountName}</strong>
          {' by '}
          <span className={effect.impact === 'good' ? 'effect-good' : 'effect-bad'}>{formatMoney(effect.amount)}</span>
          {effect.meaning && ` · ${effect.meaning}`}
        </li>
      ))}
    </ul>
  );
}

// Debits first, then the credits indented under them, and both sums.
function LedgerTable({ effects }: { effects: EntryEffect[] }) {
  const ordered = [...effects.filter((e) => e.side === 'debit'), ...effects.filter((e) => e.side === 'credit')];
  const sum = (side: 'debit' | 'credit') => effects.filter((e) => e.side === side).reduce((total, e) => total + e.amount, 0);
  return (
    <table className="data-table compact">
      <thead>
        <tr>
          <th>Account</th>
          <th className="num">Debit</th>
          <th className="num">Credit</th>
        </tr>
      </thead>
      <tbody>
        {ordered.map((effect) => (
          <tr key={effect.index}>
            <td className={effect.side === 'credit' ? 'indented' : undefined}>{effect.accountName}</td>
            <td className="num">{effect.side === 'debit' ? formatMoney(effect.amount) : ''}</td>
            <td className="num">{effect.side === 'credit' ? formatMoney(effect.amount) : ''}</td>
          </tr>
        ))}
      </tbody>
      <tfoot>
        <tr>
          <td>Total</td>
          <td className="num">{formatMoney(sum('debit'))}</td>
          <td className="num">{formatMoney(sum('credit'))}</td>
        </tr>
      </tfoot>
    </table>
  );
}
