import { useEffect, useRef, useState } from 'react';
import { useCompany } from '../companyData';
import { openCompanyFile, reloadPage } from '../companyData';
import { currentCompany } from '../db';
import { errorText, openDialog } from '../shell';
import { sharingDialogs, SyncIndicator } from '../sync';
import { guardNavigation, Toast } from '../ui';
import { forgetRecentCompany, recentCompanies, type RecentCompany } from './commands';
import { createCompanyFile } from './createCompany';
import { COMPANY_FILE_FILTERS, OLDER_FILES_FILTER, lastComponent } from './fileNames';
import { NewCompanyDialog } from './NewCompanyDialog';
import './company.css';

export interface CompanySwitcherProps {
  onSettings: () => void;
  onManage: () => void;
}

// The company name in the top bar, and the menu to switch to a recent
// company, open or create another, and reach the company's settings.
export function CompanySwitcher({ onSettings, onManage }: CompanySwitcherProps) {
  const { company } = useCompany();
  const [open, setOpen] = useState(false);
  const [recent, setRecent] = useState<RecentCompany[]>([]);
  const [openPath, setOpenPath] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [creating, setCreating] = useState(false);
  const [joining, setJoining] = useState<boolean | null>(null);
  const rootRef = useRef<HTMLDivElement>(null);
  const JoinCompanyDialog = sharingDialogs.JoinCompanyDialog;

  useEffect(() => {
    if (!open) return undefined;
    let live = true;
    void Promise.allSettled([recentCompanies(), currentCompany()]).then(([list, info]) => {
      if (!live) return;
      if (list.status === 'fulfilled') setRecent(list.value);
      if (info.status === 'fulfilled') setOpenPath(info.value.path);
    });
    const onPress = (event: MouseEvent) => {
      if (!rootRef.current?.contains(event.target as Node)) setOpen(false);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') setOpen(false);
    };
    document.addEventListener('mousedown', onPress);
    document.addEventListener('keydown', onKey);
    return () => {
      live = false;
      document.removeEventListener('mousedown', onPress);
      document.removeEventListener('keydown', onKey);
    };
  }, [open]);

  const openPathAndReload = (path: string) =>
    guardNavigation(() => {
      openCompanyFile(path).then(reloadPage, (e: unknown) => setFailure(errorText(e)));
    });

  const choose = (action: () => void) => () => {
    setOpen(false);
    action();
  };

  const openFile = async () => {
    const answer = await openDialog({ filters: [...COMPANY_FILE_FILTERS, OLDER_FILES_FILTER] });
    const path = Array.isArray(answer) ? answer[0] : answer;
    if (path) openPathAndReload(path);
  };

  const create = (name: string) => {
    setCreating(false);
    guardNavigation(() => {
      createCompanyFile(name).catch((e: unknown) => setFailure(errorText(e)));
    });
  };

  const forget = (path: string) => {
    forgetRecentCompany(path).then(
      () => setRecent((list) => list.filter((item) => item.path !== path)),
      (e: unknown) => setFailure(errorText(e)),
    );
  };

  const others = recent.filter((item) => item.path !== openPath);
  return (
    <div className="company-switcher-wrap" ref={rootRef}>
      <SyncIndicator />
      <button
        type="button"
        className="company-switcher"
        title="Switch company or open settings"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((was) => !was)}
      >
        <span className="company-name">{company.name}</span>
        <span className="caret" aria-hidden="true">
          ▾
        </span>
      </button>
      {open && (
        <div className="switcher-menu" role="menu" aria-label="Companies">
          <div className="switcher-section popup-label">Companies</div>
          <button type="button" role="menuitem" className="menu-item switcher-current" disabled>
            <span>
              <span className="switcher-check" aria-hidden="true">
                ✓
              </span>
              {company.name}
            </span>
          </button>
          {others.map((item) => (
            <div className="switcher-recent" key={item.path}>
              <button
                type="button"
                role="menuitem"
                className="menu-item"
                disabled={!item.exists}
                title={item.exists ? item.path : `Not found: ${item.path}`}
                onClick={choose(() => openPathAndReload(item.path))}
              >
                <span>{item.name || lastComponent(item.path)}</span>
                {!item.exists && <span className="menu-note">Not found</span>}
              </button>
              {!item.exists && (
                <button type="button" className="link-button switcher-remove" onClick={() => forget(item.path)}>
                  Remove
                </button>
              )}
            </div>
          ))}
          <hr className="menu-divider" />
          <button type="button" role="menuitem" className="menu-item" onClick={choose(() => setCreating(true))}>
            New company…
          </button>
          <button type="button" role="menuitem" className="menu-item" onClick={choose(() => void openFile())}>
            Open company file…
          </button>
          {JoinCompanyDialog && (
            <>
              <button type="button" role="menuitem" className="menu-item" onClick={choose(() => setJoining(false))}>
                Open a shared company…
              </button>
              <button type="button" role="menuitem" className="menu-item" onClick={choose(() => setJoining(true))}>
                Join with an invitation code…
              </button>
            </>
          )}
          <hr className="menu-divider" />
          <button type="button" role="menuitem" className="menu-item" onClick={choose(onSettings)}>
            Company settings…
          </button>
          <button type="button" role="menuitem" className="menu-item" onClick={choose(onManage)}>
            Backups and company file…
          </button>
        </div>
      )}
      {creating && <NewCompanyDialog onClose={() => setCreating(false)} onCreate={create} />}
      {JoinCompanyDialog && joining !== null && <JoinCompanyDialog joining={joining} onClose={() => setJoining(null)} />}
      {failure && <Toast message={failure} error onDismiss={() => setFailure(null)} />}
    </div>
  );
}
