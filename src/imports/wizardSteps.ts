// The importers the moving-in page opens that live beside this one but are
// built separately: the account list, customer and vendor lists, the profit
// and loss by month, and invoices or bills since the start date. Until each
// lands, its step opens `StepComingSoon`, which says so; when it lands, only
// the line naming it here changes.
import { createElement, type ComponentType } from 'react';
import type { PayeeRole } from '../ledger';
import { StepComingSoon } from './StepComingSoon';

export interface ImporterProps {
  onClose: (result: string | null) => void;
}

export const AccountListImport: ComponentType<ImporterProps> = (props) =>
  createElement(StepComingSoon, { ...props, title: 'Import account list' });

export const ContactListImport: ComponentType<ImporterProps & { role: PayeeRole }> = ({ role, ...props }) =>
  createElement(StepComingSoon, { ...props, title: role === 'vendor' ? 'Import vendors' : 'Import customers' });

export const PlHistoryImport: ComponentType<ImporterProps> = (props) =>
  createElement(StepComingSoon, { ...props, title: 'Import Profit and Loss by Month' });

export const DocumentsImport: ComponentType<ImporterProps> = (props) =>
  createElement(StepComingSoon, { ...props, title: 'Import invoices or bills' });

// The kind an account name suggests (bank-file categories and trial-balance
// lines the books don't have yet); the account list import shares its own.
export function kindFromCategoryName(name: string): string | null {
  const n = name.toLowerCase();
  if (/cogs|cost of goods|cost of sales/.test(n)) return 'cogs';
  if (/fee|charge|interest|expense|cost/.test(n)) return null;
  if (/credit card|\bvisa\b|mastercard|\bamex\b|american express|discover card/.test(n)) return 'credit_card';
  if (/line of credit|\bloc\b/.test(n)) return 'line_of_credit';
  if (/\bloan\b|mortgage|note payable/.test(n)) return 'loan';
  if (/money market/.test(n)) return 'money_market';
  if (/receivable/.test(n)) return 'receivable';
  if (/\bpayable\b|liabilit|withholding/.test(n)) return 'other_liability';
  if (/dividend|distribution|owner's|owners|owner draw|shareholder|member draw/.test(n)) return 'equity';
  if (/saving/.test(n)) return 'savings';
  if (/petty cash|cash on hand|cash drawer/.test(n)) return 'cash';
  if (/checking|sweep|operating acc|bank account|\(\s*\d{4}\s*\)\s*$/.test(n)) return 'checking';
  return null;
}
