import { useEffect, useState } from 'react';
import { loadSettings, saveSetting } from '../companyData';
import { formatMoney, parseMoney } from '../format';
import { loadAccounts, readCustomFields, saveCustomerOrVendor, type AccountRow, type PartyForm, type PayeeRow } from '../ledger';
import { formatRatePpm, loadTaxRates, type TaxRate } from '../sales';
import { bankAccountProblem, isEncryptedValue, LockedValueInput, MaskedInput } from '../secure';
import { errorText } from '../shell';
import { AccountPicker, Dialog, HelpDot } from '../ui';
import { PayeeRemovalDialog } from './PayeeRemovalDialog';
import { ROLE_TEXTS, type PartyRole } from './roleTexts';
import { TermsSelect } from './TermsSelect';

export interface CustomerVendorFormProps {
  role?: PartyRole;
  customer: PayeeRow | null;
  initialName?: string;
  onClose: (message: string | null, id?: number, removed?: boolean) => void;
}

function offeredFields(value: string | undefined): string[] {
  try {
    const parsed: unknown = JSON.parse(value ?? '');
    return Array.isArray(parsed) ? parsed.filter((x): x is string => typeof x === 'string') : [];
  } catch {
    return [];
  }
}

function startingForm(payee: PayeeRow | null, role: PartyRole, initialName: string): PartyForm {
  const text = (value: unknown) => (typeof value === 'string' ? value : '');
  return {
    name: payee?.name ?? initialName,
    email: text(payee?.email),
    phone: text(payee?.phone),
    address: text(payee?.address),
    termsDays: payee ? payee.terms_days : role === 'customer' ? 0 : 30,
    notes: text(payee?.notes),
    isActive: payee ? payee.is_active === 1 : true,
    defaultAccountId: payee?.default_account_id ?? null,
    taxExempt: payee?.tax_exempt === 1,
    taxRateId: payee?.tax_rate_id ?? null,
    companyName: text(payee?.company_name),
    contactName: text(payee?.contact_name),
    mobile: text(payee?.mobile),
    fax: text(payee?.fax),
    otherPhone: text(payee?.other_phone),
    website: text(payee?.website),
    checkName: text(payee?.check_name),
    customFields: payee ? readCustomFields(payee) : {},
    ccEmail: text(payee?.cc_email),
    shipAddress: text(payee?.ship_address),
    creditLimit: payee?.credit_limit ?? null,
    track1099: payee?.track_1099 === 1,
    taxId: text(payee?.tax_id),
    accountNumber: text(payee?.account_number),
    bankRouting: text(payee?.bank_routing),
    bankAccount: text(payee?.bank_account),
    bankType: payee?.bank_type ?? null,
  };
}

// The full set of a customer's or vendor's details.
export function CustomerVendorForm({ role = 'customer', customer, initialName = '', onClose }: CustomerVendorFormProps) {
  const words = ROLE_TEXTS[role];
  const [form, setForm] = useState<PartyForm>(() => startingForm(customer, role, initialName));
  const [creditLimit, setCreditLimit] = useState(customer?.credit_limit != null ? formatMoney(customer.credit_limit, false) : '');
  const [shipSame, setShipSame] = useState(!customer?.ship_address);
  const [showNumbers, setShowNumbers] = useState(false);
  const [accounts, setAccounts] = useState<AccountRow[]>([]);
  const [rates, setRates] = useState<TaxRate[]>([]);
  const [offered, setOffered] = useState<string[]>([]);
  const [addingField, setAddingField] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [removing, setRemoving] = useState(false);
  const set = (change: Partial<PartyForm>) => setForm((f) => ({ ...f, ...change }));

  useEffect(() => {
    let live = true;
    void loadAccounts().then((list) => live && setAccounts(list), () => undefined);
    if (role === 'customer') {
      void loadTaxRates().then((list) => live && setRates(list), () => undefined);
      void loadSettings().then((settings) => live && setOffered(offeredFields(settings.customer_custom_fields)), () => undefined);
    }
    return () => {
      live = false;
    };
  }, [role]);

  const saveOffered = async (list: string[]) => {
    try {
      await saveSetting('customer_custom_fields', list.length > 0 ? JSON.stringify(list) : null);
      setOffered(list);
    } catch (e) {
      setError(errorText(e));
    }
  };

  const addField = async () => {
    const name = (addingField ?? '').trim();
    const listed = [...offered, ...Object.keys(form.customFields)];
    if (name !== '' && !listed.some((f) => f.toLowerCase() === name.toLowerCase())) await saveOffered([...offered, name]);
    setAddingField(null);
  };

  const save = async () => {
    setError(null);
    if (form.name.trim() === '') return setError(`${words.Singular} name is required.`);
    const limit = creditLimit.trim() === '' ? null : parseMoney(creditLimit);
    if (creditLimit.trim() !== '' && limit === null) return setError('Enter a credit limit like 5000, or leave it blank.');
    if (role === 'vendor' && !isEncryptedValue(form.bankAccount)) {
      const problem = bankAccountProblem(form.bankRouting, form.bankAccount);
      if (problem) {
        setShowNumbers(true);
        return setError(problem);
      }
    }
    setBusy(true);
    try {
      const id = await saveCustomerOrVendor(
        customer?.id ?? null,
        {
          ...form,
          creditLimit: limit,
          checkName: form.checkName.trim() === form.name.trim() ? '' : form.checkName,
          shipAddress: shipSame ? '' : form.shipAddress,
        },
        role,
      );
      onClose(customer ? `Saved ${form.name.trim()}.` : `Added ${form.name.trim()}.`, id);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  const input = (label: string, field: keyof PartyForm, placeholder?: string, size: '' | ' wide' | ' narrow' = '') => (
    <label className={`field${size}`}>
      <span>{label}</span>
      <input placeholder={placeholder} value={String(form[field] ?? '')} onChange={(e) => set({ [field]: e.target.value } as Partial<PartyForm>)} />
    </label>
  );

  const customFieldNames = [...offered, ...Object.keys(form.customFields).filter((f) => !offered.includes(f))];
  const ratesShown = rates.filter((r) => r.is_active === 1 || r.id === form.taxRateId);
  const typedNumbers = form.bankRouting !== '' || form.bankAccount !== '';

  return (
    <Dialog open onClose={() => onClose(null)} className="dialog party-form">
      <form
        onSubmit={(e) => {
          e.preventDefault();
          void save();
        }}
      >
        <h2 className="dialog-title">{customer ? `Edit ${customer.name}` : `New ${words.singular}`}</h2>
        <h3>Name and contact</h3>
        <label className="field">
          <span>{`${words.Singular} name`}</span>
          <input data-autofocus placeholder="As it shows in your lists" value={form.name} onChange={(e) => set({ name: e.target.value })} />
        </label>
        <div className="field-row">
          {input('Company name', 'companyName', 'Legal name, if different')}
          {input('Contact person', 'contactName', 'Who to ask for')}
        </div>
        {input('Name on checks', 'checkName', form.name.trim() || 'Same as the name')}
        <div className="field-row">
          {input('Email', 'email', 'Separate several with commas', ' wide')}
          {input('Phone', 'phone', undefined, ' narrow')}
          {input('Mobile', 'mobile', undefined, ' narrow')}
        </div>
        <div className="field-row">
          {input('Fax', 'fax')}
          {input('Other phone', 'otherPhone')}
          {input('Website', 'website', 'example.com')}
        </div>
        {role === 'customer' && input('Cc on invoices and statements', 'ccEmail', 'Also sent a copy')}
        <h3>{role === 'customer' ? 'Addresses' : 'Address'}</h3>
        <label className="field">
          <span>{words.addressLabel}</span>
          <textarea rows={3} value={form.address} onChange={(e) => set({ address: e.target.value })} />
        </label>
        {role === 'customer' && (
          <>
            <label className="check">
              <input type="checkbox" checked={shipSame} onChange={(e) => setShipSame(e.target.checked)} />
              Shipping address is the same
            </label>
            {!shipSame && (
              <label className="field">
                <span>Shipping address</span>
                <textarea rows={3} value={form.shipAddress} onChange={(e) => set({ shipAddress: e.target.value })} />
              </label>
            )}
          </>
        )}
        <h3>Payments</h3>
        <div className="field-row">
          <label className="field">
            <span>Payment terms</span>
            <TermsSelect value={form.termsDays} onChange={(days) => set({ termsDays: days })} />
          </label>
          <label className="field">
            <span>{words.categoryLabel}</span>
            <AccountPicker
              accounts={accounts}
              value={form.defaultAccountId}
              onChange={(id) => set({ defaultAccountId: id })}
              typeOrder={words.categoryOrder}
              placeholder={words.categoryPlaceholder}
              ariaLabel={words.categoryLabel}
            />
          </label>
        </div>
        {role === 'customer' ? (
          <div className="field-row">
            <label className="field narrow">
              <span>Credit limit</span>
              <input inputMode="decimal" placeholder="None" value={creditLimit} onChange={(e) => setCreditLimit(e.target.value)} />
            </label>
            <label className="field">
              <span>Sales tax</span>
              <select
                value={form.taxExempt ? 'exempt' : form.taxRateId === null ? '' : String(form.taxRateId)}
                onChange={(e) =>
                  e.target.value === 'exempt'
                    ? set({ taxExempt: true, taxRateId: null })
                    : set({ taxExempt: false, taxRateId: e.target.value === '' ? null : Number(e.target.value) })
                }
              >
                <option value="">Company default</option>
                {ratesShown.map((r) => (
                  <option key={r.id} value={r.id}>
                    {r.is_auto ? `${r.name} (by address)` : `${r.name} (${formatRatePpm(r.rate_ppm)})`}
                  </option>
                ))}
                <option value="exempt">Tax exempt</option>
              </select>
            </label>
          </div>
        ) : (
          <>
            {input('Your account number with them', 'accountNumber', "Printed on checks' memo line")}
            <label className="check">
              <input type="checkbox" checked={form.track1099} onChange={(e) => set({ track1099: e.target.checked })} />
              Track for 1099 (contractors, rent, legal and other services)
            </label>
            {(form.track1099 || form.taxId !== '') && (
              <label className="field">
                <span>Tax ID (SSN or EIN, for the 1099)</span>
                {isEncryptedValue(form.taxId) ? (
                  <LockedValueInput value={form.taxId} label="Tax ID" />
                ) : (
                  <MaskedInput shown placeholder="From their W-9" value={form.taxId} onChange={(e) => set({ taxId: e.target.value })} />
                )}
              </label>
            )}
            <h3>
              Bank info for ACH payments{' '}
              <HelpDot guide="pay-by-ach" section="vendor-bank-info" icon>
                About vendor bank info
              </HelpDot>
              {typedNumbers && (
                <button type="button" className="link-button" onClick={() => setShowNumbers(!showNumbers)}>
                  {showNumbers ? 'Hide numbers' : 'Show numbers'}
                </button>
              )}
            </h3>
            <div className="field-row">
              <label className="field">
                <span>Routing number</span>
                <MaskedInput
                  shown={showNumbers}
                  placeholder="9 digits"
                  value={form.bankRouting}
                  onChange={(e) => set({ bankRouting: e.target.value })}
                />
              </label>
              <label className="field">
                <span>Account number</span>
                {isEncryptedValue(form.bankAccount) ? (
                  <LockedValueInput value={form.bankAccount} label="Account number" />
                ) : (
                  <MaskedInput
                    shown={showNumbers}
                    placeholder="4 to 17 digits"
                    value={form.bankAccount}
                    onChange={(e) => set({ bankAccount: e.target.value })}
                  />
                )}
              </label>
              <label className="field narrow">
                <span>Type</span>
                <select value={form.bankType ?? 'checking'} onChange={(e) => set({ bankType: e.target.value })}>
                  <option value="checking">Checking</option>
                  <option value="savings">Savings</option>
                </select>
              </label>
            </div>
            <p className="hint">
              Used when you pay them by ACH (Pay bills → Pay by ACH). Check them against a voided check or their letterhead: a
              payment sent to the wrong account may not be recoverable.
            </p>
          </>
        )}
        {role === 'customer' && (
          <>
            <h3>
              Custom fields{' '}
              <HelpDot guide="custom-fields" section="adding" icon>
                About custom fields
              </HelpDot>
            </h3>
            {customFieldNames.length === 0 && (
              <p className="hint">Things like a vendor # or PO # they want on their invoices. Filled-in ones print on this customer's invoices.</p>
            )}
            {customFieldNames.map((field) => (
              <div key={field} className="custom-field">
                <label className="field">
                  <span>{field}</span>
                  <input
                    value={form.customFields[field] ?? ''}
                    onChange={(e) => set({ customFields: { ...form.customFields, [field]: e.target.value } })}
                  />
                </label>
                {offered.includes(field) && (
                  <button
                    type="button"
                    className="remove-line"
                    aria-label={`Stop offering ${field} on customers`}
                    title="Stop offering this field (values already entered are kept)"
                    onClick={() => void saveOffered(offered.filter((f) => f !== field))}
                  >
                    ×
                  </button>
                )}
              </div>
            ))}
            {addingField === null ? (
              <button type="button" className="link-button" onClick={() => setAddingField('')}>
                + Add custom field
              </button>
            ) : (
              <div className="field-row">
                <input
                  autoFocus
                  aria-label="Field name"
                  placeholder="Field name, e.g. PO #"
                  value={addingField}
                  onChange={(e) => setAddingField(e.target.value)}
                  onKeyDown={(e) => {
                    if (e.key === 'Enter') {
                      e.preventDefault();
                      void addField();
                    } else if (e.key === 'Escape') {
                      e.stopPropagation();
                      setAddingField(null);
                    }
                  }}
                />
                <button type="button" className="secondary" onClick={() => void addField()}>
                  Add field
                </button>
              </div>
            )}
          </>
        )}
        <label className="field">
          <span>Notes</span>
          <textarea rows={2} placeholder="Private, not printed" value={form.notes} onChange={(e) => set({ notes: e.target.value })} />
        </label>
        {customer && (
          <label className="check">
            <input type="checkbox" checked={form.isActive} onChange={(e) => set({ isActive: e.target.checked })} />
            Active
          </label>
        )}
        {error && (
          <p className="form-error" role="alert">
            {error}
          </p>
        )}
        <div className="dialog-buttons">
          {customer && (
            <button type="button" className="secondary" onClick={() => setRemoving(true)}>
              Delete or merge…
            </button>
          )}
          <span className="spacer" />
          <button type="button" className="secondary" data-dismiss onClick={() => onClose(null)}>
            Cancel
          </button>
          <button type="submit" className="primary" disabled={busy}>
            {busy ? 'Saving…' : customer ? 'Save' : `Add ${words.singular}`}
          </button>
        </div>
      </form>
      {removing && customer && (
        <PayeeRemovalDialog
          payee={customer}
          role={role}
          onClose={(message, removed) => {
            setRemoving(false);
            if (message) onClose(message, undefined, removed);
          }}
        />
      )}
    </Dialog>
  );
}
