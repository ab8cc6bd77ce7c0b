import { useState } from 'react';
import { PayeeFilesPanel } from '../attachments';
import { formatDate, formatMoney, today } from '../format';
import {
  deletePayeeContact,
  kindLabel,
  loadCustomers,
  loadPayeeContacts,
  loadVendors,
  payeeTransactions,
  readCustomFields,
  savePayeeContact,
  type PayeeContact,
} from '../ledger';
import { ConfirmDialog, Dialog, PageStatus, SplitButton, Toast, useQuery, type MenuOption } from '../ui';
import { CustomerVendorForm } from './CustomerVendorForm';
import { activityCells, contactLine, contactProblem, detailLine } from './partyDetails';
import { PayeeNotesPanel } from './PayeeNotesPanel';
import { ROLE_TEXTS, type PartyRole } from './roleTexts';
import '../ui/screens.css';
import './payees.css';

export interface PartyPageProps {
  role: PartyRole;
  id: number;
  onBack: () => void;
  onNewDocument: (id: number) => void;
  onPay: (id: number) => void;
  onStatement?: (id: number) => void;
  onOpenTransaction: (id: number) => void;
}

const FILES_HINTS: Record<PartyRole, string> = {
  customer: 'Contracts, tax-exempt certificates, credit applications.',
  vendor: 'W-9s, certificates of insurance, contracts.',
};

async function loadParty(role: PartyRole, id: number) {
  const date = today();
  const [rows, activity] = await Promise.all([role === 'customer' ? loadCustomers(date) : loadVendors(date), payeeTransactions(id)]);
  return { row: rows.find((r) => r.id === id) ?? null, activity };
}

// A customer's or vendor's page: who they are, what they owe or are owed,
// their contacts, notes and files, and every transaction with them.
export function PartyPage({ role, id, onBack, onNewDocument, onPay, onStatement, onOpenTransaction }: PartyPageProps) {
  const words = ROLE_TEXTS[role];
  const [reload, setReload] = useState(0);
  const [editing, setEditing] = useState(false);
  const [toast, setToast] = useState<string | null>(null);
  const state = useQuery(() => loadParty(role, id), [role, id, reload], true);
  const back = (
    <button type="button" className="link-button back-link" onClick={onBack}>
      {`← ${words.plural}`}
    </button>
  );
  if (state.status !== 'ok' && !state.data) return <PageStatus state={state} />;
  const { row, activity } = state.data!;
  if (!row) {
    return (
      <div className="page party-page">
        {back}
        <p className="placeholder-line">{`${words.Singular} not found.`}</p>
      </div>
    );
  }
  const documents = activity.filter((t) => t.kind === words.documentKind);
  const menu: MenuOption[] = [
    ...(row.open_balance > 0 ? [{ label: words.payAction, onSelect: () => onPay(id) }] : []),
    ...(role === 'customer' && onStatement ? [{ label: 'Statement', onSelect: () => onStatement(id) }] : []),
    { label: `Edit ${words.singular}`, onSelect: () => setEditing(true) },
  ];
  const details = detailLine(row, readCustomFields(row));
  const contacts = contactLine(row);
  return (
    <div className="page party-page">
      {back}
      <div className="page-header">
        <div>
          <h1 className="page-title">
            {row.name} {row.is_active !== 1 && <span className="tag">Inactive</span>}
          </h1>
          {(row.company_name || row.contact_name) && (
            <p className="party-details">{[row.company_name, row.contact_name ? `Contact: ${row.contact_name}` : null].filter(Boolean).join(' · ')}</p>
          )}
          {contacts.length > 0 && <p className="party-details">{contacts.join(' · ')}</p>}
          {details.length > 0 && <p className="party-details">{details.join(' · ')}</p>}
          {row.ship_address ? (
            <div className="field-row">
              <div>
                <strong>Billing</strong>
                <p className="address">{row.address}</p>
              </div>
              <div>
                <strong>Shipping</strong>
                <p className="address">{row.ship_address}</p>
              </div>
            </div>
          ) : (
            row.address && <p className="address">{row.address}</p>
          )}
        </div>
        <span className="spacer" />
        <SplitButton label={`New ${words.newDocument.toLowerCase()}`} onClick={() => onNewDocument(id)} options={menu} menuLabel={`More for ${row.name}`} />
      </div>
      <div className="stat-cards">
        <div className="stat-card">
          <span className="stat-label">Open balance</span>
          <span className="stat-value">{`$${formatMoney(row.open_balance)}`}</span>
          <span className="stat-hint">{words.balanceHint}</span>
        </div>
        <div className={row.overdue > 0 ? 'stat-card bad' : 'stat-card'}>
          <span className="stat-label">Overdue</span>
          <span className="stat-value">{`$${formatMoney(row.overdue)}`}</span>
          <span className="stat-hint">Past the due date</span>
        </div>
        <div className="stat-card">
          <span className="stat-label">{words.totalLabel}</span>
          <span className="stat-value">{`$${formatMoney(documents.reduce((sum, t) => sum + t.total, 0))}`}</span>
          <span className="stat-hint">{`${documents.length} ${words.documents}, all time`}</span>
        </div>
      </div>
      {row.notes && <p className="party-notes">{row.notes}</p>}
      <ContactsPanel role={role} payeeId={id} />
      <PayeeNotesPanel payeeId={id} />
      <PayeeFilesPanel payeeId={id} hint={FILES_HINTS[role]} />
      <section className="card" aria-label="Activity">
        <h2>Activity</h2>
        {activity.length === 0 ? (
          <p className="placeholder-line">{`No ${words.documents} or payments yet.`}</p>
        ) : (
          <table className="data-table">
            <thead>
              <tr>
                <th>Date</th>
                <th>Type</th>
                <th>No.</th>
                <th>Due</th>
                <th className="num">Amount</th>
                <th className="num">Balance</th>
                <th>Status</th>
              </tr>
            </thead>
            <tbody>
              {activity.map((t) => {
                const cells = activityCells(t, today());
                return (
                  <tr key={t.id} className="clickable" onClick={() => onOpenTransaction(t.id)}>
                    <td>{formatDate(t.date)}</td>
                    <td>{kindLabel(t.kind)}</td>
                    <td>{t.reference ?? ''}</td>
                    <td>{t.due_date ? formatDate(t.due_date) : ''}</td>
                    <td className="num">{formatMoney(t.total)}</td>
                    <td className="num">{cells.balance}</td>
                    <td>{cells.status}</td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        )}
      </section>
      {editing && (
        <CustomerVendorForm
          role={role}
          customer={row}
          onClose={(message, _id, removed) => {
            setEditing(false);
            if (removed) return onBack();
            if (message) {
              setToast(message);
              setReload((n) => n + 1);
            }
          }}
        />
      )}
      {toast && <Toast message={toast} onDismiss={() => setToast(null)} />}
    </div>
  );
}

interface ContactDraft {
  id: number | null;
  name: string;
  title: string;
  email: string;
  phone: string;
  getsInvoices: boolean;
  notes: string;
}

const draftOf = (c: PayeeContact | null): ContactDraft => ({
  id: c?.id ?? null,
  name: c?.name ?? '',
  title: c?.title ?? '',
  email: c?.email ?? '',
  phone: c?.phone ?? '',
  getsInvoices: Boolean(c?.gets_invoices),
  notes: c?.notes ?? '',
});

function ContactsPanel({ role, payeeId }: { role: PartyRole; payeeId: number }) {
  const [reload, setReload] = useState(0);
  const state = useQuery(() => loadPayeeContacts(payeeId), [payeeId, reload], true);
  const [draft, setDraft] = useState<ContactDraft | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [removing, setRemoving] = useState<PayeeContact | null>(null);
  const contacts = state.data ?? [];
  const save = async () => {
    if (!draft) return;
    const problem = contactProblem(draft);
    if (problem) return setError(problem);
    try {
      await savePayeeContact(payeeId, draft.id, draft);
      setDraft(null);
      setReload((n) => n + 1);
    } catch (e) {
      setError(String(e));
    }
  };
  const field = (label: string, key: 'name' | 'title' | 'email' | 'phone' | 'notes', placeholder?: string) => (
    <label className="field">
      <span>{label}</span>
      <input value={draft![key]} placeholder={placeholder} onChange={(e) => setDraft({ ...draft!, [key]: e.target.value })} />
    </label>
  );
  return (
    <section className="card contacts-panel" aria-label="Contacts">
      <div className="page-header">
        <h2>Contacts</h2>
        <span className="muted">{contacts.length}</span>
        <span className="spacer" />
        <button type="button" className="link-button" onClick={() => { setError(null); setDraft(draftOf(null)); }}>
          + Add contact
        </button>
      </div>
      {contacts.length === 0 && <p className="muted">People to reach there, with their title, email, and phone.</p>}
      {contacts.map((c) => (
        <div key={c.id} className="contact-card">
          <strong>{c.name}</strong>
          {c.title && ` · ${c.title}`}
          {role === 'customer' && c.gets_invoices === 1 && <span className="badge">Gets invoices</span>}
          {(c.email || c.phone) && (
            <p>
              {c.email && <a href={`mailto:${c.email}`}>{c.email}</a>}
              {c.email && c.phone && ' · '}
              {c.phone}
            </p>
          )}
          {c.notes && <p className="muted">{c.notes}</p>}
          <button type="button" className="link-button" onClick={() => { setError(null); setDraft(draftOf(c)); }}>
            Edit
          </button>{' '}
          <button type="button" className="link-button" onClick={() => setRemoving(c)}>
            Remove
          </button>
        </div>
      ))}
      {draft && (
        <Dialog open onClose={() => setDraft(null)} className="dialog contact-dialog">
          <h2 className="dialog-title">{draft.id === null ? 'Add contact' : 'Edit contact'}</h2>
          <div className="dialog-body">
            {field('Name', 'name', 'Jordan Lee')}
            {field('Job title', 'title', 'e.g. Accounts payable')}
            {field('Email', 'email')}
            {field('Phone', 'phone')}
            {role === 'customer' && (
              <label className="check">
                <input type="checkbox" checked={draft.getsInvoices} onChange={(e) => setDraft({ ...draft, getsInvoices: e.target.checked })} /> Send them
                invoices and statements by email
              </label>
            )}
            {field('Notes', 'notes', 'Optional')}
            {error && (
              <p className="form-error" role="alert">
                {error}
              </p>
            )}
          </div>
          <div className="dialog-buttons">
            <button type="button" className="secondary" onClick={() => setDraft(null)}>
              Cancel
            </button>
            <button type="button" className="primary" onClick={() => void save()}>
              Save
            </button>
          </div>
        </Dialog>
      )}
      <ConfirmDialog
        open={removing !== null}
        danger
        title={`Remove ${removing?.name ?? ''}?`}
        confirmLabel="Remove"
        body={<p>{`They're taken off this ${role}'s contacts.`}</p>}
        onConfirm={async () => {
          if (removing) await deletePayeeContact(removing.id);
          setRemoving(null);
          setReload((n) => n + 1);
        }}
        onCancel={() => setRemoving(null)}
      />
    </section>
  );
}
