// The heading every report page shares: the company name above the report's
// title with its pin button; and the note of when the figures were read.
import { useState, type ReactNode } from 'react';
import { useCompany } from '../app/context';
import { PinButton } from '../ui';

export function ReportTitle({ title, children }: { title: string; children?: ReactNode }) {
  const { company } = useCompany();
  return (
    <div className="page-header report-heading">
      <div>
        <div className="muted report-company">{company.name}</div>
        <h1 className="page-title">{title}</h1>
      </div>
      <PinButton />
      <span className="spacer" />
      {children}
    </div>
  );
}

export function ReportRunAt() {
  const [at] = useState(() => new Date());
  const text = at.toLocaleString('en-US', { dateStyle: 'medium', timeStyle: 'short' });
  return <p className="muted report-run-at">{`Run ${text}`}</p>;
}
