// Setting up customers and vendors: import a list, or add them one at a
// time. The imports done here are reported together when the dialog closes.
import { useState } from 'react';
import type { PayeeRole } from '../ledger';
import { Dialog } from '../ui';
import { ContactListImport } from './ContactListImport';
import './imports.css';

export interface ContactsSetupProps {
  onClose: (result: string | null) => void;
  onAddOne: (role: 'customer' | 'vendor') => void;
  onSkip: () => void;
}

export function ContactsSetup({ onClose, onAddOne, onSkip }: ContactsSetupProps) {
  const [results, setResults] = useState<string[]>([]);
  const [importing, setImporting] = useState<PayeeRole | null>(null);
  const done = () => onClose(results.length > 0 ? results.join(' ') : null);

  if (importing) {
    return (
      <ContactListImport
        role={importing}
        onClose={(result) => {
          setImporting(null);
          if (result) setResults((list) => [...list, result]);
        }}
      />
    );
  }
  return (
    <Dialog open onClose={done} className="dialog contacts-setup">
      <h2 className="dialog-title">Add customers and vendors</h2>
      <div className="dialog-body">
        <p>
          Customers are who you invoice; vendors are who send you bills. Add them before importing your bank file, then enter any invoices or bills
          still unpaid on your start date, so payments in the bank file match them instead of being counted twice.
        </p>
        {results.length > 0 && <p className="import-summary">{results.join(' ')}</p>}
        <section className="contacts-setup-choice">
          <h3>Import a list</h3>
          <p className="muted">A CSV or Excel file from QuickBooks, Xero, or a spreadsheet: names, plus email, phone, and address if you have them.</p>
          <div className="button-row">
            <button type="button" className="secondary" onClick={() => setImporting('customer')}>Customer list…</button>
            <button type="button" className="secondary" onClick={() => setImporting('vendor')}>Vendor list…</button>
          </div>
        </section>
        <section className="contacts-setup-choice">
          <h3>Add them one at a time</h3>
          <p className="muted">Good for a handful. You can also add new ones right from an invoice or bill.</p>
          <div className="button-row">
            <button type="button" className="secondary" onClick={() => onAddOne('customer')}>New customer</button>
            <button type="button" className="secondary" onClick={() => onAddOne('vendor')}>New vendor</button>
          </div>
        </section>
      </div>
      <div className="dialog-buttons">
        <button type="button" className="link-button" onClick={onSkip}>Skip — I don't invoice or track bills</button>
        <span className="spacer" />
        <button type="button" className="primary" onClick={done}>Done</button>
      </div>
    </Dialog>
  );
}
