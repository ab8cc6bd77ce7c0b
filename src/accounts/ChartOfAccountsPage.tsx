import { useMemo, useState } from 'react';
import { useReadOnly } from '../companyData';
import { formatMoney } from '../format';
import { ACCOUNT_CLASSES, CLASS_LABELS, classSign, loadAccounts, mergeAccounts, type AccountRow } from '../ledger';
import { accountTotals } from '../reports';
import { errorText } from '../shell';
import type { ReactNode } from 'react';
import { ACCOUNT_SUBTYPE_SHORT, ConfirmDialog, PageStatus, PinButton, Toast, useQuery } from '../ui';
import { AccountEditor } from './AccountEditor';
import '../ui/screens.css';
import './accounts.css';

const DETAIL_TAGS: Readonly<Record<string, string>> = {
  other_income: 'Other income',
  other_expense: 'Other expense',
  inventory: 'Inventory',
  materials: 'Inventory purchases',
};

export function accountMatches(account: Pick<AccountRow, 'code' | 'name'>, search: string): boolean {
  const words = search.toLowerCase().split(/\s+/).filter(Boolean);
  const text = `${account.code ?? ''} ${account.name}`.toLowerCase();
  return words.every((word) => text.includes(word));
}

interface Duplicates {
  noun: string;
  accounts: AccountRow[];
  keep: AccountRow;
}

// Two or more active receivable (or payable) accounts: the one to keep is
// the one with the largest balance, the first in chart order on a tie.
export function duplicateControlAccounts(accounts: readonly AccountRow[], balances: ReadonlyMap<number, number>): Duplicates[] {
  const found: Duplicates[] = [];
  for (const [subtype, noun] of [['receivable', 'Accounts Receivable'], ['payable', 'Accounts Payable']] as const) {
    const list = accounts.filter((a) => a.subtype === subtype && a.is_active === 1);
    if (list.length < 2) continue;
    const keep = list.reduce((best, a) => (Math.abs(balances.get(a.id) ?? 0) > Math.abs(balances.get(best.id) ?? 0) ? a : best));
    found.push({ noun, accounts: list, keep });
  }
  return found;
}

export interface ChartOfAccountsPageProps {
  onOpenRegister: (accountId: number) => void;
  // The account-list import dialog; the importers sit above this page.
  importAccountList?: (onClose: (result: string | null) => void) => ReactNode;
}

export function ChartOfAccountsPage({ onOpenRegister, importAccountList }: ChartOfAccountsPageProps) {
  const { readOnly } = useReadOnly();
  const [reload, setReload] = useState(0);
  const [search, setSearch] = useState('');
  const [showInactive, setShowInactive] = useState(false);
  const [toast, setToast] = useState<{ text: string; error?: boolean } | null>(null);
  const [editor, setEditor] = useState<{ account: AccountRow | null } | null>(null);
  const [merging, setMerging] = useState<Duplicates | null>(null);
  const [busy, setBusy] = useState(false);
  const [importing, setImporting] = useState(false);
  const state = useQuery(async () => {
    const [totals, accounts] = await Promise.all([accountTotals(), loadAccounts()]);
    return { accounts, balances: new Map(totals.map((t) => [t.id, t.balance])) };
  }, [reload], true);

  const duplicates = useMemo(() => (state.data ? duplicateControlAccounts(state.data.accounts, state.data.balances) : []), [state.data]);

  const mergeDuplicates = async (group: Duplicates) => {
    setBusy(true);
    try {
      for (const account of group.accounts) if (account.id !== group.keep.id) await mergeAccounts(account.id, group.keep.id);
      setToast({ text: `Merged into ${group.keep.name}.` });
    } catch (e) {
      // Merges already done stay; the rest wait. Say which one failed.
      setToast({ text: errorText(e), error: true });
    } finally {
      setBusy(false);
      setMerging(null);
      setReload((n) => n + 1);
    }
  };

  const closeEditor = (message: string | null) => {
    setEditor(null);
    if (message) {
      setToast({ text: message });
      setReload((n) => n + 1);
    }
  };

  const accounts = state.data?.accounts ?? [];
  const inactive = accounts.filter((a) => a.is_active !== 1).length;
  const shown = accounts.filter((a) => (showInactive || a.is_active === 1) && accountMatches(a, search));

  return (
    <div className="chart-page">
      <div className="page-header">
        <h1 className="page-title">Chart of Accounts</h1>
        <PinButton />
        <span className="spacer" />
        <input className="search-field" type="search" aria-label="Find an account" placeholder="Find an account…" value={search} onChange={(e) => setSearch(e.target.value)} />
        {inactive > 0 && (
          <label className="check">
            <input type="checkbox" checked={showInactive} onChange={(e) => setShowInactive(e.target.checked)} />
            {`Show inactive (${inactive})`}
          </label>
        )}
        {!readOnly && (
          <>
            {importAccountList && (
              <button type="button" className="secondary" onClick={() => setImporting(true)}>
                Import
              </button>
            )}
            <button type="button" className="primary" onClick={() => setEditor({ account: null })}>
              New account
            </button>
          </>
        )}
      </div>
      {toast && <Toast message={toast.text} error={toast.error} onDismiss={() => setToast(null)} />}
      <PageStatus state={state} />
      {duplicates.map((group) => (
        <p key={group.noun} className="notice duplicate-notice">
          {`You have ${group.accounts.length} ${group.noun} accounts (${group.accounts.map((a) => a.name).join(', ')}); there should be one. `}
          {!readOnly && (
            <button type="button" className="link-button" onClick={() => setMerging(group)}>
              {`Merge them into ${group.keep.name}`}
            </button>
          )}
        </p>
      ))}
      {state.data &&
        (shown.length === 0 && search.trim() !== '' ? (
          <p className="notice">{`No accounts match “${search}”.`}</p>
        ) : (
          <div className="screen-card table-wrap">
            <table className="clickable-rows">
              <thead>
                <tr>
                  <th>Code</th>
                  <th>Name</th>
                  <th className="num">Balance</th>
                  <th />
                </tr>
              </thead>
              <tbody>
                {ACCOUNT_CLASSES.map((type) => {
                  const group = shown.filter((a) => a.type === type);
                  if (group.length === 0) return null;
                  return [
                    <tr key={type} className="group-row">
                      <td colSpan={4}>{CLASS_LABELS[type]}</td>
                    </tr>,
                    ...group.map((account) => {
                      const balance = (state.data!.balances.get(account.id) ?? 0) * classSign(account.type);
                      return (
                        <tr key={account.id} onClick={() => onOpenRegister(account.id)}>
                          <td>{account.code}</td>
                          <td>
                            {account.name}
                            {account.subtype && <span className="badge tag">{ACCOUNT_SUBTYPE_SHORT[account.subtype]}</span>}
                            {account.cost_of_sales === 1 && <span className="badge tag">Cost of goods sold</span>}
                            {account.detail && DETAIL_TAGS[account.detail] && <span className="badge tag">{DETAIL_TAGS[account.detail]}</span>}
                            {account.is_active !== 1 && <span className="badge tag">Inactive</span>}
                          </td>
                          <td className={balance === 0 ? 'num muted' : 'num'}>{formatMoney(balance)}</td>
                          <td>
                            <button
                              type="button"
                              className="link-button"
                              onClick={(e) => {
                                e.stopPropagation();
                                setEditor({ account });
                              }}
                            >
                              Edit
                            </button>
                          </td>
                        </tr>
                      );
                    }),
                  ];
                })}
              </tbody>
            </table>
          </div>
        ))}
      {editor && <AccountEditor account={editor.account} accounts={accounts} onClose={closeEditor} />}
      {importing &&
        importAccountList?.((result) => {
          setImporting(false);
          closeEditor(result);
        })}
      <ConfirmDialog
        open={merging !== null}
        danger
        busy={busy}
        title={`Merge into ${merging?.keep.name ?? ''}?`}
        confirmLabel="Merge — can't be undone"
        body={
          merging
            ? (() => {
                const names = merging.accounts.filter((a) => a.id !== merging.keep.id).map((a) => a.name);
                return `Everything recorded in ${names.join(', ')} moves to ${merging.keep.name}, and ${
                  names.length === 1 ? 'that account is' : 'those accounts are'
                } removed. Balances and reports stay the same; this can't be undone.`;
              })()
            : ''
        }
        onConfirm={() => merging && void mergeDuplicates(merging)}
        onCancel={() => setMerging(null)}
      />
    </div>
  );
}
