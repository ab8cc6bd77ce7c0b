import { useMemo, useRef, useState } from 'react';
import { useCompany } from '../companyData';
import { formatDate } from '../format';
import { addPayee, loadAccounts, loadPayees, updatePayee, type AccountRow, type PayeeRow } from '../ledger';
import { errorText } from '../shell';
import { ContactListImport } from '../imports';
import { AccountPicker, Dialog, PageStatus, PinButton, SplitButton, Toast, useQuery, exportCsvOption } from '../ui';
import { exportRows } from './exportCsv';
import { PayeeRemovalDialog } from './PayeeRemovalDialog';
import '../ui/screens.css';
import './payees.css';

type Tab = 'all' | 'customer' | 'vendor' | 'other';

const TABS: [Tab, string][] = [
  ['all', 'All'],
  ['customer', 'Customers'],
  ['vendor', 'Vendors'],
  ['other', 'Other'],
];

export function payeeTypeLabel(p: Pick<PayeeRow, 'is_customer' | 'is_vendor'>): string {
  if (p.is_customer && p.is_vendor) return 'Customer & vendor';
  if (p.is_customer) return 'Customer';
  if (p.is_vendor) return 'Vendor';
  return 'Other';
}

function inTab(p: PayeeRow, tab: Tab): boolean {
  if (tab === 'customer') return p.is_customer === 1;
  if (tab === 'vendor') return p.is_vendor === 1;
  if (tab === 'other') return p.is_customer !== 1 && p.is_vendor !== 1;
  return true;
}

// Every payee: quick add by typing a name, and a small edit dialog.
export function PayeesPage() {
  const { company } = useCompany();
  const [reload, setReload] = useState(0);
  const [search, setSearch] = useState('');
  const [tab, setTab] = useState<Tab>('all');
  const [addError, setAddError] = useState<string | null>(null);
  const [toast, setToast] = useState<string | null>(null);
  const [importing, setImporting] = useState(false);
  const [editing, setEditing] = useState<PayeeRow | null>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  const state = useQuery(async () => {
    const [payees, accounts] = await Promise.all([loadPayees(), loadAccounts()]);
    return { payees, accounts };
  }, [reload], true);

  const payees = state.data?.payees ?? [];
  const text = search.trim().toLowerCase();
  const exact = text === '' ? undefined : payees.find((p) => p.name.toLowerCase() === text);
  const shown = useMemo(() => payees.filter((p) => inTab(p, tab) && p.name.toLowerCase().includes(text)), [payees, tab, text]);
  const accountName = (id: number | null) => state.data?.accounts.find((a) => a.id === id)?.name;

  const add = async () => {
    setAddError(null);
    try {
      const payee = await addPayee(search);
      setSearch('');
      setReload((n) => n + 1);
      setEditing(payee);
    } catch (e) {
      setAddError(errorText(e));
    }
  };

  const exportCsv = async () => {
    const rows = [
      ['Name', 'Type', 'Default category', 'Transactions', 'Last used', 'Active'],
      ...payees.map((p) => [
        p.name,
        payeeTypeLabel(p),
        accountName(p.default_account_id) ?? '',
        p.transaction_count ?? 0,
        p.last_used ? formatDate(p.last_used) : '',
        p.is_active ? 'Yes' : 'No',
      ]),
    ];
    const message = await exportRows(company.name, 'Payees', rows);
    if (message) setToast(message);
  };

  return (
    <div className="payees-page">
      <div className="page-header">
        <h1 className="page-title">Payees</h1>
        <PinButton />
        <span className="muted">{`${payees.length} payees`}</span>
        <span className="spacer" />
        <SplitButton
          label="New payee"
          onClick={() => searchRef.current?.focus()}
          menuLabel="Import or export payees"
          options={[
            { label: 'Import payees…', onSelect: () => setImporting(true) },
            exportCsvOption(state.status === 'ok', () => void exportCsv()),
          ]}
        />
      </div>
      {toast && <Toast message={toast} onDismiss={() => setToast(null)} />}
      {importing && (
        <ContactListImport
          role={null}
          onClose={(result) => {
            setImporting(false);
            if (result) {
              setToast(result);
              setReload((n) => n + 1);
            }
          }}
        />
      )}
      <div className="payees-toolbar">
        <input
          ref={searchRef}
          className="search-field"
          type="search"
          aria-label="Search payees"
          placeholder="Search payees, or type a new name to add it"
          value={search}
          onChange={(e) => setSearch(e.target.value)}
          onKeyDown={(e) => {
            if (e.key !== 'Enter') return;
            e.preventDefault();
            if (exact) setEditing(exact);
            else if (text !== '') void add();
          }}
        />
        <div className="tabs" role="tablist">
          {TABS.map(([id, label]) => (
            <button key={id} type="button" role="tab" aria-selected={tab === id} className={tab === id ? 'tab active' : 'tab'} onClick={() => setTab(id)}>
              {label}
            </button>
          ))}
        </div>
      </div>
      {addError && <p className="form-error">{addError}</p>}
      <PageStatus state={state} />
      {state.data &&
        (payees.length === 0 && text === '' ? (
          <p className="notice">No payees yet. Type a name above to add one, or enter a new name on an expense or deposit.</p>
        ) : (
          <div className="screen-card table-wrap">
            <table className="clickable-rows">
              <thead>
                <tr>
                  <th>Name</th>
                  <th>Type</th>
                  <th>Default category</th>
                  <th className="num">Transactions</th>
                  <th>Last used</th>
                  <th>Status</th>
                </tr>
              </thead>
              <tbody>
                {!exact && text !== '' && (
                  <tr className="add-row" onClick={() => void add()}>
                    <td colSpan={6}>{`+ Add “${search.trim()}” as a new payee`}</td>
                  </tr>
                )}
                {shown.map((p) => (
                  <tr key={p.id} onClick={() => setEditing(p)}>
                    <td>{p.name}</td>
                    <td>{payeeTypeLabel(p)}</td>
                    <td>{accountName(p.default_account_id) ?? <span className="muted">Last used</span>}</td>
                    <td className="num">{p.transaction_count ?? 0}</td>
                    <td>{p.last_used ? formatDate(p.last_used) : '—'}</td>
                    <td>{p.is_active ? 'Active' : <span className="muted">Inactive</span>}</td>
                  </tr>
                ))}
              </tbody>
            </table>
            {shown.length === 0 && <p className="notice">No payees match.</p>}
          </div>
        ))}
      {editing && state.data && (
        <PayeeEditDialog
          payee={editing}
          accounts={state.data.accounts}
          onClose={(changed) => {
            setEditing(null);
            if (changed) setReload((n) => n + 1);
          }}
        />
      )}
    </div>
  );
}

function PayeeEditDialog({ payee, accounts, onClose }: { payee: PayeeRow; accounts: AccountRow[]; onClose: (changed: boolean) => void }) {
  const [name, setName] = useState(payee.name);
  const [isCustomer, setIsCustomer] = useState(payee.is_customer === 1);
  const [isVendor, setIsVendor] = useState(payee.is_vendor === 1);
  const [category, setCategory] = useState<number | null>(payee.default_account_id);
  const [active, setActive] = useState(payee.is_active === 1);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [removing, setRemoving] = useState(false);

  const save = async () => {
    setBusy(true);
    setError(null);
    try {
      await updatePayee(payee.id, { name, isActive: active, defaultAccountId: category, isCustomer, isVendor });
      onClose(true);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog open onClose={() => onClose(false)} className="dialog payee-edit-dialog">
      <form
        onSubmit={(e) => {
          e.preventDefault();
          void save();
        }}
      >
        <h2 className="dialog-title">Edit payee</h2>
        <label className="field">
          <span>Name</span>
          <input data-autofocus value={name} onChange={(e) => setName(e.target.value)} />
        </label>
        <fieldset className="choices">
          <legend>Type</legend>
          <label className="check">
            <input type="checkbox" checked={isCustomer} onChange={(e) => setIsCustomer(e.target.checked)} />
            Customer (you invoice them)
          </label>
          <label className="check">
            <input type="checkbox" checked={isVendor} onChange={(e) => setIsVendor(e.target.checked)} />
            Vendor (you pay them)
          </label>
        </fieldset>
        <label className="field">
          <span>Default category</span>
          <AccountPicker
            accounts={accounts}
            value={category}
            onChange={setCategory}
            typeOrder={['expense', 'income', 'asset', 'liability', 'equity']}
            placeholder="None: use the last category"
            ariaLabel="Default category"
          />
        </label>
        <p className="hint">Filled in automatically on new expenses and deposits.</p>
        <label className="check">
          <input type="checkbox" checked={active} onChange={(e) => setActive(e.target.checked)} />
          Active (inactive payees are hidden from suggestions)
        </label>
        {error && (
          <p className="form-error" role="alert">
            {error}
          </p>
        )}
        <div className="dialog-buttons">
          <button type="button" className="secondary" onClick={() => setRemoving(true)}>
            Delete or merge…
          </button>
          <span className="spacer" />
          <button type="button" className="secondary" data-dismiss onClick={() => onClose(false)}>
            Cancel
          </button>
          <button type="submit" className="primary" disabled={busy}>
            Save
          </button>
        </div>
      </form>
      {removing && (
        <PayeeRemovalDialog
          payee={payee}
          role={null}
          onClose={(message) => {
            setRemoving(false);
            if (message) onClose(true);
          }}
        />
      )}
    </Dialog>
  );
}
