// The Banking page: the strip of bank and card accounts, and for the chosen
// one its lines For review, Added and Excluded, with the import dialog, the
// undo of the last import and the dialogs a line opens.
import { useCallback, useEffect, useMemo, useRef, useState, type MouseEvent, type ReactNode } from 'react';
import { AccountEditor } from '../accounts';
import { fileNameOfPath, pdfTextOfPath, readBankFile, useFileDrop } from '../attachments';
import { loadPayees, saveBankingOrder, setBankingHidden } from '../ledger';
import { errorText } from '../shell';
import { AccountPicker, ConfirmDialog, DateField, Dialog, PageStatus, PayeeField, PinButton, SplitButton, Toast, useQuery, withMember } from '../ui';
import { AccountStrip } from './AccountStrip';
import { BankFeedsDialog } from './BankFeedsDialog';
import type { ProcessorSync } from './bankFeedData';
import { BANK_FILE_EXTENSIONS, ImportDialog } from './ImportDialog';
import { FindMatchDialog } from './FindMatchDialog';
import { categoryOrder, HandledRow, ReviewRow, useLinesById, type ReviewActions } from './LineRows';
import {
  addMissingCategoriesLabel, editsWithCategory, linesWithMissingCategories, missingCategoriesBanner, missingCategoriesIntro, missingCategoryCount,
  type CategoryHintLine,
} from './missingCategories';
import type { LoadedBankLine } from './lineStore';
import {
  countOf, emptyListText, firstOfNextMonth, importBanner, savedStripOrder, searchLines, stripAccounts, undoImportText, type BankingTab,
} from './pageData';
import { addSelected, type RecordLine } from './recording';
import { reviewLines, type ReviewLine } from './review';
import {
  addLine, afterImport, deleteLines, documentsPaidBy, excludeLine, excludeLines, loadLines, loadPage, matchLine, mergeLine, moveLinesTo,
  removeAddedLine, sendBack, suggestionOf, undoImport, unmatchLine,
} from './bankingActions';
import { RuleDialog, type RuleStart } from './RuleDialog';
import { ruleFromLine } from './rules';
import { SplitDialog } from './SplitDialog';
import { withCategoryChosen, type PayrollTaxFacts, type Suggestion } from './suggestions';
import './banking.css';

export interface BankingPlace {
  accountId: number | null;
  tab: string;
}

export interface BankingPageProps {
  place: BankingPlace;
  startHint: string | null;
  onPlace: (place: BankingPlace) => void;
  onOpenTransaction: (id: number) => void;
  onReconcile: (accountId: number) => void;
  onOpenRegister: (accountId: number) => void;
  onRecordCredit: (accountId: number) => void;
  onOpenRules: () => void;
  // The sync control of the downloads, given the screen's way to show a
  // finished run's sentence and reload, and a number that changes whenever
  // the bank connections may have changed.
  renderSync?: (done: (message: string) => void, feedsVersion: number) => ReactNode;
  // The payment processor, whose activity the bank downloads dialog's
  // Download now brings too.
  processor?: ProcessorSync;
  // What is owed for payroll taxes, so that tax payments are recognised.
  payrollTaxes?: () => Promise<PayrollTaxFacts | null>;
  // The dialog that adds the categories a bank file names to the chart of
  // accounts, planned from the lines that use them (the importers own it).
  addCategories?: (lines: readonly CategoryHintLine[], intro: string, onClose: (result: string | null) => void) => ReactNode;
}

const TABS: readonly { id: BankingTab; label: string }[] = [
  { id: 'review', label: 'For review' },
  { id: 'added', label: 'Added' },
  { id: 'excluded', label: 'Excluded' },
];
const PAGE_SIZE = 100;
const DROP_LABEL = 'Drop a bank file to import it';
// The search of each account and tab, kept while the application runs.
const searches = new Map<string, string>();

type OpenDialog =
  | { kind: 'import'; file: { name: string; text: string } | null }
  | { kind: 'rule'; initial: RuleStart }
  | { kind: 'split'; item: ReviewLine }
  | { kind: 'find'; lines: RecordLine[]; payeeName: string; preselected: number[]; files: Map<number, string[]> }
  | { kind: 'confirm'; title: string; body: string; label: string; ids: number[]; run: () => Promise<string> }
  | { kind: 'set-payee' | 'set-category' | 'change-date' }
  | { kind: 'account'; editing: boolean }
  | { kind: 'feeds' }
  | { kind: 'categories'; lines: CategoryHintLine[] };

const tabOf = (tab: string): BankingTab => (tab === 'added' || tab === 'excluded' ? tab : 'review');

export function BankingPage(props: BankingPageProps) {
  const { place, onPlace } = props;
  const [version, setVersion] = useState(0);
  const page = useQuery(loadPage, [version], true);
  const [showHidden, setShowHidden] = useState(false);
  const data = page.status === 'ok' ? page.data : null;
  const strip = data ? stripAccounts(data, place.accountId, showHidden) : { accounts: [], hiddenCount: 0 };
  const accountId = strip.accounts.some((a) => a.id === place.accountId) ? place.accountId : (strip.accounts[0]?.id ?? null);
  const account = data?.accounts.find((a) => a.id === accountId) ?? null;
  const tab = tabOf(place.tab);
  const lines = useQuery(() => loadLines(accountId, tab, props.payrollTaxes), [accountId, tab, version], true);

  const [edits, setEdits] = useState<Map<number, Suggestion>>(new Map());
  const [handled, setHandled] = useState<Set<number>>(new Set());
  const [selected, setSelected] = useState<Set<number>>(new Set());
  const [lastTicked, setLastTicked] = useState<number | null>(null);
  const [busy, setBusy] = useState<Set<number>>(new Set());
  const [shownCount, setShownCount] = useState(PAGE_SIZE);
  const [openRow, setOpenRow] = useState<number | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [dialog, setDialog] = useState<OpenDialog | null>(null);
  const [feedsVersion, setFeedsVersion] = useState(0);
  const searchKey = `${accountId}:${tab}`;
  const [search, setSearchText] = useState(searches.get(searchKey) ?? '');
  useEffect(() => setSearchText(searches.get(searchKey) ?? ''), [searchKey]);
  const setSearch = (text: string) => {
    searches.set(searchKey, text);
    setSearchText(text);
    setShownCount(PAGE_SIZE);
  };

  const reload = () => setVersion((v) => v + 1);
  const go = (next: Partial<BankingPlace>) => {
    setSelected(new Set());
    setShownCount(PAGE_SIZE);
    setOpenRow(null);
    setEdits(new Map());
    onPlace({ accountId, tab, ...next });
  };

  // The page opened asking to import or to add an account.
  useEffect(() => {
    if (props.startHint === 'import') setDialog({ kind: 'import', file: null });
    if (props.startHint === 'add-account') setDialog({ kind: 'account', editing: false });
    if (props.startHint === 'review' && tab !== 'review') go({ tab: 'review' });
  }, [props.startHint]);

  // A bank file dropped anywhere on the page opens the import dialog with it.
  const onDrop = useCallback((paths: string[]) => {
    const path = paths.find((p) => BANK_FILE_EXTENSIONS.some((extension) => p.toLowerCase().endsWith(`.${extension}`)));
    if (!path) return setError('Drop a CSV, Excel, OFX, QFX, or QBO file from your bank, or a PDF statement.');
    const name = fileNameOfPath(path);
    void (name.toLowerCase().endsWith('.pdf') ? pdfTextOfPath(path) : readBankFile(path)).then(
      (text) => setDialog({ kind: 'import', file: { name, text } }),
      (e: unknown) => setError(errorText(e)),
    );
  }, []);
  useFileDrop(DROP_LABEL, onDrop, dialog === null);

  // Lines handled in this visit stay hidden until the fresh list arrives.
  const loaded = lines.status === 'ok' ? lines.data : null;
  useEffect(() => setHandled(new Set()), [loaded]);
  const review = loaded?.review ?? null;
  const items = useMemo(() => (review ? reviewLines(review, edits) : []), [review, edits]);
  const waitingById = useLinesById(review?.waiting ?? []);
  const missingLines = useMemo(() => (review ? linesWithMissingCategories(items, review.suggestions.accounts) : []), [items, review]);
  const missingCount = props.addCategories ? missingCategoryCount(missingLines) : 0;
  // An import offers to add the categories its lines name once they load.
  const offerCategories = useRef(false);
  useEffect(() => {
    if (!offerCategories.current || !loaded) return;
    offerCategories.current = false;
    if (missingCount > 0) setDialog((open) => open ?? { kind: 'categories', lines: missingLines });
  }, [loaded]);
  const visibleItems = items.filter((item) => !handled.has(item.line.id));
  const allHandled = lines.status === 'ok' ? lines.data.lines : [];
  const visibleHandled = useMemo(() => searchLines(allHandled, search).filter((l) => !handled.has(l.id)), [allHandled, search, handled]);
  const listed: LoadedBankLine[] = tab === 'review' ? visibleItems.map((i) => i.line) : visibleHandled;
  const shown = listed.slice(0, shownCount);
  const selectedLines = listed.filter((l) => selected.has(l.id));
  const accounts = data?.accounts ?? [];
  const payees = data?.payees ?? [];
  const context = { accounts, payees };

  // Runs a line's action: its buttons wait, and when it succeeds the lines
  // leave the list at once, their edits go, the message shows and the data
  // reloads.
  const act = async (ids: number[], work: () => Promise<string>) => {
    setBusy(new Set(ids));
    setError(null);
    try {
      const text = await work();
      setHandled((h) => new Set([...h, ...ids]));
      setEdits((e) => {
        const next = new Map(e);
        ids.forEach((id) => next.delete(id));
        return next;
      });
      setSelected((s) => new Set([...s].filter((id) => !ids.includes(id))));
      setMessage(text);
      reload();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(new Set());
    }
  };
  const actions: ReviewActions = {
    edit: (item, change) => {
      const current = suggestionOf(item);
      if ('categoryId' in change)
        setEdits(withCategoryChosen(edits, item.line.id, current, change.categoryId ?? null, items.filter((i) => !i.candidate && !i.duplicate && i.suggestion).map((i) => ({ id: i.line.id, suggestion: i.suggestion as Suggestion }))));
      else setEdits(new Map(edits).set(item.line.id, { ...current, ...change }));
    },
    add: (item) => {
      if (suggestionOf(item).categoryId === null) return setError(`Choose a category for “${item.line.description}” first.`);
      void act([item.line.id], () => addLine(item, context));
    },
    match: (item) => {
      if (!item.candidate) return;
      void act(item.candidate.lines ? [...item.candidate.lines] : [item.line.id], () => matchLine(item, edits.get(item.line.id)?.files ?? []));
    },
    merge: (item) => {
      if (item.duplicate) void act([item.line.id], () => mergeLine(item));
    },
    findMatch: (item) => {
      const s = suggestionOf(item);
      const paid = s.categoryId !== null && item.notes.some((n) => n.tone === 'match-note');
      setDialog({ kind: 'find', lines: [item.line], payeeName: s.payeeName, preselected: paid ? documentsPaidBy(review, item) : [], files: filesOf([item]) });
    },
    split: (item) => setDialog({ kind: 'split', item }),
    createRule: (item) => {
      const s = suggestionOf(item);
      setDialog({ kind: 'rule', initial: { ...ruleFromLine(item.line), payeeName: s.payeeName, category_id: s.categoryId } });
    },
    exclude: (item) => void act([item.line.id], () => excludeLine(item)),
  };
  const filesOf = (list: readonly ReviewLine[]) => new Map(list.map((i) => [i.line.id, edits.get(i.line.id)?.files ?? []]));

  const undoHandled = (line: LoadedBankLine) => {
    if (line.status !== 'added' || line.transaction_id === null) {
      void act([line.id], () => unmatchLine(line));
      return;
    }
    const kind = line.linked ? line.linked.split(' · ')[0].toLowerCase() : 'transaction';
    setDialog({
      kind: 'confirm',
      title: 'Send this back to review?',
      body: `“${line.description}” goes back to For review, uncategorized, and the ${kind} recorded from it comes out of your books until you add it again.`,
      label: 'Send back',
      ids: [line.id],
      run: () => removeAddedLine(line),
    });
  };

  // Bulk actions: the selection and its edits go, and the data reloads.
  const bulk = (work: () => Promise<string>) => {
    const ids = selectedLines.map((l) => l.id);
    void act(ids, work).then(() => setSelected(new Set()));
  };

  const tick = (line: LoadedBankLine, event: MouseEvent) => {
    const index = listed.findIndex((l) => l.id === line.id);
    const last = lastTicked === null ? -1 : listed.findIndex((l) => l.id === lastTicked);
    if (event.shiftKey && last >= 0) {
      const [from, to] = index < last ? [index, last] : [last, index];
      setSelected(new Set([...selected, ...listed.slice(from, to + 1).map((l) => l.id)]));
    } else setSelected(withMember(selected, line.id, !selected.has(line.id)));
    setLastTicked(line.id);
  };

  const closeImport = async (result?: { message: string; accountId: number }) => {
    setDialog(null);
    if (!result) return;
    const { text, failure } = await afterImport(result.accountId, result.message, context);
    if (failure !== null) setError(errorText(failure));
    setHandled(new Set());
    setMessage(text);
    offerCategories.current = true;
    go({ accountId: result.accountId, tab: 'review' });
    reload();
  };

  // A dialog that recorded or matched lines (with their files) closes.
  const closeWith = (ids: number[]) => (text?: string) => {
    setDialog(null);
    if (!text) return;
    setHandled((h) => new Set([...h, ...ids]));
    setSelected(new Set());
    setMessage(text);
    reload();
  };

  const reorder = (ids: number[]) => void saveBankingOrder(savedStripOrder(ids, data?.order ?? [])).then(reload, (e: unknown) => setError(errorText(e)));

  // The heading shows at once; the page's figures follow.
  if (page.status !== 'ok' || !data)
    return (
      <div className="banking-page">
        <BankingHeading />
        <PageStatus state={page} />
      </div>
    );
  const lastImport = lines.status === 'ok' ? lines.data.lastImport : null;
  const reviewCount = accountId === null ? 0 : (data.waiting.get(accountId) ?? 0);
  const isCard = account?.subtype === 'credit_card';
  const menu = [
    { label: 'Import file', onSelect: () => setDialog({ kind: 'import', file: null }) },
    ...(accountId !== null ? [{ label: 'Reconcile', onSelect: () => props.onReconcile(accountId) }] : []),
    ...(accountId !== null && isCard ? [{ label: 'Record credit', onSelect: () => props.onRecordCredit(accountId) }] : []),
    ...(account ? [{ label: 'Edit account', onSelect: () => setDialog({ kind: 'account', editing: true }) }] : []),
    { label: 'Manage connections…', onSelect: () => setDialog({ kind: 'feeds' }) },
    { label: 'Add account', onSelect: () => setDialog({ kind: 'account', editing: false }) },
    { label: 'Rules', onSelect: props.onOpenRules },
  ];

  return (
    <div className="banking-page">
      <BankingHeading>
        {props.renderSync?.((text) => {
          setMessage(text);
          reload();
        }, feedsVersion)}
        <SplitButton
          label={accountId === null ? 'Import file' : 'View register'}
          onClick={() => (accountId === null ? setDialog({ kind: 'import', file: null }) : props.onOpenRegister(accountId))}
          menuLabel="More banking actions"
          options={menu}
        />
      </BankingHeading>
      {error && <p className="form-error page-error" role="alert">{error}</p>}
      {strip.accounts.length === 0 ? (
        <div className="placeholder-line banking-empty">
          <p>Add your bank and credit card accounts with Add account to start importing transactions.</p>
          {/* The menu's Add account sits behind the arrow; the sentence names a button the user can see. */}
          <button type="button" className="primary" onClick={() => setDialog({ kind: 'account', editing: false })}>Add account</button>
        </div>
      ) : (
        <>
          <AccountStrip
            accounts={strip.accounts}
            shownId={accountId}
            waiting={data.waiting}
            balances={data.balances}
            checks={data.checks}
            onChoose={(id) => id !== accountId && go({ accountId: id })}
            onReorder={reorder}
          />
          {(strip.hiddenCount > 0 || showHidden) && (
            <button type="button" className="link-button" onClick={() => setShowHidden(!showHidden)}>
              {showHidden ? 'Hide accounts not shown in Banking' : `Show ${countOf(strip.hiddenCount, 'hidden account')}`}
            </button>
          )}
          <div className="banking-tabs" role="tablist">
            {TABS.map((t) => (
              <button key={t.id} type="button" role="tab" aria-selected={t.id === tab} className={`tab${t.id === tab ? ' active' : ''}`} onClick={() => t.id !== tab && go({ tab: t.id })}>
                {t.id === 'review' && reviewCount > 0 ? `For review (${reviewCount})` : t.label}
              </button>
            ))}
            <span className="spacer" />
            {tab !== 'review' && (
              <>
                {search.trim() && <span className="muted">{`${visibleHandled.length} of ${allHandled.length}`}</span>}
                <input type="search" className="banking-search" aria-label="Search lines" placeholder="Description, payee, amount, >$100" value={search} onChange={(e) => setSearch(e.target.value)} />
              </>
            )}
          </div>
          {tab === 'review' && lastImport && (
            <div className="import-banner">
              <span>{importBanner(lastImport)}</span>
              <button
                type="button"
                className="link-button"
                onClick={() =>
                  setDialog({
                    kind: 'confirm',
                    title: 'Undo this import?',
                    body: undoImportText(lastImport),
                    label: 'Undo import',
                    ids: [],
                    run: () => undoImport(lastImport),
                  })
                }
              >
                Undo import
              </button>
            </div>
          )}
          {tab === 'review' && missingCount > 0 && (
            <div className="import-banner missing-categories">
              <span>{missingCategoriesBanner(missingCount)}</span>
              <button type="button" className="link-button" onClick={() => setDialog({ kind: 'categories', lines: missingLines })}>
                {addMissingCategoriesLabel(missingCount)}
              </button>
            </div>
          )}
          {selectedLines.length > 0 && (
            <div className="bulk-bar" role="toolbar" aria-label="Selected lines">
              <span>{`${selectedLines.length} selected`}</span>
              {tab === 'review' && (
                <>
                  <button type="button" className="secondary" onClick={() => setDialog({ kind: 'set-payee' })}>Set payee…</button>
                  <button type="button" className="secondary" onClick={() => setDialog({ kind: 'set-category' })}>Set category…</button>
                  <button
                    type="button"
                    className="primary"
                    onClick={() =>
                      bulk(() =>
                        addSelected(
                          visibleItems.filter((i) => selected.has(i.line.id)).map((i) => ({ line: i.line, candidate: i.candidate, choice: { ...suggestionOf(i), memo: suggestionOf(i).memo ?? suggestionOf(i).rule?.memo ?? null } })),
                          context,
                          loadPayees,
                        ),
                      )
                    }
                  >
                    Add selected
                  </button>
                  {selectedLines.length > 1 && new Set(selectedLines.map((l) => Math.sign(l.amount))).size === 1 && (
                    <button
                      type="button"
                      className="secondary"
                      title="These lines are one thing in your books, like a paycheck deposited to two accounts"
                      onClick={() =>
                        setDialog({
                          kind: 'find',
                          lines: [...selectedLines].sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : a.id - b.id)),
                          payeeName: '',
                          preselected: [],
                          files: filesOf(visibleItems.filter((i) => selected.has(i.line.id))),
                        })
                      }
                    >
                      Match together…
                    </button>
                  )}
                  <button type="button" className="secondary" onClick={() => bulk(() => excludeLines(selectedLines.map((l) => l.id)))}>
                    Exclude
                  </button>
                  <button
                    type="button"
                    className="secondary"
                    onClick={() =>
                      setDialog({
                        kind: 'confirm',
                        title: `Delete ${countOf(selectedLines.length, 'line')}?`,
                        body: 'The selected lines are removed from review. Nothing in your books changes. To bring them back, import the file again.',
                        label: 'Delete',
                        ids: selectedLines.map((l) => l.id),
                        run: () => deleteLines(selectedLines.map((l) => l.id)),
                      })
                    }
                  >
                    Delete
                  </button>
                </>
              )}
              {tab === 'added' && (
                <>
                  <button type="button" className="secondary" onClick={() => setDialog({ kind: 'change-date' })}>Change date…</button>
                  <button
                    type="button"
                    className="secondary"
                    onClick={() => {
                      const list = [...selectedLines];
                      setDialog({
                        kind: 'confirm',
                        title: `Send ${countOf(list.length, 'line')} back to review?`,
                        body: 'They go back to For review, uncategorized. What was recorded from them comes out of your books until you add them again; lines matched to transactions you entered yourself are just unmatched.',
                        label: 'Send back',
                        ids: list.map((l) => l.id),
                        run: () => sendBack(list),
                      });
                    }}
                  >
                    Undo
                  </button>
                </>
              )}
              {tab === 'excluded' && (
                <button type="button" className="secondary" onClick={() => { const list = [...selectedLines]; bulk(() => sendBack(list)); }}>
                  Restore
                </button>
              )}
              <button type="button" className="link-button" onClick={() => setSelected(new Set())}>Clear</button>
            </div>
          )}
          {lines.status !== 'ok' ? (
            <PageStatus state={lines} />
          ) : listed.length === 0 ? (
            <p className="placeholder-line">{emptyListText(tab, account?.name ?? '', search)}</p>
          ) : (
            <table className="data-table bank-lines">
              <thead>
                <tr>
                  <th className="tick">
                    <input
                      type="checkbox"
                      aria-label="Select all lines"
                      checked={selectedLines.length > 0 && selectedLines.length === shown.length}
                      ref={(box) => {
                        if (box) box.indeterminate = selectedLines.length > 0 && selectedLines.length < shown.length;
                      }}
                      onChange={(e) => setSelected(e.target.checked ? new Set(shown.map((l) => l.id)) : new Set())}
                    />
                  </th>
                  <th>Date</th>
                  <th className="num">Amount</th>
                  <th className="num">Spent</th>
                  <th className="num">Received</th>
                  <th>{tab === 'review' ? 'Payee' : 'Description'}</th>
                  <th>{tab === 'review' ? 'Category' : 'Recorded as'}</th>
                  <th aria-label="Actions" />
                </tr>
              </thead>
              <tbody>
                {tab === 'review'
                  ? visibleItems.slice(0, shownCount).map((item) => (
                      <ReviewRow
                        key={item.line.id}
                        item={item}
                        accounts={accounts}
                        payees={payees}
                        busy={busy.has(item.line.id)}
                        selected={selected.has(item.line.id)}
                        open={openRow === item.line.id}
                        onTick={(e) => tick(item.line, e)}
                        onOpen={() => setOpenRow(openRow === item.line.id ? null : item.line.id)}
                        actions={actions}
                        waitingById={waitingById}
                      />
                    ))
                  : shown.map((line) => (
                      <HandledRow
                        key={line.id}
                        line={line}
                        accounts={accounts}
                        busy={busy.has(line.id)}
                        selected={selected.has(line.id)}
                        open={openRow === line.id}
                        onTick={(e) => tick(line, e)}
                        onOpen={() => setOpenRow(openRow === line.id ? null : line.id)}
                        onOpenTransaction={props.onOpenTransaction}
                        onUndo={undoHandled}
                      />
                    ))}
              </tbody>
            </table>
          )}
          {listed.length > shownCount && (
            <button type="button" className="link-button show-more" onClick={() => setShownCount(shownCount + PAGE_SIZE)}>
              {`Show ${Math.min(PAGE_SIZE, listed.length - shownCount)} more of ${listed.length - shownCount}`}
            </button>
          )}
        </>
      )}
      {dialog?.kind === 'import' && <ImportDialog accounts={accounts} accountId={accountId} booksStart={data.booksStart} file={dialog.file} onClose={(r) => void closeImport(r)} />}
      {dialog?.kind === 'rule' && (
        <RuleDialog
          rule={null}
          initial={dialog.initial}
          accounts={accounts}
          payees={payees}
          lines={review?.waiting}
          onClose={(text) => {
            setDialog(null);
            if (!text) return;
            // The user's unsaved edits would hide what the rule now proposes.
            setEdits(new Map());
            setMessage(`${text} Matching lines below now use it.`);
            reload();
          }}
        />
      )}
      {dialog?.kind === 'split' && (
        <SplitDialog
          line={dialog.item.line}
          accounts={accounts}
          payees={payees}
          start={suggestionOf(dialog.item)}
          files={filesOf([dialog.item]).get(dialog.item.line.id)}
          onClose={closeWith([dialog.item.line.id])}
        />
      )}
      {dialog?.kind === 'find' && (
        <FindMatchDialog
          lines={dialog.lines}
          payeeName={dialog.payeeName}
          preselected={dialog.preselected}
          files={[...dialog.files.values()].flat()}
          onClose={closeWith(dialog.lines.map((l) => l.id))}
        />
      )}
      {dialog?.kind === 'confirm' && (
        <ConfirmDialog
          open
          title={dialog.title}
          body={dialog.body}
          confirmLabel={dialog.label}
          onCancel={() => setDialog(null)}
          onConfirm={() => {
            const { ids, run } = dialog;
            setDialog(null);
            void act(ids, run).then(() => setSelected(new Set()));
          }}
        />
      )}
      {(dialog?.kind === 'set-payee' || dialog?.kind === 'set-category') && (
        <SetForSelectedDialog
          kind={dialog.kind}
          accounts={accounts}
          payees={payees}
          amount={selectedLines[0]?.amount ?? -1}
          onClose={(change) => {
            setDialog(null);
            if (!change) return;
            const next = new Map(edits);
            for (const item of visibleItems.filter((i) => selected.has(i.line.id) && i.suggestion))
              next.set(item.line.id, { ...(item.suggestion as Suggestion), ...change });
            setEdits(next);
          }}
        />
      )}
      {dialog?.kind === 'change-date' && (
        <ChangeDateDialog
          lines={selectedLines}
          onClose={(date) => {
            setDialog(null);
            if (!date) return;
            const ids = selectedLines.map((l) => l.id);
            bulk(() => moveLinesTo(ids, date));
          }}
        />
      )}
      {dialog?.kind === 'feeds' && (
        <BankFeedsDialog
          processor={props.processor ?? null}
          onClose={() => {
            setDialog(null);
            setFeedsVersion((v) => v + 1);
            reload();
          }}
          onDownloaded={(text) => {
            setMessage(text);
            reload();
          }}
        />
      )}
      {dialog?.kind === 'categories' &&
        props.addCategories?.(dialog.lines, missingCategoriesIntro(missingCategoryCount(dialog.lines)), (result) => {
          setDialog(null);
          if (!result) return;
          setEdits(editsWithCategory(edits));
          setMessage(result);
          reload();
        })}
      {dialog?.kind === 'account' && (
        <AccountEditor
          account={dialog.editing ? account : null}
          accounts={accounts}
          preset={dialog.editing ? null : { type: 'asset', subtype: 'bank', detail: 'checking' }}
          bankOnly
          onClose={(text, newId) => {
            setDialog(null);
            if (text) setMessage(text);
            if (newId !== undefined) {
              void setBankingHidden(newId, false);
              go({ accountId: newId, tab: 'review' });
            }
            reload();
          }}
        />
      )}
      {message && <Toast message={message} onDismiss={() => setMessage(null)} />}
    </div>
  );
}

function BankingHeading({ children }: { children?: ReactNode }) {
  return (
    <div className="page-header">
      <h1 className="page-title">Banking</h1>
      <PinButton />
      <span className="spacer" />
      {children}
    </div>
  );
}

// "Set payee…" and "Set category…" for every selected line's proposal.
function SetForSelectedDialog({ kind, accounts, payees, amount, onClose }: {
  kind: 'set-payee' | 'set-category';
  accounts: Parameters<typeof AccountPicker>[0]['accounts'];
  payees: Parameters<typeof PayeeField>[0]['payees'];
  amount: number;
  onClose: (change?: Partial<Suggestion>) => void;
}) {
  const [payeeName, setPayeeName] = useState('');
  const [categoryId, setCategoryId] = useState<number | null>(null);
  const payee = kind === 'set-payee';
  return (
    <Dialog open onClose={() => onClose()}>
      <h2 className="dialog-title">{payee ? 'Set payee' : 'Set category'}</h2>
      <div className="dialog-body">
        {payee ? (
          <PayeeField payees={payees} value={payeeName} onChange={setPayeeName} placeholder="Payee (optional)" />
        ) : (
          <AccountPicker accounts={accounts} value={categoryId} onChange={setCategoryId} typeOrder={categoryOrder(amount)} transfers placeholder="Choose category…" ariaLabel="Category" />
        )}
      </div>
      <div className="dialog-buttons">
        <button type="button" className="secondary" data-dismiss onClick={() => onClose()}>Cancel</button>
        <button type="button" className="primary" disabled={!payee && categoryId === null} onClick={() => onClose(payee ? { payeeName } : { categoryId })}>
          Apply
        </button>
      </div>
    </Dialog>
  );
}

function ChangeDateDialog({ lines, onClose }: { lines: readonly LoadedBankLine[]; onClose: (date?: string) => void }) {
  const [date, setDate] = useState(() => firstOfNextMonth(lines.map((l) => l.date)));
  return (
    <Dialog open onClose={() => onClose()}>
      <h2 className="dialog-title">{`Change the date of ${countOf(lines.length, 'line')}?`}</h2>
      <div className="dialog-body">
        <label className="field">
          <span>New date</span>
          <DateField value={date} onChange={(e) => setDate(e.target.value)} />
        </label>
        <p className="muted">Moves the transactions in your books, and your reports with them. The lines here keep the date the bank gave them.</p>
      </div>
      <div className="dialog-buttons">
        <button type="button" className="secondary" data-dismiss onClick={() => onClose()}>Cancel</button>
        <button type="button" className="primary" disabled={!date} onClick={() => onClose(date)}>Change date</button>
      </div>
    </Dialog>
  );
}
