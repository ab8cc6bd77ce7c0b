import { useCompany } from '../../companyData';
import { frameParts } from './frameParts';

// The company switcher when the company screens provide it; until then the
// open company's name, leading to the company settings.
export function CompanySwitcherSlot({ onSettings, onManage }: { onSettings: () => void; onManage: () => void }) {
  const { company } = useCompany();
  const Switcher = frameParts.CompanySwitcher;
  if (Switcher) return <Switcher onSettings={onSettings} onManage={onManage} />;
  return (
    <button type="button" className="company-switcher" title="Company settings" onClick={onSettings}>
      <span className="company-name">{company.name}</span>
    </button>
  );
}
