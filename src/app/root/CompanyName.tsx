import { CompanySwitcher } from '../../company';

// The company switcher at the head of the top bar.
export function CompanySwitcherSlot({ onSettings, onManage }: { onSettings: () => void; onManage: () => void }) {
  return <CompanySwitcher onSettings={onSettings} onManage={onManage} />;
}
