// Help markup on screen: paragraphs, lists, tables, tips and figures, with
// help links that show another guide or section.
import type { MouseEvent, ReactNode } from 'react';
import { parseMarkup, type Inline } from './markup';
import type { HelpTarget } from './types';

export interface HelpTextProps {
  text: string;
  // A help link shows its target here...
  onLink?: (target: HelpTarget) => void;
  // ...or, given this instead, is a plain link to the address it makes.
  linkHref?: (target: HelpTarget) => string;
}

export const helpLinkAddress = (target: HelpTarget) => `help:${target.guide}${target.section ? `#${target.section}` : ''}`;

function Runs({ runs, onLink, linkHref }: { runs: Inline[] } & Omit<HelpTextProps, 'text'>) {
  return (
    <>
      {runs.map((run, index): ReactNode => {
        switch (run.kind) {
          case 'text':
            return run.text;
          case 'bold':
            return <strong key={index}>{run.text}</strong>;
          case 'code':
            return <code key={index}>{run.text}</code>;
          case 'link': {
            if (linkHref && !onLink) return <a key={index} href={linkHref(run.target)}>{run.text}</a>;
            const follow = (event: MouseEvent) => {
              event.preventDefault();
              onLink?.(run.target);
            };
            return (
              <a key={index} href={`#${helpLinkAddress(run.target)}`} className="help-text-link" onClick={follow}>
                {run.text}
              </a>
            );
          }
        }
      })}
    </>
  );
}

export function HelpText({ text, onLink, linkHref }: HelpTextProps) {
  const links = { onLink, linkHref };
  return (
    <div className="help-text">
      {parseMarkup(text).map((block, index) => {
        switch (block.kind) {
          case 'paragraph':
            return (
              <p key={index}>
                <Runs runs={block.content} {...links} />
              </p>
            );
          case 'tip':
            return (
              <p key={index} className="help-tip">
                <Runs runs={block.content} {...links} />
              </p>
            );
          case 'bullets':
          case 'numbers': {
            const items = block.items.map((item, itemIndex) => (
              <li key={itemIndex}>
                <Runs runs={item} {...links} />
              </li>
            ));
            return block.kind === 'bullets' ? <ul key={index}>{items}</ul> : <ol key={index}>{items}</ol>;
          }
          case 'table': {
            const align = (column: number) => (block.numeric[column] ? 'num' : undefined);
            return (
              <table key={index} className="help-table">
                <thead>
                  <tr>
                    {block.header.map((cell, column) => (
                      <th key={column} className={align(column)}>
                        <Runs runs={cell} {...links} />
                      </th>
                    ))}
                  </tr>
                </thead>
                <tbody>
                  {block.rows.map((row, rowIndex) => (
                    <tr key={rowIndex}>
                      {row.map((cell, column) => (
                        <td key={column} className={align(column)}>
                          <Runs runs={cell} {...links} />
                        </td>
                      ))}
                    </tr>
                  ))}
                </tbody>
              </table>
            );
          }
          case 'figure':
            return (
              <figure key={index} className="help-figure">
                <img src={block.src} alt={block.caption} />
                {block.caption !== '' && <figcaption>{block.caption}</figcaption>}
              </figure>
            );
        }
      })}
    </div>
  );
}
