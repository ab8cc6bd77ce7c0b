// The importers the moving-in page opens that live beside this one: the
// account list, customer and vendor lists, the profit and loss by month, and
// invoices or bills since the start date. A step whose importer isn't built
// opens `StepComingSoon`, which says so; only the line naming it changes here.
import { createElement, type ComponentType } from 'react';
import { StepComingSoon } from './StepComingSoon';

export { AccountListImport } from './AccountListImport';
export { ContactListImport } from './ContactListImport';
export { PlHistoryImport } from './PlHistoryImport';

export interface ImporterProps {
  onClose: (result: string | null) => void;
}

export const DocumentsImport: ComponentType<ImporterProps> = (props) =>
  createElement(StepComingSoon, { ...props, title: 'Import invoices or bills' });
