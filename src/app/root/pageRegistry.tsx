// The page shown for each page id. An area of the application that is
// built adds its pages here, turning the frame's state and operations into
// the page's own properties; a page that isn't here yet shows one line.
import type { ReactNode } from 'react';
import { goToLabel } from '../nav/goToCommands';
import { pageLabel } from '../nav/navSections';
import type { FrameApi } from './useFrame';
import type { NavState } from './navState';
import type { PageId } from './pages';
import { CompanyFilePage } from '../../company';
import { AuditLogPage } from '../../audit';

export interface PageContext {
  state: NavState;
  frame: FrameApi;
}

export type PageRenderer = (context: PageContext) => ReactNode;

export const PAGE_RENDERERS: Partial<Record<PageId, PageRenderer>> = {
  'company-file': () => <CompanyFilePage />,
  audit: ({ frame }) => <AuditLogPage onOpenTransaction={frame.openTransaction} />,
};

// Until an area provides its page, the frame names the page above one
// line, so the user still knows where they are.
export function NotAvailableYet({ page }: { page: PageId }) {
  const label = page === 'company-file' ? 'Company file & backups' : (goToLabel(page) ?? pageLabel(page) ?? page.replace(/-/g, ' '));
  return (
    <div className="page-placeholder">
      <h1 className="page-title">{label.charAt(0).toUpperCase() + label.slice(1)}</h1>
      <p className="placeholder-line">This page isn't available yet.</p>
    </div>
  );
}

export function renderPage(page: PageId, context: PageContext): ReactNode {
  const render = PAGE_RENDERERS[page];
  return render ? render(context) : <NotAvailableYet page={page} />;
}
