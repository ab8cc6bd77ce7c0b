import { useCallback, useEffect, useMemo, useState } from 'react';
import { helpTargetFor, NeedHelpButton, showsNeedHelp } from '../../help';
import {
  enterSpot,
  guardNavigation,
  KeepAlivePage,
  PinContext,
  SaveBeforeLeavingDialog,
  SpotContext,
  StartupQuestions,
  StartupQueue,
  Toast,
  useShortcuts,
} from '../../ui';
import { GoToSearch } from '../nav/GoToSearch';
import { visibleSections } from '../nav/navSections';
import { ShortcutKeyHandler } from '../nav/ShortcutKeyHandler';
import { Sidebar } from '../nav/Sidebar';
import { useSidebarCollapsed } from '../nav/useSidebarCollapsed';
import { CompanySwitcherSlot } from './CompanyName';
import { lazyPart } from './lazyArea';
import { frameBackLink, type BackLink, keptAliveMounted, pinLabel, spotKey } from './frameLogic';
import type { HelpTarget, NavState } from './navState';
import { renderPage } from './pageRegistry';
import { isPageId, KEPT_ALIVE_PAGES, type PageId } from './pages';
import { useCompanySettings } from './useCompanySettings';
import { useFrame, type FrameApi } from './useFrame';
import { UserChip } from './UserChip';
import { WelcomeDialog } from './WelcomeDialog';

const GlobalElements = lazyPart(() => import('./GlobalElements').then((module) => module.GlobalElements));

// The one screen inside the providers: the sidebar, the top bar, the
// banners and dialogs of every page, and the current page.
export function AppRoot() {
  const { state, frame } = useFrame();
  const [startupQueue] = useState(() => new StartupQueue());
  const { naming, inventoryOn } = useCompanySettings();
  const { collapsed, toggle } = useSidebarCollapsed();
  const pinnedIds = useShortcuts();

  const pinned = useMemo(
    () =>
      pinnedIds.flatMap((id) => {
        const label = isPageId(id) ? pinLabel(id, naming.plural) : null;
        return label && isPageId(id) ? [{ page: id, label }] : [];
      }),
    [pinnedIds, naming.plural],
  );
  const sections = useMemo(
    () => visibleSections({ inventoryOn, estimatesPlural: naming.plural, pinned }),
    [inventoryOn, naming.plural, pinned],
  );

  useEffect(() => {
    const onHelp = (event: Event) => {
      const target = (event as CustomEvent<HelpTarget | null>).detail ?? null;
      frame.openHelp(target);
    };
    window.addEventListener('wendrosil:help', onHelp);
    return () => window.removeEventListener('wendrosil:help', onHelp);
  }, [frame]);

  // The scroll and clicked row the user left a view with come back when
  // they return to it.
  const spot = spotKey(state);
  useEffect(() => {
    const restore = enterSpot(spot);
    return restore?.();
  }, [spot]);

  // The window and browser tests wait for this mark.
  useEffect(() => {
    document.documentElement.dataset.booted = '1';
  }, []);

  const openSettings = useCallback((section: string) => frame.openSettings(section), [frame]);
  const help = useCallback(() => frame.openHelp(null), [frame]);
  const back = frameBackLink(state);
  const flash = state.page === 'form' ? state.formFlash : state.flash;
  const clearFlash = () => frame.update((s) => (state.page === 'form' ? { ...s, formFlash: null } : { ...s, flash: null }));
  const globalProps = { openTransaction: frame.openTransaction, openSettings };
  const context = { state, frame };

  return (
    <StartupQuestions queue={startupQueue}>
      <div className={collapsed ? 'app-frame sidebar-collapsed' : 'app-frame'}>
        <Sidebar
          sections={sections}
          state={state}
          collapsed={collapsed}
          onToggleCollapsed={toggle}
          onNavigate={frame.sidebarNavigate}
          onNew={frame.startNew}
          onHelp={help}
          estimateName={naming.name}
        />
        <div className="app-column">
          <header className="top-bar">
            <CompanySwitcherSlot onSettings={() => openSettings('company')} onManage={() => frame.navigateTo('company-file')} />
            <GoToSearch onRunTarget={frame.runGoToTarget} onOpenTransaction={frame.openTransaction} />
            <UserChip onOpen={() => openSettings('you')} />
          </header>
          <GlobalElements {...globalProps} />
          <main className="main" id="main">
            <div className="page-frame">
              {back && (
                <button
                  type="button"
                  className="link back-link"
                  onClick={() => goBack(back, state, frame)}
                >
                  {`← Back to ${back.label}`}
                </button>
              )}
              {showsNeedHelp(state.page) && (
                <NeedHelpButton target={helpTargetFor(state.page, { formKind: state.form?.kind, settingsSection: state.settingsSection })} />
              )}
              {flash && <Toast message={flash} onDismiss={clearFlash} />}
              <PinContext.Provider value={{ pageId: state.page, label: pinLabel(state.page, naming.plural) }}>
                {[...KEPT_ALIVE_PAGES].map((page) =>
                  keptAliveMounted(page, state) ? (
                    <KeepAlivePage key={page} shown={state.page === page}>
                      {renderPage(page as PageId, context)}
                    </KeepAlivePage>
                  ) : null,
                )}
                {!KEPT_ALIVE_PAGES.has(state.page) && (
                  <div className="page" key={spot} data-page={state.page}>
                    <SpotContext.Provider value={spot}>{renderPage(state.page, context)}</SpotContext.Provider>
                  </div>
                )}
              </PinContext.Provider>
            </div>
          </main>
        </div>
        <SaveBeforeLeavingDialog />
        <ShortcutKeyHandler onNew={frame.startNew} onSettings={() => openSettings('company')} onHelp={help} />
        <WelcomeDialog />
      </div>
    </StartupQuestions>
  );
}

function goBack(back: BackLink, state: NavState, frame: FrameApi): void {
  if (state.page === 'form' && state.form) {
    const backTo = state.form.backTo;
    if (backTo) frame.openForm(backTo.kind, { id: backTo.id, returnTo: state.form.returnTo });
    else guardNavigation(() => frame.closeForm(null));
    return;
  }
  if (back.guarded) frame.navigateTo(back.to);
  else frame.update((s) => ({ ...s, page: back.to }));
}
