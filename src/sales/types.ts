// The transaction records as the back end's save_transaction reads them
// (camelCase keys), as far as sales documents fill them in.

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
  billedCostId?: number | null;
  billedTimeId?: number | null;
}

export interface ApplicationInput {
  invoiceId: number;
  amount: number;
}

export interface TransactionInput {
  kind: string;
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
}
