// "Check my books": the back end looks for damage the save rules should
// never let in; these are the words each issue is shown with.
import { formatDate, formatMoney } from '../format';
import { invoke } from '../shell';
import { TRANSACTION_KIND_LABELS } from './vocabulary';

export interface BooksIssue {
  kind: 'out_of_range' | 'unbalanced' | 'overapplied' | 'mismatched' | 'late_reconciled' | 'no_main';
  transactionId: number;
  txnKind: string;
  reference: string | null;
  payee: string | null;
  date: string;
  amount: number;
  otherId: number | null;
  otherKind: string | null;
  otherReference: string | null;
  account: string | null;
  statementDate: string | null;
}

export const checkBooks = () => invoke<BooksIssue[]>('check_books');

export function issueTitle(issue: BooksIssue): string {
  const label = TRANSACTION_KIND_LABELS[issue.txnKind] ?? issue.txnKind;
  const reference = issue.reference?.trim();
  return [reference ? `${label} ${reference}` : label, issue.payee, formatDate(issue.date)].filter(Boolean).join(' · ');
}

const APPLYING = new Set(['payment', 'bill_payment', 'credit_memo', 'refund', 'vendor_credit', 'vendor_refund']);

const MAIN_LINE: Readonly<Record<string, string>> = {
  expense: 'bank or credit card',
  deposit: 'bank account',
  card_credit: 'credit card',
  bill: 'Accounts Payable',
  vendor_credit: 'Accounts Payable',
  invoice: 'Accounts Receivable',
  credit_memo: 'Accounts Receivable',
};

export function issueDetail(issue: BooksIssue): string {
  const amount = formatMoney(Math.abs(issue.amount));
  switch (issue.kind) {
    case 'out_of_range':
      return issue.account
        ? `Its ${issue.account} line of ${amount} takes that account's totals beyond what can be added up, so its balance can't be shown.`
        : `Its lines, the largest ${amount}, add up beyond what can be counted.`;
    case 'unbalanced':
      return `Debits and credits are ${amount} apart.`;
    case 'overapplied':
      return APPLYING.has(issue.txnKind)
        ? `Applied ${amount} more than its total.`
        : `Paid or credited ${amount} more than its total.`;
    case 'late_reconciled':
      return `Reconciled in ${issue.account ?? 'an account'} on the ${
        issue.statementDate ? formatDate(issue.statementDate) : 'earlier'
      } statement, but dated after it.`;
    case 'no_main':
      return `Has no ${MAIN_LINE[issue.txnKind] ?? "account it's for"} line, so it can't open as entered.`;
    case 'mismatched': {
      const label = issue.otherKind ? TRANSACTION_KIND_LABELS[issue.otherKind] ?? issue.otherKind : null;
      const document = label ? (issue.otherReference ? `${label} ${issue.otherReference}` : label) : 'a document';
      return `Applied to ${document}, which it can't pay.`;
    }
    default:
      return '';
  }
}

export const thingsToFix = (n: number) => (n === 1 ? '1 thing' : `${n} things`);
