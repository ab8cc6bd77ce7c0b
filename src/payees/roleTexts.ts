import type { AccountType } from '../ledger';

export type PartyRole = 'customer' | 'vendor';

export interface RoleTexts {
  plural: string;
  singular: string;
  Singular: string;
  newDocument: string;
  documentKind: string;
  payAction: string;
  payKind: string;
  emptyList: string;
  addressLabel: string;
  categoryLabel: string;
  categoryOrder: readonly AccountType[];
  categoryPlaceholder: string;
  balanceHint: string;
  totalLabel: string;
  documents: string;
}

export const ROLE_TEXTS: Readonly<Record<PartyRole, RoleTexts>> = {
  customer: {
    plural: 'Customers',
    singular: 'customer',
    Singular: 'Customer',
    newDocument: 'Invoice',
    documentKind: 'invoice',
    payAction: 'Receive payment',
    payKind: 'payment',
    emptyList: 'No customers yet. Add one to start sending invoices.',
    addressLabel: 'Billing address',
    categoryLabel: 'Default income category',
    categoryOrder: ['income', 'liability', 'asset', 'equity', 'expense'],
    categoryPlaceholder: 'None: use Sales',
    balanceHint: 'Still owed to you on invoices',
    totalLabel: 'Total invoiced',
    documents: 'invoices',
  },
  vendor: {
    plural: 'Vendors',
    singular: 'vendor',
    Singular: 'Vendor',
    newDocument: 'Bill',
    documentKind: 'bill',
    payAction: 'Pay bills',
    payKind: 'bill_payment',
    emptyList: 'No vendors yet. Add one to start entering bills.',
    addressLabel: 'Address',
    categoryLabel: 'Default expense category',
    categoryOrder: ['expense', 'asset', 'liability', 'equity', 'income'],
    categoryPlaceholder: 'None: use the last category',
    balanceHint: 'You still owe on bills',
    totalLabel: 'Total billed',
    documents: 'bills',
  },
};
