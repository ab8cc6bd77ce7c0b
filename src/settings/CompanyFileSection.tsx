// Settings → Company file: the way to the company file page and to moving
// data in from another application.
export interface CompanyFileSectionProps {
  onOpenCompanyFile: () => void;
  onOpenMoveIn: () => void;
}

export function CompanyFileSection({ onOpenCompanyFile, onOpenMoveIn }: CompanyFileSectionProps) {
  return (
    <section className="screen-card" aria-labelledby="company-file-card-title">
      <h3 id="company-file-card-title">Company file</h3>
      <p>Where this company's books are kept, backups, and moving data in from another app.</p>
      <div className="settings-links">
        <button type="button" className="link-button" onClick={onOpenCompanyFile}>
          Company file &amp; backups…
        </button>
        <button type="button" className="link-button" onClick={onOpenMoveIn}>
          Bring data from QuickBooks or another app…
        </button>
      </div>
    </section>
  );
}
