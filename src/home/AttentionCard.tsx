// The "Needs attention" card: a group of one shows its row plainly; a
// larger group folds its rows under a summary with the total and a link.
import { useState } from 'react';
import { HelpDot } from '../ui';
import type { AttentionAction, AttentionGroup, AttentionItem, HomeAction } from './attention';

type Run = (action: HomeAction) => void;

function ActionButton({ action, run }: { action: AttentionAction; run: Run }) {
  return (
    <button type="button" className="link-button" title={action.title} onClick={() => run(action.action)}>
      {action.label}
    </button>
  );
}

function ItemRow({ item, run, nested = false }: { item: AttentionItem; run: Run; nested?: boolean }) {
  const classes = ['attention-item', nested ? 'attention-nested' : '', item.error ? 'form-error' : ''].filter(Boolean).join(' ');
  return (
    <div className={classes}>
      <span className="attention-text">
        <span>{item.text}</span>
        {item.help && <HelpDot guide={item.help.guide} section={item.help.section} icon>About material costs</HelpDot>}
        {item.detail && <span className="muted attention-detail">{item.detail}</span>}
      </span>
      {item.amount && <span className="attention-amount">{item.amount}</span>}
      <span className="attention-actions">
        {item.actions.map((action) => (
          <ActionButton key={action.label} action={action} run={run} />
        ))}
      </span>
    </div>
  );
}

function Group({ group, run }: { group: AttentionGroup; run: Run }) {
  const [open, setOpen] = useState(false);
  if (group.items.length === 1) return <ItemRow item={group.items[0]} run={run} />;
  return (
    <div className="attention-group">
      <div className="attention-item">
        <span className="attention-text">
          <button type="button" className="link-button attention-toggle" aria-expanded={open} onClick={() => setOpen(!open)}>
            {`${open ? '▾' : '▸'} ${group.summary}`}
          </button>
        </span>
        {group.amount && <span className="attention-amount">{group.amount}</span>}
        <span className="attention-actions">{group.link && <ActionButton action={group.link} run={run} />}</span>
      </div>
      {open && group.items.map((item) => <ItemRow key={item.key} item={item} run={run} nested />)}
    </div>
  );
}

export function AttentionCard({ groups, run }: { groups: AttentionGroup[]; run: Run }) {
  if (groups.length === 0) return null;
  return (
    <section className="screen-card attention" aria-label="Needs attention">
      <h2>Needs attention</h2>
      {groups.map((group) => (
        <Group key={group.key} group={group} run={run} />
      ))}
    </section>
  );
}
