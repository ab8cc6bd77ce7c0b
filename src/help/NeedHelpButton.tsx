import { useContext } from 'react';
import { HelpDialogContext } from '../ui';
import { openHelp } from './openHelp';
import type { HelpTarget } from './types';

// "Need help?" above every page: the page's guide in the help dialog.
export function NeedHelpButton({ target }: { target: HelpTarget }) {
  const showDialog = useContext(HelpDialogContext);
  return (
    <div className="help-bar no-print">
      <button type="button" className="link-button" onClick={() => (showDialog ? showDialog(target) : openHelp(target))}>
        Need help?
      </button>
    </div>
  );
}
