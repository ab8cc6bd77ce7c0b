// Settings → Company: the name and contact details printed on documents.
import { useState } from 'react';
import { useCompany } from '../companyData';
import { SettingsFormCard } from './SettingsFormCard';

interface CompanyFields {
  name: string;
  address: string;
  email: string;
  phone: string;
}

export function CompanyPanel({ onSaved }: { onSaved: (phrase: string) => void }) {
  const { company } = useCompany();
  // The frame reads the company row at start; its name is blank until then.
  if (company.name === '') return <p className="muted">One moment…</p>;
  return <CompanyForm onSaved={onSaved} />;
}

function CompanyForm({ onSaved }: { onSaved: (phrase: string) => void }) {
  const { company, save } = useCompany();
  const [fields, setFields] = useState<CompanyFields>(() => ({
    name: company.name,
    address: company.address ?? '',
    email: company.email ?? '',
    phone: company.phone ?? '',
  }));
  const set = (change: Partial<CompanyFields>) => setFields((f) => ({ ...f, ...change }));

  const submit = async () => {
    if (fields.name.trim() === '') throw new Error('Company name is required.');
    await save({ ...company, name: fields.name, address: fields.address, email: fields.email, phone: fields.phone });
    onSaved('company details');
  };

  return (
    <SettingsFormCard
      title="Company"
      intro="On your invoices, estimates, and statements."
      snapshot={JSON.stringify(fields)}
      loaded
      save={submit}
    >
      <label className="field">
        <span>Company name</span>
        <input value={fields.name} onChange={(e) => set({ name: e.target.value })} />
      </label>
      <label className="field">
        <span>Address</span>
        <textarea rows={3} placeholder="Street, city, state ZIP" value={fields.address} onChange={(e) => set({ address: e.target.value })} />
      </label>
      <div className="field-row">
        <label className="field">
          <span>Email</span>
          <input type="email" value={fields.email} onChange={(e) => set({ email: e.target.value })} />
        </label>
        <label className="field">
          <span>Phone</span>
          <input type="tel" value={fields.phone} onChange={(e) => set({ phone: e.target.value })} />
        </label>
      </div>
    </SettingsFormCard>
  );
}
