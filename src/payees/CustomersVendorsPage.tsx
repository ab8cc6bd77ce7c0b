import { useEffect, useMemo, useState } from 'react';
import { useCompany } from '../companyData';
import { formatMoney, today } from '../format';
import { loadCustomers, loadVendors, removePayees, type PartyRow } from '../ledger';
import { termsLabel } from '../sales';
import { ContactListImport } from '../imports';
import { centsForCsv, ConfirmDialog, MoreMenu, PageStatus, PinButton, SplitButton, Toast, useQuery, useSpotState, withMember, exportCsvOption } from '../ui';
import { CustomerVendorForm } from './CustomerVendorForm';
import { exportRows } from './exportCsv';
import { ROLE_TEXTS, type PartyRole } from './roleTexts';
import '../ui/screens.css';
import './payees.css';

export interface CustomersVendorsPageProps {
  role?: PartyRole;
  onOpen: (id: number) => void;
  onNewDocument: (id: number) => void;
  onPay: (id: number) => void;
  // A customer's statement, where statements are shown.
  onStatement?: (id: number) => void;
  startNew?: boolean;
}

export function partyMatches(row: PartyRow, search: string): boolean {
  const words = search.toLowerCase().split(/\s+/).filter(Boolean);
  const text = [row.name, row.company_name, row.contact_name, row.email, row.phone, row.mobile, row.address, row.account_number]
    .filter(Boolean)
    .join(' ')
    .toLowerCase();
  return words.every((word) => text.includes(word));
}

// Customers or vendors with what they owe or are owed, bulk delete, and
// export.
export function CustomersVendorsPage({ role = 'customer', onOpen, onNewDocument, onPay, onStatement, startNew = false }: CustomersVendorsPageProps) {
  const words = ROLE_TEXTS[role];
  const lower = words.plural.toLowerCase();
  const { company } = useCompany();
  const [reload, setReload] = useState(0);
  const [showInactive, setShowInactive] = useSpotState('inactive', false);
  const [search, setSearch] = useSpotState('search', '');
  const [selected, setSelected] = useState<Set<number>>(new Set());
  const [toast, setToast] = useState<string | null>(null);
  const [importing, setImporting] = useState(false);
  const [form, setForm] = useState<{ row: PartyRow | null } | null>(startNew ? { row: null } : null);
  const [confirming, setConfirming] = useState(false);
  const [busy, setBusy] = useState(false);
  const state = useQuery(() => (role === 'customer' ? loadCustomers(today()) : loadVendors(today())), [role, reload], true);

  useEffect(() => setSelected(new Set()), [role]);

  const rows = state.data ?? [];
  const inactive = rows.filter((r) => r.is_active !== 1).length;
  const shown = useMemo(
    () => rows.filter((r) => (showInactive || r.is_active === 1) && partyMatches(r, search)),
    [rows, showInactive, search],
  );
  const allShownSelected = shown.length > 0 && shown.every((r) => selected.has(r.id));

  const toggle = (id: number, on: boolean) => setSelected((current) => withMember(current, id, on));

  const bulkDelete = async () => {
    setBusy(true);
    try {
      const { removed, kept } = await removePayees([...selected], role);
      const keptText =
        kept.length > 0
          ? ` ${kept.length} ${kept.length === 1 ? 'is' : 'are'} used on transactions, so ${kept.length === 1 ? 'it was' : 'they were'} kept; open one to make it inactive or merge it.`
          : '';
      setToast(`Deleted ${removed.length}.${keptText}`);
    } finally {
      setBusy(false);
      setConfirming(false);
      setSelected(new Set());
      setReload((n) => n + 1);
    }
  };

  const exportCsv = async () => {
    const header = ['Name', 'Company', 'Full name', 'Email', 'Phone', 'Mobile', 'Fax', 'Other', 'Website', 'Address'];
    const roleHeader = role === 'customer' ? ['Ship address'] : ['Account #', 'Track 1099'];
    const csv = [
      [...header, ...roleHeader, 'Terms', 'Notes', 'Open balance', 'Active'],
      ...rows.map((r) => [
        r.name,
        r.company_name,
        r.contact_name,
        r.email,
        r.phone,
        r.mobile,
        r.fax,
        r.other_phone,
        r.website,
        r.address,
        ...(role === 'customer' ? [r.ship_address] : [r.account_number, r.track_1099 ? 'Yes' : 'No']),
        r.terms_days === null ? '' : termsLabel(r.terms_days),
        r.notes,
        centsForCsv(r.open_balance),
        r.is_active ? 'Yes' : 'No',
      ]),
    ];
    const message = await exportRows(company.name, words.plural, csv);
    if (message) setToast(message);
  };

  const totals = shown.reduce((sum, r) => ({ open: sum.open + r.open_balance, overdue: sum.overdue + r.overdue }), { open: 0, overdue: 0 });
  const count = selected.size;
  const other = role === 'customer' ? 'vendors' : 'customers';

  return (
    <div className="parties-page">
      <div className="page-header">
        <h1 className="page-title">{words.plural}</h1>
        <PinButton />
        <span className="spacer" />
        {count > 0 && (
          <button type="button" className="secondary" data-writes onClick={() => setConfirming(true)}>
            {`Delete ${count} selected…`}
          </button>
        )}
        {inactive > 0 && (
          <label className="check">
            <input type="checkbox" checked={showInactive} onChange={(e) => setShowInactive(e.target.checked)} />
            {`Show inactive (${inactive})`}
          </label>
        )}
        <SplitButton
          label={`New ${words.singular}`}
          onClick={() => setForm({ row: null })}
          menuLabel={`Import or export ${lower}`}
          options={[
            { label: `Import ${lower}…`, onSelect: () => setImporting(true) },
            exportCsvOption(state.status === 'ok', () => void exportCsv()),
          ]}
        />
      </div>
      {toast && <Toast message={toast} onDismiss={() => setToast(null)} />}
      {importing && (
        <ContactListImport
          role={role}
          onClose={(result) => {
            setImporting(false);
            if (result) {
              setToast(result);
              setReload((n) => n + 1);
            }
          }}
        />
      )}
      {rows.length > 0 && (
        <input
          className="search-field"
          type="search"
          aria-label={`Search ${lower}`}
          placeholder={`Search ${lower} by name, email, phone, or address`}
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
      )}
      <PageStatus state={state} />
      {state.data &&
        (shown.length === 0 ? (
          <p className="notice">{search.trim() !== '' ? `No ${lower} match “${search}”.` : words.emptyList}</p>
        ) : (
          <div className="screen-card table-wrap">
            <table className="clickable-rows">
              <thead>
                <tr>
                  <th>
                    <input
                      type="checkbox"
                      aria-label={`Select all ${lower}`}
                      checked={allShownSelected}
                      onChange={(e) => setSelected(e.target.checked ? new Set(shown.map((r) => r.id)) : new Set())}
                    />
                  </th>
                  <th>Name</th>
                  <th>Email</th>
                  <th>Phone</th>
                  <th className="num" title={words.balanceHint}>
                    Open balance
                  </th>
                  <th className="num">Overdue</th>
                  <th />
                </tr>
              </thead>
              <tbody>
                {shown.map((r) => (
                  <tr key={r.id} onClick={() => onOpen(r.id)}>
                    <td onClick={(e) => e.stopPropagation()}>
                      <input type="checkbox" aria-label={`Select ${r.name}`} checked={selected.has(r.id)} onChange={(e) => toggle(r.id, e.target.checked)} />
                    </td>
                    <td>
                      {r.name}
                      {r.is_active !== 1 && <span className="badge tag">Inactive</span>}
                    </td>
                    <td>{r.email}</td>
                    <td>{r.phone || r.mobile}</td>
                    <td className={r.open_balance === 0 ? 'num muted' : 'num'}>{formatMoney(r.open_balance)}</td>
                    <td className={r.overdue > 0 ? 'num overdue' : 'num muted'}>{formatMoney(r.overdue)}</td>
                    <td onClick={(e) => e.stopPropagation()}>
                      <MoreMenu
                        label={`Actions for ${r.name}`}
                        items={[
                          { label: words.newDocument, onSelect: () => onNewDocument(r.id) },
                          ...(r.open_balance > 0 ? [{ label: words.payAction, onSelect: () => onPay(r.id) }] : []),
                          ...(onStatement ? [{ label: 'Statement', onSelect: () => onStatement(r.id) }] : []),
                          { label: 'Edit', onSelect: () => setForm({ row: r }) },
                        ]}
                      />
                    </td>
                  </tr>
                ))}
              </tbody>
              <tfoot>
                <tr>
                  <td />
                  <td colSpan={3}>Total</td>
                  <td className="num">{formatMoney(totals.open)}</td>
                  <td className="num">{formatMoney(totals.overdue)}</td>
                  <td />
                </tr>
              </tfoot>
            </table>
          </div>
        ))}
      {form && (
        <CustomerVendorForm
          role={role}
          customer={form.row}
          onClose={(message) => {
            setForm(null);
            if (message) {
              setToast(message);
              setReload((n) => n + 1);
            }
          }}
        />
      )}
      <ConfirmDialog
        open={confirming}
        danger
        busy={busy}
        title={`Delete ${count} ${count === 1 ? words.singular : lower}?`}
        confirmLabel="Delete"
        body={`Ones that aren't used anywhere are deleted. Any on transactions or bank rules are kept. Ones that are also ${other} just leave this list.`}
        onConfirm={() => void bulkDelete()}
        onCancel={() => setConfirming(false)}
      />
    </div>
  );
}
