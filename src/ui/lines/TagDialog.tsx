import { useState } from 'react';
import { Dialog } from '../Dialog';
import { tagSummary, type FormLine, type LineTags, type TagChoices } from './tags';

const toId = (value: string) => (value === '' ? null : Number(value));

const projectLabel = (p: { customer_name: string; name: string }) => `${p.customer_name}: ${p.name}`;

interface TagDialogProps {
  line: FormLine;
  choices: TagChoices;
  billable: boolean;
  onChange: (tags: LineTags) => void;
  onClose: () => void;
}

export function TagDialog({ line, choices, billable, onChange, onClose }: TagDialogProps) {
  const [tags, setTags] = useState<LineTags>({
    projectId: line.projectId ?? null,
    track1Id: line.track1Id ?? null,
    track2Id: line.track2Id ?? null,
    billableCustomerId: line.billableCustomerId ?? null,
  });
  const billed = Boolean(line.billedInvoiceId);
  const projects = choices.projects.filter((p) => p.status === 'active' || p.id === line.projectId);
  const project = choices.projects.find((p) => p.id === tags.projectId);
  const allowBillable = billable && choices.billable;

  const chooseProject = (id: number | null) => {
    const chosen = choices.projects.find((p) => p.id === id);
    setTags((t) => ({
      ...t,
      projectId: id,
      billableCustomerId: t.billableCustomerId && chosen ? chosen.customer_id : t.billableCustomerId,
    }));
  };

  const setBillable = (on: boolean) => {
    const customer = project?.customer_id ?? choices.customers[0]?.id ?? null;
    setTags((t) => ({ ...t, billableCustomerId: on ? customer : null }));
  };

  return (
    <Dialog open onClose={onClose} className="dialog tag-dialog">
      <form
        onSubmit={(event) => {
          event.preventDefault();
          onChange(tags);
          onClose();
        }}
      >
        <h2 className="dialog-title">Tag this line</h2>
        {projects.length > 0 && (
          <label className="field">
            <span>Project</span>
            <select value={tags.projectId ?? ''} onChange={(e) => chooseProject(toId(e.target.value))}>
              <option value="">None</option>
              {projects.map((p) => (
                <option key={p.id} value={p.id}>
                  {projectLabel(p)}
                </option>
              ))}
            </select>
          </label>
        )}
        {choices.categories.map((category) => {
          const field = category.position === 1 ? 'track1Id' : 'track2Id';
          const current = tags[field];
          const options = category.options.filter((o) => o.is_active || o.id === (line[field] ?? null));
          return (
            <label className="field" key={category.id}>
              <span>{category.name}</span>
              <select value={current ?? ''} onChange={(e) => setTags((t) => ({ ...t, [field]: toId(e.target.value) }))}>
                <option value="">None</option>
                {options.map((o) => (
                  <option key={o.id} value={o.id}>
                    {o.name}
                  </option>
                ))}
              </select>
            </label>
          );
        })}
        {allowBillable && (
          <>
            <label className="check">
              <input
                type="checkbox"
                checked={tags.billableCustomerId !== null}
                disabled={billed}
                onChange={(e) => setBillable(e.target.checked)}
              />
              {tags.projectId === null
                ? 'Billable: bill a customer for this cost'
                : `Billable to ${project?.customer_name ?? "the project's customer"}`}
            </label>
            {tags.billableCustomerId !== null && tags.projectId === null && (
              <label className="field">
                <span>Customer</span>
                <select
                  value={tags.billableCustomerId}
                  disabled={billed}
                  onChange={(e) => setTags((t) => ({ ...t, billableCustomerId: toId(e.target.value) }))}
                >
                  {choices.customers.map((c) => (
                    <option key={c.id} value={c.id}>
                      {c.name}
                    </option>
                  ))}
                </select>
              </label>
            )}
            {billed && <p className="hint">Already billed on an invoice. Remove it from that invoice to change this.</p>}
          </>
        )}
        <div className="dialog-buttons">
          <button type="button" className="secondary" data-dismiss onClick={onClose}>
            Cancel
          </button>
          <button type="submit" className="primary">
            Done
          </button>
        </div>
      </form>
    </Dialog>
  );
}

interface LineTagButtonProps {
  line: FormLine;
  choices: TagChoices;
  billable?: boolean;
  iconOnly?: boolean;
  onChange: (tags: LineTags) => void;
}

export function LineTagButton({ line, choices, billable = false, iconOnly = false, onChange }: LineTagButtonProps) {
  const [open, setOpen] = useState(false);
  const summary = tagSummary(line, choices);
  const joined = summary.join(' · ');
  const button =
    summary.length > 0 && !iconOnly ? (
      <button type="button" className="tag-pill" title={`${joined} (click to change)`} onClick={() => setOpen(true)}>
        {joined}
      </button>
    ) : (
      <button
        type="button"
        className={summary.length > 0 ? 'tag-button tagged' : 'tag-button'}
        aria-label={summary.length > 0 ? `Tags: ${joined}` : 'Tag this line'}
        title={summary.length > 0 ? `${joined} (click to change)` : 'Tag this line: project, categories, billable'}
        onClick={() => setOpen(true)}
      >
        <svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true">
          <path d="M2 2h6l6 6-6 6-6-6z" fill="none" stroke="currentColor" strokeWidth="1.4" />
          <circle cx="5.5" cy="5.5" r="1.2" fill="currentColor" />
        </svg>
      </button>
    );
  return (
    <>
      {button}
      {open && <TagDialog line={line} choices={choices} billable={billable} onChange={onChange} onClose={() => setOpen(false)} />}
    </>
  );
}

