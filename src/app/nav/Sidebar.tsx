import { useEffect, useRef, useState } from 'react';
import type { NavState } from '../root/navState';
import type { PageId } from '../root/pages';
import { currentSection, isItemActive } from '../root/frameLogic';
import { Icon, WordMark } from './icons';
import type { NavSection } from './navSections';
import { NewMenu } from './NewMenu';
import type { NewAction } from './navSections';

export interface SidebarProps {
  sections: NavSection[];
  state: NavState;
  collapsed: boolean;
  onToggleCollapsed: () => void;
  onNavigate: (page: PageId) => void;
  onNew: (action: NewAction) => void;
  onHelp: () => void;
  estimateName: string;
}

export function Sidebar(props: SidebarProps) {
  const { sections, state, collapsed } = props;
  const section = currentSection(sections, state);
  return (
    <nav className={collapsed ? 'sidebar collapsed' : 'sidebar'} aria-label="Main">
      <button type="button" className="sidebar-home" aria-label="Wendrosil — go to Home" title="Home" onClick={() => props.onNavigate('home')}>
        <WordMark />
      </button>
      <NewMenu onNew={props.onNew} estimateName={props.estimateName} compact={collapsed} />
      <div className="sidebar-sections">
        {collapsed ? (
          <RailSections {...props} />
        ) : (
          <ExpandedSections key={section ?? ''} {...props} currentSection={section} />
        )}
      </div>
      <div className="sidebar-foot">
        <button
          type="button"
          className={state.page === 'help' ? 'nav-item active' : 'nav-item'}
          aria-current={state.page === 'help' ? 'page' : undefined}
          title={collapsed ? 'Help & guides' : undefined}
          aria-label={collapsed ? 'Help & guides' : undefined}
          onClick={props.onHelp}
        >
          <Icon name="help" />
          {!collapsed && <span>Help &amp; guides</span>}
        </button>
        <button
          type="button"
          className="sidebar-toggle"
          aria-label={collapsed ? 'Expand the sidebar' : 'Collapse the sidebar'}
          title={collapsed ? 'Expand the sidebar' : 'Collapse the sidebar to icons'}
          onClick={props.onToggleCollapsed}
        >
          <span aria-hidden="true">{collapsed ? '»' : '«'}</span>
        </button>
      </div>
    </nav>
  );
}

function NavButton({ page, label, active, ready, onNavigate }: { page: PageId; label: string; active: boolean; ready: boolean; onNavigate: (p: PageId) => void }) {
  return (
    <button
      type="button"
      className={active ? 'nav-item active' : 'nav-item'}
      aria-current={active ? 'page' : undefined}
      disabled={!ready}
      title={ready ? undefined : 'Coming soon'}
      onClick={() => onNavigate(page)}
    >
      <span>{label}</span>
    </button>
  );
}

// The toggles are forgotten whenever the current section changes (the
// parent keys this component by it).
function ExpandedSections(props: SidebarProps & { currentSection: string | null }) {
  const [toggled, setToggled] = useState<Record<string, boolean>>({});
  const isOpen = (name: string) => toggled[name] ?? (name === 'Shortcuts' || name === props.currentSection);
  return (
    <>
      {props.sections.map((section, index) => {
        if (!section.name) {
          return section.items.map((item) => {
            const active = isItemActive(item.page, props.state);
            return (
              <button
                key={item.page}
                type="button"
                className={active ? 'nav-item nav-top active' : 'nav-item nav-top'}
                aria-current={active ? 'page' : undefined}
                onClick={() => props.onNavigate(item.page)}
              >
                <Icon name={section.icon} />
                <span>{item.label}</span>
              </button>
            );
          });
        }
        const name = section.name;
        const open = isOpen(name);
        return (
          <div className="nav-section" key={`${name}-${index}`}>
            <button
              type="button"
              className="nav-section-toggle"
              aria-expanded={open}
              onClick={() => setToggled((t) => ({ ...t, [name]: !open }))}
            >
              <Icon name={section.icon} />
              <span className="nav-section-name">{name}</span>
              <span className="caret" aria-hidden="true">
                {open ? '▾' : '▸'}
              </span>
            </button>
            {open && (
              <div className="nav-section-items">
                {section.items.map((item) => (
                  <NavButton
                    key={item.page}
                    page={item.page}
                    label={item.label}
                    ready={item.ready}
                    active={isItemActive(item.page, props.state)}
                    onNavigate={props.onNavigate}
                  />
                ))}
              </div>
            )}
          </div>
        );
      })}
    </>
  );
}

const FLYOUT_CLOSE_DELAY_MS = 180;

function RailSections(props: SidebarProps) {
  const [openName, setOpenName] = useState<string | null>(null);
  return (
    <>
      {props.sections.map((section, index) =>
        section.name ? (
          <RailSection
            key={`${section.name}-${index}`}
            section={section}
            props={props}
            open={openName === section.name}
            setOpen={(open) => setOpenName((current) => (open ? section.name : current === section.name ? null : current))}
          />
        ) : (
          section.items.map((item) => {
            const active = isItemActive(item.page, props.state);
            return (
              <button
                key={item.page}
                type="button"
                className={active ? 'rail-button active' : 'rail-button'}
                aria-current={active ? 'page' : undefined}
                title={item.label}
                aria-label={item.label}
                onClick={() => props.onNavigate(item.page)}
              >
                <Icon name={section.icon} />
              </button>
            );
          })
        ),
      )}
    </>
  );
}

function RailSection({ section, props, open, setOpen }: { section: NavSection; props: SidebarProps; open: boolean; setOpen: (open: boolean) => void }) {
  const buttonRef = useRef<HTMLButtonElement>(null);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const [place, setPlace] = useState({ top: 0, left: 0 });
  const active = section.items.some((item) => isItemActive(item.page, props.state));

  const cancelClose = () => {
    if (closeTimer.current) clearTimeout(closeTimer.current);
    closeTimer.current = null;
  };
  const show = () => {
    cancelClose();
    const box = buttonRef.current?.getBoundingClientRect();
    if (box) setPlace({ top: box.top, left: box.right + 6 });
    setOpen(true);
  };
  const closeSoon = () => {
    cancelClose();
    closeTimer.current = setTimeout(() => setOpen(false), FLYOUT_CLOSE_DELAY_MS);
  };
  useEffect(() => cancelClose, []);

  return (
    <div className="rail-section" onMouseEnter={show} onMouseLeave={closeSoon} onFocus={show} onBlur={closeSoon} onKeyDown={(e) => e.key === 'Escape' && setOpen(false)}>
      <button
        ref={buttonRef}
        type="button"
        className={active ? 'rail-button active' : 'rail-button'}
        aria-label={section.name ?? ''}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => (section.home ? props.onNavigate(section.home) : setOpen(!open))}
      >
        <Icon name={section.icon} />
      </button>
      {open && (
        <div className="rail-flyout" role="menu" aria-label={section.name ?? ''} style={{ top: place.top, left: place.left }}>
          <div className="rail-flyout-title">{section.name}</div>
          {section.items.map((item) => {
            const itemActive = isItemActive(item.page, props.state);
            return (
              <button
                key={item.page}
                type="button"
                role="menuitem"
                className={itemActive ? 'nav-item active' : 'nav-item'}
                disabled={!item.ready}
                onClick={() => {
                  setOpen(false);
                  props.onNavigate(item.page);
                }}
              >
                {item.label}
              </button>
            );
          })}
        </div>
      )}
    </div>
  );
}
