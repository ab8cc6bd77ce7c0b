// A guide over the current screen, so the user keeps their place.
import { useRef } from 'react';
import { Dialog } from '../ui';
import { GuideSections, useScrollToSection } from './GuideArticle';
import { useHelpHistory } from './history';
import { openHelp } from './openHelp';
import { findGuide } from './search';
import type { HelpTarget } from './types';
import './help.css';

export interface HelpDialogProps {
  target: HelpTarget;
  onClose: () => void;
}

export function HelpDialog({ target, onClose }: HelpDialogProps) {
  const history = useHelpHistory(target);
  const body = useRef<HTMLDivElement>(null);
  const guide = findGuide(history.current.guide);
  const previous = history.previous && findGuide(history.previous.guide);
  useScrollToSection(body, guide ? history.current : null, history.shown);
  // A guide that doesn't exist shows nothing.
  if (!findGuide(target.guide)) return null;

  const toHelpPage = () => {
    onClose();
    openHelp(history.current);
  };

  return (
    <Dialog open onClose={onClose} className="dialog help-dialog" saved>
      {previous && (
        <button type="button" className="link back-link" onClick={history.back}>
          {`← Back to ${previous.title}`}
        </button>
      )}
      <div className="help-dialog-head">
        <h2 className="dialog-title">{guide?.title}</h2>
        <button type="button" className="secondary" title="Opens the Help page with every guide (leaves this screen)" onClick={toHelpPage}>
          Help & guides
        </button>
      </div>
      <div className="help-dialog-body" ref={body} tabIndex={0} aria-label={guide?.title}>
        {guide && <GuideSections guide={guide} onLink={history.show} />}
      </div>
      <div className="dialog-buttons">
        <button type="button" className="primary" data-autofocus onClick={onClose}>
          Close
        </button>
      </div>
    </Dialog>
  );
}
