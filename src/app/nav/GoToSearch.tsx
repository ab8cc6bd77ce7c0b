import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { formatDate, formatMoney } from '../../format';
import { errorText } from '../../shell';
import { goToHits, type GoToHit, type HelpHit, type PayeeRow } from './goTo';
import type { FoundTransaction } from './goToLookups';
import type { GoToTarget } from './goToCommands';
import { isAnyModifierKey, isMacPlatform, shortcutText } from './shortcuts';

const CLOSE_DELAY_MS = 120;
const SEARCH_DELAY_MS = 150;

type Results = { status: 'loading' } | { status: 'ok'; rows: FoundTransaction[] } | { status: 'error'; text: string };

const lookups = () => import('./goToLookups');

export interface GoToSearchProps {
  onRunTarget: (target: GoToTarget, contactId: number | null) => void;
  onOpenTransaction: (id: number) => void;
}

// The top bar's search: people, things to do, help, and transactions.
export function GoToSearch({ onRunTarget, onOpenTransaction }: GoToSearchProps) {
  const inputRef = useRef<HTMLInputElement>(null);
  const [query, setQuery] = useState('');
  const [open, setOpen] = useState(false);
  const [payees, setPayees] = useState<PayeeRow[]>([]);
  const [searchHelp, setSearchHelp] = useState<((query: string) => HelpHit[]) | null>(null);
  const [results, setResults] = useState<Results>({ status: 'loading' });
  const [highlight, setHighlight] = useState(0);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const searchRun = useRef(0);

  useEffect(() => {
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (!isAnyModifierKey(event, 'k')) return;
      event.preventDefault();
      inputRef.current?.focus();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  useEffect(() => {
    if (!open) return;
    lookups()
      .then((found) => {
        setSearchHelp(() => found.searchHelp);
        return found.loadPayees();
      })
      .then(setPayees, () => {
        // The previous list stays; people just don't show.
      });
  }, [open]);

  const { title, hits } = useMemo(() => goToHits(query, payees, searchHelp ?? (() => [])), [query, payees, searchHelp]);

  useEffect(() => {
    if (!open) return;
    const run = ++searchRun.current;
    const text = query.trim();
    const search = () => {
      lookups()
        .then((found) => found.findTransactions(text))
        .then(
          (rows) => {
            if (run !== searchRun.current) return;
            setResults({ status: 'ok', rows });
            setHighlight(0);
          },
          (e: unknown) => run === searchRun.current && setResults({ status: 'error', text: errorText(e) }),
        );
    };
    if (text === '') {
      search();
      return;
    }
    const timer = setTimeout(search, SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [query, open]);

  useEffect(() => setHighlight(0), [query]);
  useEffect(() => () => void (closeTimer.current && clearTimeout(closeTimer.current)), []);

  const rows = results.status === 'ok' ? results.rows : [];
  const total = hits.length + rows.length;

  const finish = () => {
    setOpen(false);
    setQuery('');
    inputRef.current?.blur();
  };
  const runHit = (hit: GoToHit) => {
    finish();
    onRunTarget(hit.target, hit.contactId);
  };
  const openRow = (row: FoundTransaction) => {
    finish();
    onOpenTransaction(row.id);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'ArrowDown') {
      event.preventDefault();
      setHighlight((h) => Math.min(h + 1, Math.max(total - 1, 0)));
    } else if (event.key === 'ArrowUp') {
      event.preventDefault();
      setHighlight((h) => Math.max(h - 1, 0));
    } else if (event.key === 'Enter') {
      event.preventDefault();
      if (highlight < hits.length) runHit(hits[highlight]);
      else if (rows[highlight - hits.length]) openRow(rows[highlight - hits.length]);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      setOpen(false);
      inputRef.current?.blur();
    }
  };

  return (
    <div className="goto">
      <div className="goto-field">
        <svg className="goto-glass" viewBox="0 0 20 20" width="15" height="15" aria-hidden="true">
          <path d="M8.5 14a5.5 5.5 0 1 0 0-11a5.5 5.5 0 1 0 0 11M12.5 12.5 17 17" fill="none" stroke="currentColor" strokeWidth="1.6" strokeLinecap="round" />
        </svg>
        <input
          ref={inputRef}
          type="search"
          aria-label="Search"
          placeholder="Search people and transactions, or type what to do: “invoice Acme”, “p&l”…"
          value={query}
          autoComplete="off"
          spellCheck={false}
          onChange={(e) => {
            setQuery(e.target.value);
            setOpen(true);
          }}
          onFocus={() => {
            if (closeTimer.current) clearTimeout(closeTimer.current);
            setResults((r) => (r.status === 'ok' ? r : { status: 'loading' }));
            setOpen(true);
          }}
          onBlur={() => {
            closeTimer.current = setTimeout(() => setOpen(false), CLOSE_DELAY_MS);
          }}
          onKeyDown={onKeyDown}
        />
        <kbd className="shortcut-hint">{shortcutText('k', false, isMacPlatform())}</kbd>
      </div>
      {open && (
        <div className="goto-panel" role="listbox" aria-label={title}>
          {hits.length > 0 && (
            <section>
              <h2 className="goto-title popup-label">{title}</h2>
              {hits.map((hit, index) => (
                <div
                  key={hit.key}
                  role="option"
                  aria-selected={highlight === index}
                  className={highlight === index ? 'goto-row highlighted' : 'goto-row'}
                  onMouseDown={(e) => {
                    e.preventDefault();
                    runHit(hit);
                  }}
                  onMouseEnter={() => setHighlight(index)}
                >
                  <span className="goto-label">{hit.label}</span>
                  <span className="goto-group">{hit.group}</span>
                </div>
              ))}
            </section>
          )}
          <section>
            <h2 className="goto-title popup-label">{query.trim() === '' ? 'Recent transactions' : 'Results'}</h2>
            {results.status === 'error' && <p className="goto-note form-error">{results.text}</p>}
            {results.status === 'ok' && rows.length === 0 && (
              <p className="goto-note">{query.trim() === '' ? 'No transactions yet.' : 'No matching transactions.'}</p>
            )}
            {rows.map((row, index) => {
              const position = hits.length + index;
              const detail = [row.payee, row.memo || row.accounts].filter(Boolean).join(' · ');
              return (
                <div
                  key={row.id}
                  role="option"
                  aria-selected={highlight === position}
                  className={highlight === position ? 'goto-row txn highlighted' : 'goto-row txn'}
                  onMouseDown={(e) => {
                    e.preventDefault();
                    openRow(row);
                  }}
                  onMouseEnter={() => setHighlight(position)}
                >
                  <span className="goto-label">{row.title}</span>
                  <span className="goto-detail">{detail}</span>
                  <span className="goto-date">{formatDate(row.date)}</span>
                  <span className="goto-amount">${formatMoney(row.total)}</span>
                </div>
              );
            })}
          </section>
        </div>
      )}
    </div>
  );
}
