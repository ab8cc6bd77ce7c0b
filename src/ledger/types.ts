// A transaction as the front end builds it and the back end stores it: the
// header, its lines (debits positive, credits negative, in cents) and, for
// payments and credits, the documents it pays.

export interface SplitInput {
  id?: number;
  accountId: number;
  amount: number;
  memo?: string | null;
  quantity?: number | null;
  unitPrice?: number | null;
  taxable?: boolean | null;
  taxRateId?: number | null;
  productId?: number | null;
  projectId?: number | null;
  track1Id?: number | null;
  track2Id?: number | null;
  billableCustomerId?: number | null;
  billedInvoiceId?: number | null;
  billedCostId?: number | null;
  billedTimeId?: number | null;
  poLineId?: number | null;
  poQuantity?: number | null;
}

export interface ApplicationInput {
  invoiceId: number;
  amount: number;
}

export interface TransactionInput {
  kind?: string;
  date: string;
  reference?: string | null;
  memo?: string | null;
  payeeId?: number | null;
  dueDate?: string | null;
  shipTo?: string | null;
  delivery?: string | null;
  noTaxReason?: string | null;
  taxState?: string | null;
  splits: SplitInput[];
  applications?: ApplicationInput[];
  bankLineId?: number | null;
  billedLines?: number[];
}

// A transaction as lists show it: its header with the payee's name.
export interface TransactionHeading {
  id: number;
  kind: string;
  payee: string | null;
  date: string;
  reference: string | null;
  memo: string | null;
}

// A saved transaction as a form edits it.
export interface SavedTransaction {
  id: number;
  txn: TransactionInput;
}
