import { createContext, useContext, useEffect, type ReactNode } from 'react';
import { formatDollars, formatMoney } from '../../format';
import { centsForCsv, type CsvValue } from '../csv';
import { columnCells, formatRatio, type Cell, type Column, type MergedLine, type MergedSection } from './reportColumns';
import './statements.css';

// The accounts to mark in a statement (say, the accounts behind a figure the
// user drilled from).
export const HighlightContext = createContext<ReadonlySet<number>>(new Set());

const isTotalColumn = (column: Column) => column.key === 'total' || column.key.startsWith('total-');

function TableColumnsContextValue(columns: readonly Column[]) {
  return { columns, hasTotal: columns.some(isTotalColumn) };
}

const ColumnsContext = createContext(TableColumnsContextValue([]));

interface StatementTableProps {
  columns: readonly Column[];
  children: ReactNode;
  footer?: ReactNode;
}

function groupHeaders(columns: readonly Column[]): { label: string; span: number }[] {
  const headers: { label: string; span: number }[] = [];
  for (const column of columns) {
    const last = headers[headers.length - 1];
    const label = column.group ?? '';
    if (last && last.label === label && label !== '') last.span += 1;
    else headers.push({ label, span: 1 });
  }
  return headers;
}

export function StatementTable({ columns, children, footer }: StatementTableProps) {
  const classes = ['statement'];
  if (columns.length > 1) classes.push('multi');
  if (columns.length > 8) classes.push('very-wide');
  const grouped = columns.some((c) => c.group);
  return (
    <div className="card statement-card">
      <table className={classes.join(' ')}>
        <thead>
          {grouped && (
            <tr className="group-headers">
              <th className="code-cell" />
              <th />
              {groupHeaders(columns).map((header, i) => (
                <th key={i} colSpan={header.span} className="group-header">
                  {header.label}
                </th>
              ))}
            </tr>
          )}
          <tr>
            <th className="code-cell">Code</th>
            <th className="name-cell">Account</th>
            {columns.map((column) => (
              <th key={column.key} className="amount-cell">
                {column.label}
              </th>
            ))}
          </tr>
        </thead>
        <ColumnsContext.Provider value={TableColumnsContextValue(columns)}>{children}</ColumnsContext.Provider>
        {footer && <tfoot>{footer}</tfoot>}
      </table>
    </div>
  );
}

function cellText(cell: Cell, dollars: boolean): string {
  if ('money' in cell) return dollars ? formatDollars(cell.money) : formatMoney(cell.money);
  return formatRatio(cell.ratio);
}

function TotalCells({ amounts, columns, income, dollars }: { amounts: readonly number[]; columns: readonly Column[]; income?: readonly number[]; dollars: boolean }) {
  const { hasTotal } = useContext(ColumnsContext);
  const cells = columnCells(columns, amounts, income);
  return (
    <>
      {cells.map((cell, i) => (
        <td
          key={columns[i].key}
          className={hasTotal && !isTotalColumn(columns[i]) ? 'amount-cell total-part' : 'amount-cell'}
        >
          {cellText(cell, dollars)}
        </td>
      ))}
    </>
  );
}

interface StatementRowProps {
  label: string;
  amounts: readonly number[];
  columns: readonly Column[];
  income?: readonly number[];
  badge?: ReactNode;
  dollars?: boolean;
  className?: string;
}

// A total-type row: a label and the computed cells. A badge (say,
// "Balanced") follows the label after a space, so it reads as a word of its
// own and sits apart from the label on screen.
export function StatementRow({ label, amounts, columns, income, badge, dollars = false, className = 'total-row' }: StatementRowProps) {
  return (
    <tr className={className}>
      <td className="code-cell" />
      <td className="name-cell">
        {label}
        {badge && <> {badge}</>}
      </td>
      <TotalCells amounts={amounts} columns={columns} income={income} dollars={dollars} />
    </tr>
  );
}

export type StatementGroup = { summary: string; of: string[] } | { id: string; title: string; total: string };

interface StatementSectionProps {
  title: string;
  section: MergedSection;
  columns: readonly Column[];
  income?: readonly number[];
  totalLabel: string;
  emptyLabel?: string;
  onOpenAccount?: (accountId: number, dataset: number) => void;
  groups?: readonly StatementGroup[];
  // The section's total in dollars (a statement's bottom lines carry the
  // sign); its groups' totals and summaries stay plain, like every other
  // subtotal.
  dollars?: boolean;
}

function LineRow({ line, columns, income, onOpenAccount, indented }: {
  line: MergedLine;
  columns: readonly Column[];
  income?: readonly number[];
  onOpenAccount?: (accountId: number, dataset: number) => void;
  indented?: boolean;
}) {
  const highlighted = useContext(HighlightContext);
  const accountId = line.accountId;
  const opens = accountId !== null && onOpenAccount !== undefined;
  const cells = columnCells(columns, line.amounts, income);
  const classes = ['line-row'];
  if (opens) classes.push('clickable');
  if (accountId !== null && highlighted.has(accountId)) classes.push('highlighted');
  return (
    <tr
      className={classes.join(' ')}
      title={opens ? 'Show transactions' : undefined}
      onClick={opens ? () => onOpenAccount(accountId, 0) : undefined}
    >
      <td className="code-cell">{line.code}</td>
      <td className={['name-cell', indented ? 'indented' : '', line.code ? '' : 'derived'].filter(Boolean).join(' ')}>
        {line.name}
      </td>
      {cells.map((cell, i) => {
        const column = columns[i];
        const dataset = column.data;
        const drills =
          opens &&
          dataset !== undefined &&
          (column.kind === 'amount' || column.kind === 'percent-of-income') &&
          (line.amounts[dataset] ?? 0) !== 0;
        return (
          <td
            key={column.key}
            className={drills ? 'amount-cell drills' : 'amount-cell'}
            onClick={
              drills
                ? (event) => {
                    event.stopPropagation();
                    onOpenAccount(accountId, dataset);
                  }
                : undefined
            }
          >
            {cellText(cell, false)}
          </td>
        );
      })}
    </tr>
  );
}

function sumLines(lines: readonly MergedLine[], width: number): number[] {
  const sums = Array.from({ length: width }, () => 0);
  for (const line of lines) line.amounts.forEach((amount, i) => (sums[i] += amount));
  return sums;
}

export function StatementSection({
  title,
  section,
  columns,
  income,
  totalLabel,
  emptyLabel = 'None',
  onOpenAccount,
  groups,
  dollars = false,
}: StatementSectionProps) {
  const span = columns.length + 2;
  const width = section.totals.length;
  const body: ReactNode[] = [];
  if (section.lines.length === 0) {
    body.push(
      <tr key="empty" className="empty-row">
        <td colSpan={span}>{emptyLabel}</td>
      </tr>,
    );
  } else if (groups) {
    // A group shows only when it has lines: an empty "Fixed assets" with a
    // zero total says nothing.
    for (const group of groups) {
      if ('summary' in group) {
        const lines = section.lines.filter((l) => l.group !== null && group.of.includes(l.group));
        if (lines.length > 0) {
          body.push(
            <StatementRow key={`s-${group.summary}`} className="summary-row" label={group.summary} amounts={sumLines(lines, width)} columns={columns} income={income} />,
          );
        }
      } else {
        const lines = section.lines.filter((l) => l.group === group.id);
        if (lines.length === 0) continue;
        body.push(
          <tr key={`g-${group.id}`} className="subgroup-title">
            <td colSpan={span}>{group.title}</td>
          </tr>,
          ...lines.map((line) => (
            <LineRow key={line.key} line={line} columns={columns} income={income} onOpenAccount={onOpenAccount} indented />
          )),
          <StatementRow key={`t-${group.id}`} className="group-total" label={group.total} amounts={sumLines(lines, width)} columns={columns} income={income} />,
        );
      }
    }
  } else {
    for (const line of section.lines) {
      body.push(<LineRow key={line.key} line={line} columns={columns} income={income} onOpenAccount={onOpenAccount} />);
    }
  }
  return (
    <tbody className="statement-section">
      <tr className="section-title">
        <td colSpan={span}>{title}</td>
      </tr>
      {body}
      <StatementRow className="subtotal-row" label={totalLabel} amounts={section.totals} columns={columns} income={income} dollars={dollars} />
    </tbody>
  );
}

const HIGHLIGHT_LOOK_MS = 100;
const HIGHLIGHT_LOOKS = 30;

export function HighlightNote({ label, note, onClear }: { label: string; note?: string; onClear: () => void }) {
  useEffect(() => {
    let looks = 0;
    const timer = window.setInterval(() => {
      looks += 1;
      const row = document.querySelector('table.statement tr.highlighted');
      if (row) row.scrollIntoView?.({ behavior: 'smooth', block: 'center' });
      if (row || looks >= HIGHLIGHT_LOOKS) window.clearInterval(timer);
    }, HIGHLIGHT_LOOK_MS);
    return () => window.clearInterval(timer);
  }, []);
  return (
    <div className="highlight-note no-print">
      <span className="highlight-swatch" aria-hidden="true" />
      <span>{note ?? `Highlighted: the accounts in “${label}”.`}</span>
      <button type="button" className="link-button" onClick={onClear}>
        Clear
      </button>
    </div>
  );
}

// --- CSV ------------------------------------------------------------------

function csvCells(columns: readonly Column[], amounts: readonly number[], income?: readonly number[]): CsvValue[] {
  return columnCells(columns, amounts, income).map((cell) =>
    'money' in cell ? centsForCsv(cell.money) : formatRatio(cell.ratio),
  );
}

export function statementCsvHeader(columns: readonly Column[]): CsvValue[] {
  return ['Section', 'Code', 'Account', ...columns.map((c) => (c.group ? `${c.group} ${c.label}` : c.label))];
}

export function statementCsvSection(
  title: string,
  section: MergedSection,
  columns: readonly Column[],
  income: readonly number[] | undefined,
  totalLabel: string,
): CsvValue[][] {
  return [
    ...section.lines.map((line) => [title, line.code ?? '', line.name, ...csvCells(columns, line.amounts, income)]),
    [title, '', totalLabel, ...csvCells(columns, section.totals, income)],
  ];
}

export function statementCsvRow(label: string, amounts: readonly number[], columns: readonly Column[], income?: readonly number[]): CsvValue[] {
  return ['', '', label, ...csvCells(columns, amounts, income)];
}
