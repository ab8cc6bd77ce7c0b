// The company database, as every screen reaches it.
export {
  currentCompany,
  DEFAULT_READ_ONLY_MESSAGE,
  executeSql,
  getDatabase,
  newRowId,
  newRowIds,
  SAVED_ID,
  savedOf,
  saveTogether,
  selectRow,
  selectRows,
  setReadOnlyMessage,
} from './database';
export type { CompanyInfo, ExecuteResult, InUse, Row, SavedOf, SqlHandle, SqlValue, Write, WriteParam } from './database';
export { syncSoon } from './syncSoon';
export { useSyncStatus, VIEW_ONLY_WRITE_MESSAGE, watchViewOnlyRole } from './syncStatus';
export type { SyncStatus } from './syncStatus';
export { clampPlace, firstPlace, lastPageSize, nextPlace, pageCount, previousPlace } from './keysetPaging';
export type { PageCursor, PagePlace } from './keysetPaging';
