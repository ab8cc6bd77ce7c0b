import type { ReactNode } from 'react';

// One figure of a payroll page's cards, with its title and a hint under it.
export function StatCard({ title, value, hint }: { title: string; value: string; hint: ReactNode }) {
  return (
    <div className="stat-card" role="group" aria-label={title}>
      <span className="stat-title">{title}</span>
      <strong className="stat-value">{value}</strong>
      <span className="muted">{hint}</span>
    </div>
  );
}
