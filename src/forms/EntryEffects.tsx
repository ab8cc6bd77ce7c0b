import { explainEntry, journalLinesOf, type EffectAccount, type JournalLine, type SplitInput } from '../ledger';
import { formatMoney } from '../format';
import '../ui/screens.css';

export interface EntryEffectsProps {
  title: string;
  accounts: readonly EffectAccount[];
  lines?: readonly Pick<JournalLine, 'accountId' | 'debit' | 'credit'>[];
  splits?: readonly SplitInput[];
}

// "What this entry does": each line's effect on its account, in plain words.
export function EntryEffects({ title, accounts, lines, splits }: EntryEffectsProps) {
  const effects = explainEntry(lines ?? journalLinesOf({ splits: [...(splits ?? [])] }), accounts);
  if (effects.length === 0) return null;
  return (
    <section className="effects-panel" aria-label={title}>
      <h3>{title}</h3>
      <ul>
        {effects.map((effect) => (
          <li key={effect.index} className={effect.impact === 'good' ? 'effect-good' : 'effect-bad'}>
            <strong>{effect.accountName}</strong>
            {` ${effect.direction === 'increase' ? '↑' : '↓'} ${formatMoney(effect.amount)}: ${effect.meaning}`}
            <span className="muted">{` (${effect.side})`}</span>
          </li>
        ))}
      </ul>
    </section>
  );
}
