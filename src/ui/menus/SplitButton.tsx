import { SaveMenu, type MenuOption } from './SaveMenu';

export interface SplitButtonProps {
  label: string;
  onClick: () => void;
  options: MenuOption[];
  menuLabel?: string;
  disabled?: boolean;
}

// A main action with its related ones in a menu on its right.
export function SplitButton({ label, onClick, options, menuLabel = 'More options', disabled = false }: SplitButtonProps) {
  return (
    <div className="split-button">
      <button type="button" className="primary split-main" disabled={disabled} onClick={onClick}>
        {label}
      </button>
      <SaveMenu options={options} label={menuLabel} opens="down" disabled={disabled} />
    </div>
  );
}
