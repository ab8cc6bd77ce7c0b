// Menus that pages use for their secondary actions.
export { SaveMenu } from './SaveMenu';
export type { MenuOption, SaveMenuProps } from './SaveMenu';
export { SplitButton } from './SplitButton';
export type { SplitButtonProps } from './SplitButton';
export { MoreMenu, placeMenu } from './MoreMenu';
export type { MoreMenuItem, MoreMenuProps } from './MoreMenu';
export { isWriteActionLabel, WRITE_ACTION_PATTERN } from './writeActions';
export { useDismiss } from './useDismiss';
export { exportCsvOption } from './exportOption';
