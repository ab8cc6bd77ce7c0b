// Every guide, in the order of the Help page's index. The first guide of
// the first group is where Help opens when no guide is asked for.
import type { HelpGroup } from '../types';
import { BANKING_GUIDES } from './banking';
import { BILLS_GUIDES } from './bills';
import { COMPANY_GUIDES } from './company';
import { CONTACT_GUIDES, PAYROLL_GUIDES } from './payroll';
import { REPORT_GUIDES } from './reports';
import { SALES_GUIDES } from './sales';
import { START_GUIDES } from './start';
import { TRANSACTION_GUIDES } from './transactions';

export const HELP_INDEX: readonly HelpGroup[] = [
  { label: 'Start here', guides: START_GUIDES },
  { label: 'Sales', guides: SALES_GUIDES },
  { label: 'Bills and vendors', guides: BILLS_GUIDES },
  { label: 'Banking', guides: BANKING_GUIDES },
  { label: 'Transactions', guides: TRANSACTION_GUIDES },
  { label: 'Payroll', guides: PAYROLL_GUIDES },
  { label: 'Contacts', guides: CONTACT_GUIDES },
  { label: 'Reports and inventory', guides: REPORT_GUIDES },
  { label: 'Company and security', guides: COMPANY_GUIDES },
];
