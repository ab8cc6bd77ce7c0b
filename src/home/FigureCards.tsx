// The balance cards and "the month so far": each figure is a button that
// opens the report behind it, with the accounts it counts highlighted.
import type { SnapshotDrill } from '../reports';
import { formatDollars, MONTH_NAMES } from '../format';
import { balanceCards, comparisonHint, monthLine, type BalanceCardId } from './figures';
import type { HomeData } from './loadHome';

export type HomeDrill = Omit<SnapshotDrill, 'highlight'> & { highlight: { ids: number[]; label: string; note?: string } | null };

function balanceDrill(id: BalanceCardId, data: HomeData): HomeDrill {
  const asOf = { from: null, to: data.today };
  if (id === 'receivable') return { view: 'ar-aging', ...asOf, highlight: null };
  if (id === 'payable') return { view: 'ap-aging', ...asOf, highlight: null };
  if (id === 'cards') return { view: 'balance-sheet', ...asOf, highlight: { ids: data.cardIds, label: 'Credit cards' } };
  return { view: 'balance-sheet', ...asOf, highlight: { ids: data.bankIds, label: 'Cash on hand' } };
}

export function BalanceCards({ data, onDrill }: { data: HomeData; onDrill: (drill: HomeDrill) => void }) {
  return (
    <div className="home-cards" role="group" aria-label="Balances">
      {balanceCards(data.snapshot, data.overdueTotal, data.billsDueSoon).map((card) => (
        <button key={card.id} type="button" className="home-figure" aria-label={card.label} onClick={() => onDrill(balanceDrill(card.id, data))}>
          <span className="home-figure-label">{card.label}</span>
          <strong className="home-figure-value">{card.value}</strong>
          <span className="home-figure-hint">{card.hint}</span>
        </button>
      ))}
    </div>
  );
}

const LEFT_OUT_NOTE = "Month-end inventory entries aren't in it: Home leaves them out until the month is over.";

export function MonthCard({ data, onDrill }: { data: HomeData; onDrill: (drill: HomeDrill) => void }) {
  const { mtd, current, previous } = data;
  const figures = [
    { label: 'Income', value: current.income, previous: previous.income, ids: data.incomeIds },
    { label: 'Expenses', value: current.expenses, previous: previous.expenses, ids: data.expenseIds },
    { label: 'Net profit', value: current.net, previous: previous.net, ids: [...data.incomeIds, ...data.expenseIds] },
  ];
  const drill = (label: string, ids: number[]): HomeDrill => ({
    view: 'profit-loss',
    from: mtd.from,
    to: mtd.to,
    highlight: { ids, label, ...(data.inventoryLeftOut ? { note: `Highlighted: the accounts in “${label}”. ${LEFT_OUT_NOTE}` } : {}) },
  });
  return (
    <section className="screen-card home-month" aria-label="The month so far">
      <h2>{MONTH_NAMES[Number(mtd.from.slice(5, 7)) - 1]}</h2>
      <p className="muted">{monthLine(mtd, data.basis)}</p>
      <div className="home-cards">
        {figures.map((f) => (
          <button key={f.label} type="button" className="home-figure" aria-label={f.label} onClick={() => onDrill(drill(f.label, f.ids))}>
            <span className="home-figure-label">{f.label}</span>
            <strong className="home-figure-value">{formatDollars(f.value)}</strong>
            <span className="home-figure-hint">{comparisonHint(f.value, f.previous)}</span>
          </button>
        ))}
      </div>
      {data.inventoryLeftOut && <p className="muted">Month-end inventory entries are left out until the month is over, from both months.</p>}
    </section>
  );
}
