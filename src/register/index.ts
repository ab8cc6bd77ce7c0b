// An account's register: its lines with a running balance, paged from the
// database, filtered and searched, with simple transactions edited in place.
export { AccountRegisterPage } from './AccountRegisterPage';
export type { AccountRegisterPageProps, RegisterPeriod } from './AccountRegisterPage';
export {
  buildRegister,
  DEFAULT_REGISTER_FILTER,
  registerFilterActive,
  registerFilterCount,
  registerLabels,
  voidMemo,
} from './registerModel';
export type { RegisterEntry, RegisterFilter } from './registerModel';
export {
  loadRegisterPage,
  loadRegisterSummary,
  registerChoicesSql,
  registerClearedSql,
  registerPageSql,
  registerSummarySql,
  REGISTER_PAGE_SIZE,
} from './registerQueries';
export type { RegisterCursor, RegisterKey, RegisterScope } from './registerQueries';
