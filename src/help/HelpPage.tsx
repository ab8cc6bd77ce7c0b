// The Help page: the guides' index and search on the left, a guide on the right.
import { useEffect, useRef, useState } from 'react';
import { PinButton } from '../ui';
import { FeedbackDialog } from './FeedbackDialog';
import { GuideSections, useScrollToSection } from './GuideArticle';
import { HELP_INDEX } from './guides';
import { useHelpHistory } from './history';
import { DEFAULT_GUIDE, findGuide, searchHelp } from './search';
import type { HelpGuide, HelpTarget } from './types';
import './help.css';

export interface HelpPageProps {
  // Where to open; without one, the first guide.
  target?: HelpTarget | null;
}

const startAt = (target: HelpTarget | null | undefined): HelpTarget => target ?? { guide: DEFAULT_GUIDE.id, section: null };

// An unknown guide shows the first guide, from its top.
function shownGuide(target: HelpTarget): { guide: HelpGuide; section: string | null } {
  const guide = findGuide(target.guide);
  return guide ? { guide, section: target.section ?? null } : { guide: DEFAULT_GUIDE, section: null };
}

export function HelpPage({ target }: HelpPageProps) {
  const history = useHelpHistory(startAt(target));
  const [query, setQuery] = useState('');
  const [feedbackOpen, setFeedbackOpen] = useState(false);
  const article = useRef<HTMLElement>(null);
  const { guide, section } = shownGuide(history.current);
  useScrollToSection(article, { guide: guide.id, section }, history.shown);

  // A new target from outside (the go-to search, a help link) is shown here.
  const outside = target ? `${target.guide}#${target.section ?? ''}` : '';
  const firstOutside = useRef(outside);
  const { show } = history;
  useEffect(() => {
    if (outside === firstOutside.current) return;
    firstOutside.current = outside;
    show(startAt(target));
    // `target` is read through `outside`, which names it.
  }, [outside, show]);

  const previous = history.previous ? shownGuide(history.previous).guide : null;

  return (
    <div className="help-page">
      <aside className="help-side">
        <div className="page-header">
          <h1 className="page-title">Help & guides</h1>
          <PinButton />
        </div>
        {previous && (
          <button type="button" className="link back-link" onClick={history.back}>
            {`← Back to ${previous.title}`}
          </button>
        )}
        <input
          type="search"
          className="help-search"
          placeholder="Search help"
          aria-label="Search help"
          value={query}
          onChange={(e) => setQuery(e.target.value)}
        />
        <nav className="help-index" aria-label={query.trim() === '' ? 'Guides' : 'Search results'}>
          {query.trim() === '' ? (
            <GuideIndex current={guide.id} onShow={history.show} />
          ) : (
            <SearchResults query={query} onShow={history.show} />
          )}
        </nav>
        <button type="button" className="link-button help-feedback" onClick={() => setFeedbackOpen(true)}>
          Send feedback…
        </button>
      </aside>
      <article className="help-article" ref={article} aria-label={guide.title}>
        <h2 className="help-guide-title">{guide.title}</h2>
        <p className="help-summary">{guide.summary}</p>
        {guide.sections.length > 2 && (
          <nav className="help-jump" aria-label="Jump to">
            <span className="muted">Jump to</span>
            <ul>
              {guide.sections.map((s) => (
                <li key={s.id}>
                  <button type="button" className="link-button" onClick={() => history.show({ guide: guide.id, section: s.id })}>
                    {s.title}
                  </button>
                </li>
              ))}
            </ul>
          </nav>
        )}
        <GuideSections guide={guide} onLink={history.show} />
      </article>
      {feedbackOpen && <FeedbackDialog onClose={() => setFeedbackOpen(false)} />}
    </div>
  );
}

function GuideIndex({ current, onShow }: { current: string; onShow: (target: HelpTarget) => void }) {
  const currentLink = useRef<HTMLButtonElement>(null);
  // The current guide stays in view in a long index.
  useEffect(() => {
    currentLink.current?.scrollIntoView?.({ block: 'nearest' });
  }, [current]);
  return (
    <>
      {HELP_INDEX.map((group) => (
        <div key={group.label} className="help-group">
          <p className="help-group-label" aria-hidden="true">
            {group.label}
          </p>
          <ul aria-label={group.label}>
            {group.guides.map((g) => (
              <li key={g.id}>
                <button
                  type="button"
                  ref={g.id === current ? currentLink : undefined}
                  className={g.id === current ? 'help-index-link current' : 'help-index-link'}
                  aria-current={g.id === current ? 'page' : undefined}
                  onClick={() => onShow({ guide: g.id, section: null })}
                >
                  {g.title}
                </button>
              </li>
            ))}
          </ul>
        </div>
      ))}
    </>
  );
}

function SearchResults({ query, onShow }: { query: string; onShow: (target: HelpTarget) => void }) {
  const hits = searchHelp(query);
  if (hits.length === 0) return <p className="muted">{`Nothing matches “${query.trim()}”.`}</p>;
  return (
    <ul className="help-results">
      {hits.map((hit) => (
        <li key={`${hit.guide}#${hit.section}`}>
          <button type="button" className="link-button" onClick={() => onShow({ guide: hit.guide, section: hit.section })}>
            {hit.sectionTitle}
          </button>
          <span className="muted">{hit.guideTitle}</span>
        </li>
      ))}
    </ul>
  );
}
