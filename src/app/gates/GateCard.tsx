import type { ReactNode } from 'react';

// The full-window card of the locked and signed-out screens.
export function GateCard({ className, children }: { className?: string; children: ReactNode }) {
  return (
    <main className={`gate-screen ${className ?? ''}`.trim()}>
      <div className="gate-card">
        <img className="gate-mark" src="/favicon.svg" alt="" width={44} height={44} />
        {children}
      </div>
    </main>
  );
}
