// The page's only door to the back end. Everything outside this folder calls
// commands, listens for events, reads the database and asks for files
// through these functions and knows nothing of the transport behind them.

export { invoke, invokeWithFile, errorText, FILE_TOO_LARGE_TEXT, MAX_FILE_BYTES } from './invoke';
export type { InvokeArgs } from './invoke';
export { listen } from './events';
export type { EventHandler, UnlistenFn } from './events';
export { Database } from './sql';
export type { ExecuteResult, Row, SqlHandle, SqlValue } from './sql';
export { openDialog, saveDialog } from './dialogs';
export type { DialogFilter, DialogOptions, OpenAnswer } from './dialogs';
export { getVersion } from './app';
export { shellMode } from './mode';
export { listenToWindowDrags, NO_WINDOW_DRAGS_TEXT } from './drags';
export type { WindowDrag, WindowDragHandler } from './drags';
export { startShell } from './start';
export type { ShellMode } from './mode';
