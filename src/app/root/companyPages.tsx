// The company file's own pages: its file and backups, and the audit log.
import { AuditLogPage } from '../../audit';
import { CompanyFilePage } from '../../company';
import { MoveInPage } from '../../imports';
import { navigateWithHint } from './navState';
import type { PageTable } from './pageTypes';

export const COMPANY_PAGES: PageTable = {
  'company-file': () => <CompanyFilePage />,
  audit: ({ frame }) => <AuditLogPage onOpenTransaction={frame.openTransaction} />,
  'move-in': ({ frame }) => <MoveInPage onSetup={(intent) => frame.update((s) => navigateWithHint(s, 'banking', intent))} />,
};
