// One bank line of the Banking page's list: on For review with its match,
// duplicate or proposed payee and category and its own buttons; on Added
// and Excluded with what it became. Clicking the row (not a control) opens
// its detail row underneath.
import { useMemo, type MouseEvent, type ReactNode } from 'react';
import { AttachmentsPanel, pendingAttachmentsController, useTransactionAttachments } from '../attachments';
import { formatDate, formatMoney } from '../format';
import { isBankOrCard, type AccountRow, type AccountType, type PayeeRow } from '../ledger';
import { AccountPicker, MoreMenu, PaperclipIcon, PayeeField } from '../ui';
import { candidateNote, duplicateNote, lineSource, SOURCE_WORDS } from './candidates';
import type { LoadedBankLine } from './lineStore';
import type { ReviewLine } from './review';
import type { Suggestion } from './suggestions';

const OUT_ORDER: readonly AccountType[] = ['expense', 'income', 'asset', 'liability', 'equity'];
const IN_ORDER: readonly AccountType[] = ['income', 'expense', 'asset', 'liability', 'equity'];
export const categoryOrder = (amount: number) => (amount < 0 ? OUT_ORDER : IN_ORDER);

const signed = (amount: number) => `${amount < 0 ? '−' : '+'}${formatMoney(Math.abs(amount))}`;

// The cells every tab shares: tick box, date and amount.
function LineStart({ line, selected, onTick }: { line: LoadedBankLine; selected: boolean; onTick: (event: MouseEvent) => void }) {
  return (
    <>
      <td className="tick" onClick={(e) => e.stopPropagation()}>
        <input type="checkbox" aria-label={`Select ${line.description}`} checked={selected} onClick={onTick} readOnly />
      </td>
      <td>{formatDate(line.date)}</td>
      <td className="num amount" aria-label="Amount">{signed(line.amount)}</td>
      <td className="num">{line.amount < 0 ? formatMoney(-line.amount) : ''}</td>
      <td className="num">{line.amount > 0 ? formatMoney(line.amount) : ''}</td>
    </>
  );
}

// Clicks on controls inside a row do not open its detail.
const onControl = (event: MouseEvent) => (event.target as HTMLElement).closest('button, input, select, a, label, [role="combobox"], .combo-box') !== null;

export interface ReviewActions {
  edit: (item: ReviewLine, change: Partial<Suggestion>) => void;
  add: (item: ReviewLine) => void;
  match: (item: ReviewLine) => void;
  merge: (item: ReviewLine) => void;
  findMatch: (item: ReviewLine) => void;
  split: (item: ReviewLine) => void;
  createRule: (item: ReviewLine) => void;
  exclude: (item: ReviewLine) => void;
}

// What every row of the list is told: its line's state in the list.
interface LineRowState {
  accounts: readonly AccountRow[];
  busy: boolean;
  selected: boolean;
  open: boolean;
  onTick: (event: MouseEvent) => void;
  onOpen: () => void;
}

export interface ReviewRowProps extends LineRowState {
  item: ReviewLine;
  payees: readonly PayeeRow[];
  actions: ReviewActions;
  waitingById: ReadonlyMap<number, LoadedBankLine>;
}

// The main button's word and hover for a line's proposal.
function mainButton(item: ReviewLine, accounts: readonly AccountRow[]): { label: string; title?: string } {
  const category = accounts.find((a) => a.id === item.suggestion?.categoryId);
  if (category && isBankOrCard(category))
    return { label: 'Transfer', title: item.line.amount < 0 ? `Record a transfer to ${category.name}` : `Record a transfer from ${category.name}` };
  if (item.notes.some((n) => n.tone === 'match-note' && n.text.startsWith('Pays ')) && (category?.subtype === 'receivable' || category?.subtype === 'payable'))
    return { label: 'Match', title: 'Record it as the payment of what it pays' };
  return { label: 'Add' };
}

export function ReviewRow({ item, accounts, payees, busy, selected, open, onTick, onOpen, actions, waitingById }: ReviewRowProps) {
  const { line, candidate, duplicate, suggestion } = item;
  const worked = candidate !== null || duplicate !== null;
  const files = suggestion?.files ?? [];
  const note = candidate ? candidateNote(line, candidate, waitingById) : duplicate ? duplicateNote(duplicate) : null;
  const menu = [
    { label: candidate ? 'Match something else…' : 'Find match…', onSelect: () => actions.findMatch(item) },
    ...(worked ? [] : [{ label: 'Split…', onSelect: () => actions.split(item) }]),
    ...(worked || suggestion?.rule ? [] : [{ label: 'Create rule…', onSelect: () => actions.createRule(item) }]),
    { label: 'Exclude', onSelect: () => actions.exclude(item) },
  ];
  let middle: ReactNode;
  let button: ReactNode;
  if (candidate) {
    middle = <td colSpan={2} className="match-cell">Already in your books. Match it so it isn't counted twice.</td>;
    button = <button type="button" className="primary" disabled={busy} onClick={() => actions.match(item)}>Match</button>;
  } else if (duplicate) {
    middle = <td colSpan={2} className="match-cell">{`Already in your books from ${SOURCE_WORDS[lineSource(duplicate.external_id)]}. Merge them so it isn't counted twice.`}</td>;
    button = (
      <button type="button" className="primary" disabled={busy} title="Keep one line, with the bank's text, linked to what's already in your books" onClick={() => actions.merge(item)}>
        Merge
      </button>
    );
  } else {
    const main = mainButton(item, accounts);
    middle = (
      <>
        <td className="payee-cell">
          <PayeeField payees={payees} value={suggestion?.payeeName ?? ''} onChange={(name) => actions.edit(item, { payeeName: name })} placeholder="Payee (optional)" ariaLabel={`Payee for ${line.description}`} />
        </td>
        <td className="category-cell">
          <AccountPicker
            accounts={accounts}
            value={suggestion?.categoryId ?? null}
            onChange={(id) => actions.edit(item, { categoryId: id })}
            filter={(a) => a.id !== line.account_id}
            typeOrder={categoryOrder(line.amount)}
            transfers
            allowCreate
            placeholder="Choose category…"
            ariaLabel={`Category for ${line.description}`}
          />
          {item.notes.map((n) => (
            <div key={n.text} className={`line-note ${n.tone}`} title={n.title}>{n.text}</div>
          ))}
        </td>
      </>
    );
    button = (
      <button type="button" className="primary" disabled={busy} title={main.title} onClick={() => actions.add(item)}>
        {main.label}
      </button>
    );
  }
  return (
    <>
      <tr className={`bank-line${selected ? ' selected' : ''}`} onClick={(e) => !onControl(e) && onOpen()}>
        <LineStart line={line} selected={selected} onTick={onTick} />
        {middle}
        <td className="line-actions">
          {button}
          <MoreMenu items={menu} />
        </td>
      </tr>
      <tr className="bank-line-text" onClick={(e) => !onControl(e) && onOpen()}>
        <td />
        <td colSpan={7} className="muted">
          {line.description}
          {line.memo ? ` · ${line.memo}` : ''}
          {files.length > 0 && (
            <span title="Files to attach">
              {' · '}
              <PaperclipIcon />
              {files.length}
            </span>
          )}
          {note && (
            <div className="line-note match-note" title={note.title}>{note.text}</div>
          )}
        </td>
      </tr>
      {open && (
        <tr className="bank-line-detail">
          <td />
          <td colSpan={7}>
            <label className="field">
              <span>Memo</span>
              <input
                value={suggestion?.memo ?? suggestion?.rule?.memo ?? ''}
                placeholder="A note saved with the transaction"
                onChange={(e) => actions.edit(item, { memo: e.target.value })}
              />
            </label>
            <AttachmentsPanel controller={pendingAttachmentsController(files, (paths) => actions.edit(item, { files: paths }))} acceptDrops={false} />
            <LineFacts line={line} accounts={accounts} categoryId={suggestion?.categoryId ?? null} />
          </td>
        </tr>
      )}
    </>
  );
}

// What the bank and the file said about a line.
function LineFacts({ line, accounts, categoryId }: { line: LoadedBankLine; accounts: readonly AccountRow[]; categoryId: number | null }) {
  const downloaded = lineSource(line.external_id) === 'download';
  const own = accounts.find((a) => a.id === line.account_id)?.name ?? '';
  const other = accounts.find((a) => a.id === categoryId);
  const handled = { added: 'Added', matched: 'Matched', excluded: 'Excluded', new: '' }[line.status];
  const rows: [string, string][] = [['From the bank', line.description]];
  if (line.memo) rows.push(['Bank memo', line.memo]);
  if (handled && line.handled_at) rows.push([handled, new Date(`${line.handled_at.replace(' ', 'T')}Z`).toLocaleString()]);
  if (line.check_number) rows.push(['Check', line.check_number]);
  if (line.payee_hint && !downloaded) rows.push(['Payee in the file', line.payee_hint]);
  if (line.category_hint) rows.push(['Category in the file', line.category_hint]);
  if (other && isBankOrCard(other)) rows.push(['Transfer', line.amount < 0 ? `From ${own} to ${other.name}` : `From ${other.name} to ${own}`]);
  return (
    <dl className="line-facts">
      {rows.map(([term, value]) => (
        <div key={term}>
          <dt>{term}</dt>
          <dd>{value}</dd>
        </div>
      ))}
    </dl>
  );
}

export interface HandledRowProps extends LineRowState {
  line: LoadedBankLine;
  onOpenTransaction: (id: number) => void;
  onUndo: (line: LoadedBankLine) => void;
}

// A line on Added or Excluded, with what it became and its way back.
export function HandledRow({ line, accounts, busy, selected, open, onTick, onOpen, onOpenTransaction, onUndo }: HandledRowProps) {
  const downloaded = lineSource(line.external_id) === 'download';
  const shownName = line.transaction_payee || (!downloaded && line.payee_hint) || line.description;
  let recorded: ReactNode;
  if (line.status === 'excluded') recorded = 'Excluded';
  else if (line.transaction_id === null) recorded = '—';
  else
    recorded = (
      <button type="button" className="link-button" onClick={() => onOpenTransaction(line.transaction_id as number)}>
        {`${line.linked || 'Open'}${line.status === 'matched' ? ' (matched)' : ''}`}
      </button>
    );
  return (
    <>
      <tr className={`bank-line${selected ? ' selected' : ''}`} onClick={(e) => !onControl(e) && onOpen()}>
        <LineStart line={line} selected={selected} onTick={onTick} />
        <td title={line.description}>{shownName}</td>
        <td>{recorded}</td>
        <td className="line-actions">
          <button type="button" className="secondary" disabled={busy} onClick={() => onUndo(line)}>
            {line.status === 'excluded' ? 'Restore' : 'Undo'}
          </button>
        </td>
      </tr>
      {open && (
        <tr className="bank-line-detail">
          <td />
          <td colSpan={7}>
            {line.transaction_id !== null && <TransactionFiles transactionId={line.transaction_id} />}
            <LineFacts line={line} accounts={accounts} categoryId={null} />
          </td>
        </tr>
      )}
    </>
  );
}

function TransactionFiles({ transactionId }: { transactionId: number }) {
  const controller = useTransactionAttachments(transactionId);
  return <AttachmentsPanel controller={controller} acceptDrops={false} />;
}

// The waiting lines by id, for the notes of paired lines.
export function useLinesById(lines: readonly LoadedBankLine[]): Map<number, LoadedBankLine> {
  return useMemo(() => new Map(lines.map((l) => [l.id, l])), [lines]);
}
