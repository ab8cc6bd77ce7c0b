import { useReadOnly } from '../../companyData';
import { isWriteActionLabel } from './writeActions';
import { useMenu } from './useMenu';
import './menus.css';

export interface MenuOption {
  label: string;
  onSelect: () => void;
  // Shown beside the label of an option that can't be chosen now.
  disabledNote?: string;
}

export interface SaveMenuProps {
  options: MenuOption[];
  disabled?: boolean;
  opens?: 'up' | 'down';
  label?: string;
  trigger?: string;
  primary?: boolean;
}

// A button with a menu of further ways to finish a form, or of secondary
// actions beside a main button.
export function SaveMenu({ options, disabled = false, opens = 'up', label = 'More ways to save', trigger, primary = true }: SaveMenuProps) {
  const menu = useMenu();
  const { readOnly } = useReadOnly();
  const shown = options.map((option) =>
    readOnly && !option.disabledNote && isWriteActionLabel(option.label) ? { ...option, disabledNote: 'Read-only' } : option,
  );
  const kind = primary ? 'primary' : 'secondary';
  return (
    <div className="menu-anchor" ref={menu.rootRef}>
      <button
        ref={menu.triggerRef}
        type="button"
        className={trigger ? kind : `${kind} menu-chevron`}
        aria-label={trigger ? undefined : label}
        title={trigger ? undefined : label}
        aria-haspopup="menu"
        aria-expanded={menu.open}
        disabled={disabled}
        onClick={menu.toggle}
        onKeyDown={menu.onTriggerKeyDown}
      >
        {trigger ? `${trigger} ▾` : '▾'}
      </button>
      {menu.open && (
        <div
          ref={menu.panelRef}
          className={opens === 'down' ? 'menu-panel menu-panel-down' : 'menu-panel menu-panel-up'}
          role="menu"
          aria-label={label}
          onKeyDown={menu.onPanelKeyDown}
        >
          {shown.map((option) => (
            <button
              key={option.label}
              type="button"
              role="menuitem"
              className="menu-item"
              disabled={Boolean(option.disabledNote)}
              onClick={() => {
                menu.close();
                option.onSelect();
              }}
            >
              <span>{option.label}</span>
              {option.disabledNote && <span className="menu-note">{option.disabledNote}</span>}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
