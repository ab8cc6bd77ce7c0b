import { today } from '../format';
import {
  defaultMoneyAccount,
  lastMoneyAccounts,
  loadAccounts,
  loadCustomers,
  loadPayees,
  loadTransaction,
  loadVendors,
  loadVoidInfo,
  type AccountRow,
  type PayeeRow,
  type SavedTransaction,
  type VoidInfo,
} from '../ledger';
import { DocumentTimeline, RecentList } from '../purchases';
import { PageStatus, useQuery } from '../ui';
import { BillForm } from './BillForm';
import { SalesFormLoader } from './SalesFormLoader';
import type { OpenPrintedInvoice } from './invoiceOutput';
import { ExpenseForm } from './ExpenseForm';
import { NotYetForm } from './NotYetForm';
import { PayBillsForm } from './PayBillsForm';
import { ReceivePaymentForm } from './ReceivePaymentForm';
import { RefundForm } from './RefundForm';
import { TransferForm } from './TransferForm';
import { VoidedTransactionView } from './VoidedTransactionView';

export interface FormPageTarget {
  kind: string;
  id: number | null;
  customerId: number | null;
  docId: number | null;
  accountId?: number | null;
  scheduleBill?: boolean;
  copyFromId?: number | null;
  fromEstimateId?: number | null;
  // A file dropped on a list, for the form to read.
  file?: File | string | null;
  key: number;
}

export interface NewFormOptions {
  docId?: number | null;
  scheduleBill?: boolean;
}

export interface TransactionFormPageProps {
  target: FormPageTarget;
  onClose: (message?: string | null) => void;
  onSaveAndNew: (message: string | null) => void;
  onOpenTransaction: (id: number) => void;
  // Opens an empty form of another kind for a payee (a credit to refund).
  onNewForm: (kind: string, payeeId: number | null, options?: NewFormOptions) => void;
  onCopy?: (id: number) => void;
  // Opens a saved invoice's printed page, to print it or e-mail it.
  onPrintInvoice?: OpenPrintedInvoice;
}

interface Loaded {
  accounts: AccountRow[];
  payees: PayeeRow[];
  editing: SavedTransaction | null;
  voided: VoidInfo | null;
  balances: Map<number, number>;
  cashDefault: number | null;
}

async function loadFormPage(target: FormPageTarget): Promise<Loaded> {
  const { kind, id } = target;
  const balancesOf =
    kind === 'payment' ? loadCustomers(today()) : kind === 'bill_payment' ? loadVendors(today()) : Promise.resolve([]);
  const [accounts, payees, txn, voided, parties, lastUsed] = await Promise.all([
    loadAccounts(),
    loadPayees(),
    id !== null ? loadTransaction(id) : Promise.resolve(null),
    id !== null ? loadVoidInfo(id) : Promise.resolve(null),
    balancesOf,
    lastMoneyAccounts(),
  ]);
  if (id !== null && !txn) throw new Error(`Transaction #${id} no longer exists.`);
  return {
    accounts,
    payees,
    editing: id !== null && txn ? { id, txn } : null,
    voided,
    balances: new Map(parties.map((p) => [p.id, p.open_balance])),
    cashDefault: target.accountId ?? defaultMoneyAccount(accounts, lastUsed, kind),
  };
}

// The page every transaction form is shown on: everything the form needs,
// read at once, the form of the kind, and the recent list beside it; a
// voided transaction shows as its void record instead.
export function TransactionFormPage({ target, onClose, onSaveAndNew, onOpenTransaction, onNewForm, onCopy, onPrintInvoice }: TransactionFormPageProps) {
  const state = useQuery(() => loadFormPage(target), [target.kind, target.id]);
  if (state.status !== 'ok') return <PageStatus state={state} />;
  const data = state.data;
  const close = (message?: string) => onClose(message ?? null);
  if (data.editing && data.voided) return <VoidedTransactionView id={data.editing.id} info={data.voided} onClose={close} />;

  const customers = data.payees.filter((p) => p.is_customer === 1);
  const vendors = data.payees.filter((p) => p.is_vendor === 1);
  const common = { accounts: data.accounts, editing: data.editing, onClose: close };
  let form;
  switch (target.kind) {
    case 'transfer':
      form = <TransferForm {...common} onSaveAndNew={onSaveAndNew} />;
      break;
    case 'payment':
      form = (
        <ReceivePaymentForm
          {...common}
          cashDefault={data.cashDefault}
          customers={customers}
          presetCustomerId={target.customerId}
          presetInvoiceId={target.docId}
          balances={data.balances}
          onSaveAndNew={onSaveAndNew}
        />
      );
      break;
    case 'refund':
    case 'vendor_refund': {
      const role = target.kind === 'refund' ? 'customer' : 'vendor';
      form = (
        <RefundForm
          {...common}
          role={role}
          cashDefault={data.cashDefault}
          parties={role === 'customer' ? customers : vendors}
          presetPartyId={target.customerId}
          presetCreditId={target.docId}
          onCreateCredit={(partyId) => onNewForm(role === 'customer' ? 'credit_memo' : 'vendor_credit', partyId)}
        />
      );
      break;
    }
    case 'expense':
    case 'deposit':
    case 'card_credit':
      form = <ExpenseForm {...common} kind={target.kind} payees={data.payees} cashDefault={data.cashDefault} onSaveAndNew={onSaveAndNew} />;
      break;
    case 'bill':
    case 'vendor_credit':
      form = (
        <BillForm
          {...common}
          kind={target.kind}
          payees={data.payees}
          presetVendorId={target.customerId}
          presetOrderId={target.docId}
          file={typeof target.file === 'string' ? target.file : null}
          onSaveAndNew={onSaveAndNew}
          onOpenTransaction={onOpenTransaction}
          onPayBill={(vendorId, billId, plan) => onNewForm('bill_payment', vendorId, { docId: billId, scheduleBill: plan })}
          onRecordRefund={(vendorId, creditId) => onNewForm('vendor_refund', vendorId, { docId: creditId })}
        />
      );
      break;
    case 'bill_payment':
      form = (
        <PayBillsForm
          {...common}
          vendors={vendors}
          balances={data.balances}
          cashDefault={data.cashDefault}
          presetVendorId={target.customerId}
          presetBillId={target.docId}
          scheduleBill={target.scheduleBill ?? false}
          onSaveAndNew={onSaveAndNew}
        />
      );
      break;
    case 'invoice':
    case 'credit_memo':
      form = (
        <SalesFormLoader
          {...common}
          mode={target.kind}
          payees={data.payees}
          presetCustomerId={target.customerId}
          copyFromId={target.copyFromId ?? null}
          fromEstimateId={target.fromEstimateId ?? null}
          onSaveAndNew={onSaveAndNew}
          onOpenTransaction={onOpenTransaction}
          onNewForm={onNewForm}
          onPrint={onPrintInvoice}
        />
      );
      break;
    default:
      form = <NotYetForm kind={target.kind} editing={data.editing} onClose={() => close()} />;
  }
  const documentTimeline = data.editing && (target.kind === 'invoice' || target.kind === 'bill');
  return (
    <div className="form-page">
      {form}
      {documentTimeline && data.editing && <DocumentTimeline documentId={data.editing.id} />}
      {!documentTimeline && (
        <RecentList kind={target.kind} currentId={data.editing?.id ?? null} onOpen={onOpenTransaction} onCopy={onCopy} />
      )}
    </div>
  );
}
