// The strip of bank and card accounts across the top of the Banking page:
// a tab per account with its waiting count, its balance in the books and,
// where the bank stated one, the bank's balance compared with the books.
// Tabs reorder by dragging or Alt+Left / Alt+Right.
import { useLayoutEffect, useRef, useState, type KeyboardEvent, type PointerEvent, type RefObject } from 'react';
import { formatDate, formatMoney } from '../format';
import { moveInOrder, type AccountRow } from '../ledger';
import { Dialog, useAccountLabel } from '../ui';
import { bankCheckHover, bankCheckState, offAdvice, type BankCheck } from './balanceCheck';
import { accountDetail } from './pageData';

export interface AccountStripProps {
  accounts: readonly AccountRow[];
  shownId: number | null;
  waiting: ReadonlyMap<number, number>;
  balances: ReadonlyMap<number, number>;
  checks: ReadonlyMap<number, BankCheck>;
  onChoose: (id: number) => void;
  onReorder: (ids: number[]) => void;
}

const DRAG_START_PIXELS = 6;
const minus = (cents: number) => formatMoney(cents, false);

export function AccountStrip({ accounts, shownId, waiting, balances, checks, onChoose, onReorder }: AccountStripProps) {
  const labelOf = useAccountLabel();
  const scroller = useRef<HTMLDivElement>(null);
  const overflowing = useOverflowing(scroller, accounts.length);
  const [order, setOrder] = useState<number[] | null>(null);
  const drag = useRef<{ id: number; x: number; moving: boolean } | null>(null);
  const ids = order ?? accounts.map((a) => a.id);
  const byId = new Map(accounts.map((a) => [a.id, a]));
  const shownAccounts = ids.map((id) => byId.get(id)).filter((a): a is AccountRow => a !== undefined);

  const onPointerDown = (id: number, event: PointerEvent) => {
    drag.current = { id, x: event.clientX, moving: false };
  };
  const onPointerMove = (event: PointerEvent) => {
    const current = drag.current;
    if (!current) return;
    if (!current.moving && Math.abs(event.clientX - current.x) > DRAG_START_PIXELS) {
      current.moving = true;
      setOrder(accounts.map((a) => a.id));
    }
    if (!current.moving) return;
    const over = (document.elementFromPoint(event.clientX, event.clientY) as HTMLElement | null)?.closest<HTMLElement>('[data-account-tab]');
    const target = over ? Number(over.dataset.accountTab) : null;
    if (target !== null && target !== current.id) setOrder((o) => moveInOrder(o ?? ids, current.id, target));
  };
  const onPointerUp = (id: number) => {
    const current = drag.current;
    drag.current = null;
    if (current?.moving) {
      // A click that ends a drag does not switch accounts.
      onReorder(order ?? ids);
      setOrder(null);
      return;
    }
    onChoose(id);
  };
  const onKey = (id: number, event: KeyboardEvent) => {
    if (!event.altKey || (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight')) return;
    event.preventDefault();
    const at = ids.indexOf(id);
    const to = at + (event.key === 'ArrowLeft' ? -1 : 1);
    if (to < 0 || to >= ids.length) return;
    onReorder(moveInOrder(ids, id, ids[to]));
  };
  const scroll = (direction: 1 | -1) => {
    const element = scroller.current;
    if (element) element.scrollBy({ left: direction * element.clientWidth * 0.8, behavior: 'smooth' });
  };

  return (
    <div className="account-strip">
      {overflowing && (
        <button type="button" className="strip-scroll" aria-label="Earlier accounts" title="Earlier accounts" onClick={() => scroll(-1)}>‹</button>
      )}
      <div className="account-strip-tabs" ref={scroller} role="tablist" aria-label="Bank and card accounts" onPointerMove={onPointerMove}>
        {shownAccounts.map((account) => {
          const count = waiting.get(account.id) ?? 0;
          const balance = balances.get(account.id) ?? 0;
          const card = account.subtype === 'credit_card';
          const shown = account.id === shownId;
          const detail = accountDetail(account, labelOf(account), shown, formatMoney);
          const check = checks.get(account.id);
          return (
            <div
              key={account.id}
              role="tab"
              tabIndex={0}
              aria-selected={shown}
              data-account-tab={account.id}
              className={`account-tab${shown ? ' active' : ''}`}
              title="Drag to change the order"
              onPointerDown={(e) => onPointerDown(account.id, e)}
              onPointerUp={() => onPointerUp(account.id)}
              onKeyDown={(e) => (e.key === 'Enter' ? onChoose(account.id) : onKey(account.id, e))}
            >
              <div className="account-tab-name">
                <AccountIcon card={card} /> {account.name}
                {count > 0 && <span className="badge" aria-label={`${count} waiting`}>{count}</span>}
              </div>
              {detail && <div className="account-tab-detail muted">{detail}</div>}
              <div className={`account-tab-balance${!card && balance < 0 ? ' overdrawn' : ''}`} title="In your books, including anything dated ahead">
                {minus(card ? -balance : balance)}
              </div>
              {check && <BankFigure name={account.name} check={check} liability={card} />}
            </div>
          );
        })}
      </div>
      {overflowing && (
        <button type="button" className="strip-scroll" aria-label="More accounts" title="More accounts" onClick={() => scroll(1)}>›</button>
      )}
    </div>
  );
}

// Whether the strip's tabs are wider than the strip, so the arrows that
// scroll it are worth showing. Measured again whenever the strip or a tab
// changes size; showing the arrows only narrows the strip, so the
// answer cannot flip back and forth.
function useOverflowing(scroller: RefObject<HTMLDivElement | null>, tabCount: number): boolean {
  const [overflowing, setOverflowing] = useState(false);
  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element) return;
    const measure = () => setOverflowing(element.scrollWidth > element.clientWidth + 1);
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    // The strip itself (the window) and each tab (its figures) can resize.
    for (const watched of [element, ...Array.from(element.children)]) observer.observe(watched);
    return () => observer.disconnect();
  }, [scroller, tabCount]);
  return overflowing;
}

// "Bank: 1,250.00" with the comparison's hover and, once the account was
// reconciled, a button that opens the details.
function BankFigure({ name, check, liability }: { name: string; check: BankCheck; liability: boolean }) {
  const [open, setOpen] = useState(false);
  const result = bankCheckState(check);
  const hover = bankCheckHover(check, result);
  const shown = (cents: number) => minus(liability ? -cents : cents);
  return (
    <div className="bank-figure" title={hover} onPointerDown={(e) => e.stopPropagation()} onPointerUp={(e) => e.stopPropagation()}>
      {'Bank: '}
      {shown(check.bank)}
      {result.state !== 'unknown' && (
        <button
          type="button"
          className={`bank-check ${result.state}`}
          title={hover}
          aria-label={`Compare with the bank${result.state === 'off' ? `, off by ${formatMoney(Math.abs(result.off))}` : ', matches your books'}`}
          onClick={() => setOpen(true)}
        >
          {result.state === 'ok' ? '✓' : '⚠'}
        </button>
      )}
      {open && (
        <Dialog open onClose={() => setOpen(false)} saved>
          <h2 className="dialog-title">{name}</h2>
          <div className="dialog-body">
            <table className="data-table bank-check-table">
              <tbody>
                <tr><td>{`Books through ${formatDate(check.asOf)}`}</td><td className="num">{shown(check.books)}</td></tr>
                <tr><td>Bank</td><td className="num">{shown(check.bank)}</td></tr>
                <tr>
                  <td>{result.state === 'off' && result.waiting.length === 0 ? 'Unexplained' : 'Difference'}</td>
                  <td className="num">{shown(check.books - check.bank)}</td>
                </tr>
              </tbody>
            </table>
            {result.waiting.length > 0 && (
              <>
                <h3>May not have cleared</h3>
                <OutstandingList items={result.waiting} shown={shown} />
                {result.state === 'off' && <p>{`Unexplained ${shown(result.off)}`}</p>}
              </>
            )}
            {result.state === 'off' && <p>{offAdvice(result.off)}</p>}
            {check.outstanding.length > result.waiting.length && (
              <>
                <h3>No bank line yet</h3>
                <OutstandingList items={check.outstanding.filter((item) => !result.waiting.includes(item))} shown={shown} />
              </>
            )}
          </div>
          <div className="dialog-buttons">
            <button type="button" className="primary" onClick={() => setOpen(false)}>Done</button>
          </div>
        </Dialog>
      )}
    </div>
  );
}

function OutstandingList({ items, shown }: { items: BankCheck['outstanding']; shown: (cents: number) => string }) {
  return (
    <ul className="outstanding-list">
      {items.map((item, k) => (
        <li key={k}>{`${item.label} · ${formatDate(item.date)} · ${shown(item.amount)}`}</li>
      ))}
    </ul>
  );
}

// A card or a bank building, drawn so no icon font is needed.
function AccountIcon({ card }: { card: boolean }) {
  return (
    <svg className="account-icon" width="16" height="16" viewBox="0 0 16 16" aria-hidden="true" fill="none" stroke="currentColor" strokeWidth="1.4">
      {card ? (
        <>
          <rect x="1.5" y="3.5" width="13" height="9" rx="1.5" />
          <line x1="1.5" y1="6.5" x2="14.5" y2="6.5" />
        </>
      ) : (
        <>
          <path d="M2 6 L8 2.5 L14 6 Z" />
          <line x1="4" y1="7.5" x2="4" y2="12" />
          <line x1="8" y1="7.5" x2="8" y2="12" />
          <line x1="12" y1="7.5" x2="12" y2="12" />
          <line x1="2" y1="13.5" x2="14" y2="13.5" />
        </>
      )}
    </svg>
  );
}
