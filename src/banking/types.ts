// The records banking passes around: lines read from statement files, stored
// bank lines, what a file says about the bank's balance, and the few ledger
// rows the matching and suggesting code needs.

// One statement line as the readers make it and import_bank_lines stores it.
// `amount` is cents in the account's debit terms: money into a bank account
// (or a payment to a card) is positive.
export interface ImportedLine {
  date: string;
  amount: number;
  description: string;
  externalId: string;
  memo?: string | null;
  checkNumber?: string | null;
  payeeHint?: string | null;
  categoryHint?: string | null;
}

export interface DatedAmount {
  date: string;
  amount: number;
}

// What a reader makes of a file: the lines in file order, the rows it could
// not read (as sentences), and the bank's own balance when the file states
// one. CSV files also give the balance just before their oldest line.
export interface ParseResult {
  lines: ImportedLine[];
  problems: string[];
  bankBalance: DatedAmount | null;
  balanceBefore?: DatedAmount | null;
}

export type LineStatus = 'new' | 'added' | 'matched' | 'excluded';

// A stored bank line, as the banking reads load it.
export interface BankLine {
  id: number;
  account_id: number;
  external_id: string;
  date: string;
  amount: number;
  description: string;
  memo: string | null;
  check_number: string | null;
  status: LineStatus;
  transaction_id: number | null;
  import_id: number | null;
  category_hint: string | null;
  payee_hint: string | null;
  handled_at: string | null;
}

// A split of the account that no bank line of the account stands for yet:
// what a waiting line can still be matched to.
export interface Candidate {
  splitId: number;
  transactionId: number;
  date: string;
  amount: number;
  label: string;
  kind: string;
  // The two line ids of a pair that together make this transaction.
  lines?: [number, number];
  // Payments deposited together; the candidate carries the first one's fields.
  group?: Candidate[];
}

// An invoice or bill with something still owed on it.
export interface OpenDocument {
  id: number;
  payee_id: number | null;
  payee: string | null;
  number: string | null;
  date: string;
  open: number;
  control_id: number | null;
}

// The account columns banking reads.
export interface BankingAccount {
  id: number;
  name: string;
  type: string;
  subtype: string | null;
  is_active: number;
  account_last4?: string | null;
}

export interface BankingPayee {
  id: number;
  name: string;
  default_account_id?: number | null;
}

// A span of days, both ends included (ISO dates).
export interface DateWindow {
  from: string;
  to: string;
}
