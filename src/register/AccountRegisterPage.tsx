import { useEffect, useRef, useState } from 'react';
import { useReadOnly, usePrefs } from '../companyData';
import { AccountEditor } from '../accounts';
import { formatDate, formatMoney, today } from '../format';
import { CLASS_LABELS, classSign, findOpeningEntry, loadAccount, loadAccounts, type AccountType } from '../ledger';
import { balanceBefore, type Basis } from '../reports';
import {
  clampPlace,
  firstPlace,
  guardNavigation,
  HelpDot,
  nextPlace,
  pageCount,
  PageStatus,
  previousPlace,
  Toast,
  useQuery,
  useSpotState,
  type PagePlace,
} from '../ui';
import { RegisterFilterBar } from './RegisterFilterBar';
import {
  buildRegister,
  DEFAULT_REGISTER_FILTER,
  registerFilterActive,
  registerLabels,
  type RegisterEntry,
  type RegisterFilter,
} from './registerModel';
import {
  loadRegisterChoices,
  loadRegisterPage,
  loadRegisterSummary,
  REGISTER_PAGE_SIZE,
  type RegisterKey,
  type RegisterScope,
} from './registerQueries';
import { RegisterRowEditor } from './RegisterRowEditor';
import '../ui/screens.css';
import './register.css';

export interface RegisterPeriod {
  from?: string | null;
  to?: string | null;
  basis?: Basis;
}

export interface AccountRegisterPageProps {
  accountId: number;
  period?: RegisterPeriod;
  backLabel?: string;
  onBack: () => void;
  onOpenTransaction: (id: number) => void;
  onOpenAccount?: (accountId: number) => void;
  onReconcile?: (accountId: number) => void;
}

const COMPACT_WIDTH = 920;
const OWN_FORM_KINDS = new Set(['paycheck', 'build', 'stock_adjustment']);

// One account's lines with a running balance, a page of 100 at a time:
// newest first, or oldest first when a period with a start is shown.
export function AccountRegisterPage({
  accountId,
  period: openedWith = {},
  backLabel = 'Chart of Accounts',
  onBack,
  onOpenTransaction,
  onOpenAccount,
  onReconcile,
}: AccountRegisterPageProps) {
  const { readOnly } = useReadOnly();
  const { prefs } = usePrefs();
  const [period, setPeriod] = useState<RegisterPeriod>(openedWith);
  const [place, setPlace] = useSpotState<PagePlace<RegisterKey>>('page', firstPlace());
  const [filter, setFilterState] = useSpotState<RegisterFilter>('filter', DEFAULT_REGISTER_FILTER);
  const [editingKey, setEditingKey] = useState<string | null>(null);
  const [toast, setToast] = useState<string | null>(null);
  const [editorOpen, setEditorOpen] = useState(false);
  const [reload, setReload] = useState(0);
  const [compact, setCompact] = useState(false);
  const cardRef = useRef<HTMLDivElement>(null);

  const from = period.from ?? null;
  const to = period.to ?? null;
  const basis: Basis = period.basis ?? 'accrual';
  const scope: RegisterScope = { accountId, from, to, basis, ascending: from !== null };

  useEffect(() => {
    const card = cardRef.current;
    if (!card || typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(() => setCompact(card.getBoundingClientRect().width < COMPACT_WIDTH));
    observer.observe(card);
    return () => observer.disconnect();
  });

  const fixed = useQuery(async () => {
    const [account, accounts, before, entry] = await Promise.all([
      loadAccount(accountId),
      loadAccounts(),
      balanceBefore(accountId, from, basis),
      findOpeningEntry(accountId),
    ]);
    if (!account) throw new Error('Account not found.');
    return { account, accounts, before, entry };
  }, [accountId, from, to, basis, reload], true);

  const cursorKey = JSON.stringify(place.cursor);
  const listing = useQuery(async () => {
    if ('at' in place.cursor && place.cursor.at === 'last') {
      const summary = await loadRegisterSummary(scope, filter);
      return { summary, page: await loadRegisterPage(scope, filter, place.cursor, summary.matched), cursorKey };
    }
    const [summary, page] = await Promise.all([loadRegisterSummary(scope, filter), loadRegisterPage(scope, filter, place.cursor, 0)]);
    return { summary, page, cursorKey };
  }, [accountId, from, to, basis, JSON.stringify(filter), cursorKey, reload], true);
  // The page on screen is the one asked for: until then, paging waits, so
  // every move starts from the keys of the page the user sees.
  const settled = listing.data?.cursorKey === cursorKey;

  useEffect(() => {
    if (listing.status !== 'ok') return;
    const clamped = clampPlace(place, listing.data.summary.matched, REGISTER_PAGE_SIZE);
    if (clamped !== place) setPlace(clamped);
  }, [listing]);

  if (fixed.status !== 'ok') return <PageStatus state={fixed} />;
  const { account, accounts, before, entry } = fixed.data;
  const type = account.type as AccountType;
  const sign = classSign(type);
  const labels = registerLabels(type, account.subtype);
  const periodTotal = from !== null && (type === 'income' || type === 'expense');
  const opening = periodTotal ? 0 : before;
  const summary = listing.data?.summary;
  const page = listing.data?.page;
  const filtering = registerFilterActive(filter);
  const { entries } = buildRegister(page?.rows ?? [], type, opening, page?.cleared);
  const pages = pageCount(summary?.matched ?? 0, REGISTER_PAGE_SIZE);
  const onFirstPage = place.page === 0;
  const onLastPage = place.page >= pages - 1;

  const openedOn = account.opened_on;
  const startingLine =
    !periodTotal &&
    openedOn !== null &&
    (from === null || openedOn >= from) &&
    (to === null || openedOn <= to) &&
    !entry &&
    !(summary?.firstDate && summary.firstDate < openedOn);
  const openingRow = from !== null && !startingLine && !periodTotal;
  const openingRowsHere = !filtering && (scope.ascending ? onFirstPage : onLastPage);

  const setFilter = (next: RegisterFilter) =>
    guardNavigation(() => {
      setEditingKey(null);
      setFilterState(next);
      setPlace(firstPlace());
    });
  const movePage = (next: PagePlace<RegisterKey>) =>
    guardNavigation(() => {
      setEditingKey(null);
      setPlace(next);
    });
  const changePeriod = (next: RegisterPeriod) =>
    guardNavigation(() => {
      setEditingKey(null);
      setPeriod(next);
      setPlace(firstPlace());
    });

  const clickRow = (row: RegisterEntry) => {
    const ownForm = readOnly || basis === 'cash' || row.voided || !row.kind || OWN_FORM_KINDS.has(row.kind) || row.generated;
    if (ownForm) {
      onOpenTransaction(row.transactionId);
      return;
    }
    guardNavigation(() => setEditingKey(row.key === editingKey ? null : row.key));
  };

  const closeEditor = (message: string | null, newId?: number) => {
    setEditorOpen(false);
    if (!message) return;
    if (message.startsWith('Deleted')) onBack();
    else if (message.startsWith('Merged') && newId !== undefined) {
      if (onOpenAccount) onOpenAccount(newId);
      else onBack();
    } else {
      setToast(message);
      setReload((n) => n + 1);
    }
  };

  const finalBalance = (opening + (summary?.sum ?? 0)) * sign;
  const balanceLabel = periodTotal
    ? `Total, ${formatDate(from!)} – ${formatDate(to ?? today())}`
    : to !== null
      ? `Balance on ${formatDate(to)}`
      : 'Balance';
  const columns = compact ? 7 : 9;
  const moneyCell = (cents: number) => (cents ? formatMoney(cents) : '');

  const openingRows = openingRowsHere
    ? [
        startingLine && (
          <tr
            key="starting"
            className="opening-row"
            title={readOnly ? undefined : 'Set the starting balance or its date'}
            onClick={() => !readOnly && setEditorOpen(true)}
          >
            <td>{formatDate(openedOn!)}</td>
            {!compact && <td />}
            <td colSpan={compact ? 2 : 3}>Starting balance</td>
            <td className="num" />
            <td className="num" />
            <td className="num">{formatMoney(0)}</td>
            <td />
          </tr>
        ),
        openingRow && (
          <tr key="opening" className="opening-row">
            <td>{formatDate(from!)}</td>
            {!compact && <td />}
            <td colSpan={compact ? 2 : 3}>Opening balance</td>
            <td className="num" />
            <td className="num" />
            <td className={opening * sign < 0 ? 'num negative' : 'num'}>{formatMoney(opening * sign)}</td>
            <td />
          </tr>
        ),
      ]
    : [];

  const emptyText =
    summary && summary.total === 0 && !startingLine
      ? from !== null || to !== null
        ? 'No transactions in this period.'
        : 'No transactions in this account yet.'
      : summary && summary.matched === 0 && filtering
        ? 'No transactions match.'
        : null;

  return (
    <div className="register-page">
      <div className="register-top">
        <button type="button" className="link back-link" onClick={onBack}>
          {`← ${backLabel}`}
        </button>
        <span className="spacer" />
        <HelpDot guide="editing-in-register" icon>
          Help with this page
        </HelpDot>
        {!readOnly && (
          <button type="button" className="secondary" onClick={() => setEditorOpen(true)}>
            Edit account
          </button>
        )}
        {onReconcile && (account.subtype === 'bank' || account.subtype === 'credit_card') && (
          <button type="button" className="secondary" onClick={() => onReconcile(account.id)}>
            Reconcile
          </button>
        )}
      </div>
      <div className="register-header">
        <div>
          <p className="muted register-class">
            {prefs.showAccountCodes && account.code ? `${account.code} · ` : ''}
            {CLASS_LABELS[type]}
          </p>
          <h1 className="page-title">{account.name}</h1>
          {(from !== null || to !== null) && (
            <p className="register-period">
              {from !== null ? `${formatDate(from)} – ${to !== null ? formatDate(to) : 'today'}` : `Through ${formatDate(to!)}`}{' '}
              <button type="button" className="link-button" onClick={() => changePeriod({ basis })}>
                Show all dates
              </button>
            </p>
          )}
          {basis === 'cash' && (
            <p className="register-period">
              Cash basis: invoices and bills appear as they're paid, on the payment date.{' '}
              <button type="button" className="link-button" onClick={() => changePeriod({ ...period, basis: 'accrual' })}>
                Show accrual
              </button>
            </p>
          )}
        </div>
        <div className="balance-box">
          <span className="muted">{balanceLabel}</span>
          <strong className={finalBalance < 0 ? 'negative' : undefined}>{formatMoney(finalBalance)}</strong>
        </div>
      </div>
      {toast && <Toast message={toast} onDismiss={() => setToast(null)} />}
      <RegisterFilterBar
        filter={filter}
        onChange={setFilter}
        loadChoices={() => loadRegisterChoices(scope)}
        matched={summary?.matched ?? 0}
        total={summary?.total ?? 0}
        debits={summary?.debits ?? 0}
        credits={summary?.credits ?? 0}
        labels={labels}
      />
      <div className="screen-card table-wrap register-card" ref={cardRef} aria-busy={!settled}>
        {listing.status === 'error' && <PageStatus state={listing} />}
        {emptyText && <p className="notice">{emptyText}</p>}
        {(entries.length > 0 || openingRows.some(Boolean)) && (
          <table className={compact ? 'register-table compact clickable-rows' : 'register-table clickable-rows'}>
            <thead>
              <tr>
                <th>Date</th>
                {!compact && <th>Ref</th>}
                <th>Payee</th>
                <th>Account</th>
                {!compact && <th>Memo</th>}
                <th className="num">{labels.debit}</th>
                <th className="num">{labels.credit}</th>
                <th className="num">Balance</th>
                <th title="C: cleared the bank. R: reconciled.">✓</th>
              </tr>
            </thead>
            <tbody>
              {scope.ascending && openingRows}
              {entries.map((row) => [
                <tr
                  key={row.key}
                  className={row.key === editingKey ? 'row-selected' : row.voided ? 'voided-row' : undefined}
                  onClick={() => clickRow(row)}
                >
                  <td>{formatDate(row.date)}</td>
                  {!compact && <td>{row.reference}</td>}
                  <td>{row.payee}</td>
                  <td>{row.counterpart}</td>
                  {!compact && <td>{row.memo}</td>}
                  <td className="num">{moneyCell(row.debit)}</td>
                  <td className="num">{moneyCell(row.credit)}</td>
                  <td className={row.balance < 0 ? 'num negative' : 'num'}>{formatMoney(row.balance)}</td>
                  <td>
                    {row.reconciled ? (
                      <span title="Reconciled">R</span>
                    ) : row.cleared ? (
                      <span title="Cleared the bank">C</span>
                    ) : null}
                  </td>
                </tr>,
                compact && (row.reference || row.memo) && row.key !== editingKey ? (
                  <tr key={`${row.key}-more`} className="register-second-line" onClick={() => clickRow(row)}>
                    <td />
                    <td colSpan={columns - 1} className="muted">
                      {[row.reference, row.memo].filter(Boolean).join(' · ')}
                    </td>
                  </tr>
                ) : null,
                row.key === editingKey ? (
                  <RegisterRowEditor
                    key={`${row.key}-edit`}
                    entry={row}
                    accountId={accountId}
                    compact={compact}
                    accounts={accounts}
                    onCancel={() => setEditingKey(null)}
                    onSaved={(message) => {
                      setEditingKey(null);
                      if (message) setToast(message);
                      setReload((n) => n + 1);
                    }}
                    onOpen={() => guardNavigation(() => onOpenTransaction(row.transactionId))}
                  />
                ) : null,
              ])}
              {!scope.ascending && openingRows}
            </tbody>
          </table>
        )}
      </div>
      {pages > 1 && (
        <div className="pager">
          <button type="button" className="secondary" disabled={onFirstPage || !settled} onClick={() => movePage(previousPlace(place, page?.first ?? null))}>
            {scope.ascending ? '← Earlier' : '← Newer'}
          </button>
          <span>{`Page ${place.page + 1} of ${pages} · ${summary?.matched ?? 0} lines`}</span>
          <button
            type="button"
            className="secondary"
            disabled={onLastPage || !settled}
            onClick={() => movePage(nextPlace(place, page?.last ?? null, summary?.matched ?? 0, REGISTER_PAGE_SIZE))}
          >
            {scope.ascending ? 'Later →' : 'Older →'}
          </button>
        </div>
      )}
      {editorOpen && <AccountEditor account={account} accounts={accounts} onClose={closeEditor} />}
    </div>
  );
}
