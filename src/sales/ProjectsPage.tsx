// The Projects page: each job for a customer with what it made, and the
// dialog that adds, edits, finishes or deletes one.
import { useState } from 'react';
import { formatMoney } from '../format';
import { deleteProject, loadPayees, loadProjects, saveProject, type ProjectRow } from '../ledger';
import { MoreMenu, PageStatus, useQuery } from '../ui';
import { FormDialog, PageMessage, useSaving, useSavedMessage } from './pageParts';
import './sales.css';

export interface ProjectsPageProps {
  onProfitLoss: (projectId: number) => void;
  onHelp: () => void;
}

async function loadProjectsPage() {
  const [projects, payees] = await Promise.all([loadProjects(), loadPayees()]);
  return { projects, customers: payees.filter((p) => p.is_customer === 1 && p.is_active === 1) };
}

export function ProjectsPage({ onProfitLoss, onHelp }: ProjectsPageProps) {
  const { message, reload, saved } = useSavedMessage();
  const [showDone, setShowDone] = useState(false);
  const [editing, setEditing] = useState<ProjectRow | 'new' | null>(null);
  const state = useQuery(loadProjectsPage, [reload]);
  const done = (text: string | null) => {
    setEditing(null);
    saved(text);
  };
  const projects = state.status === 'ok' ? state.data.projects : [];
  const doneCount = projects.filter((p) => p.status === 'done').length;
  const shown = showDone ? projects : projects.filter((p) => p.status !== 'done');
  return (
    <div className="projects-page">
      <div className="page-header">
        <h1 className="page-title">Projects</h1>
        {doneCount > 0 && (
          <label className="check">
            <input type="checkbox" checked={showDone} onChange={(e) => setShowDone(e.target.checked)} />
            {`Show done (${doneCount})`}
          </label>
        )}
        <span className="spacer" />
        <button type="button" className="primary" onClick={() => setEditing('new')}>
          New project
        </button>
      </div>
      <PageMessage text={message} />
      {state.status !== 'ok' ? (
        <PageStatus state={state} />
      ) : projects.length === 0 ? (
        <p className="placeholder-line">
          No projects yet. A project is a job for a customer, like “Smith kitchen remodel”. Tag income and costs with it to see what each job made.{' '}
          <button type="button" className="link-button" onClick={onHelp}>
            About projects and tracking
          </button>
        </p>
      ) : (
        <table className="data-table">
          <thead>
            <tr>
              <th>Project</th>
              <th>Customer</th>
              <th className="num">Income</th>
              <th className="num">Costs</th>
              <th className="num">Profit</th>
              <th className="num">Not yet billed</th>
              <th aria-label="Actions" />
            </tr>
          </thead>
          <tbody>
            {shown.map((project) => {
              const profit = project.income - project.costs;
              return (
                <tr key={project.id} className="clickable" onClick={() => onProfitLoss(project.id)}>
                  <td>
                    {project.name}
                    {project.status === 'done' && <span className="badge">Done</span>}
                  </td>
                  <td>{project.customer_name}</td>
                  <td className="num">{formatMoney(project.income)}</td>
                  <td className="num">{formatMoney(project.costs)}</td>
                  <td className={profit < 0 ? 'num negative' : 'num'}>{formatMoney(profit)}</td>
                  <td className="num">{project.unbilled === 0 ? '—' : formatMoney(project.unbilled)}</td>
                  <td onClick={(e) => e.stopPropagation()}>
                    <MoreMenu
                      label={`More for ${project.name}`}
                      items={[
                        { label: 'Profit & Loss for this project', onSelect: () => onProfitLoss(project.id) },
                        { label: 'Edit', onSelect: () => setEditing(project) },
                      ]}
                    />
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
      {editing && state.status === 'ok' && (
        <ProjectDialog project={editing === 'new' ? null : editing} customers={state.data.customers} onDone={done} />
      )}
    </div>
  );
}

function ProjectDialog({ project, customers, onDone }: { project: ProjectRow | null; customers: readonly { id: number; name: string }[]; onDone: (message: string | null) => void }) {
  const [name, setName] = useState(project?.name ?? '');
  const [customerId, setCustomerId] = useState<number | null>(project?.customer_id ?? null);
  const [notes, setNotes] = useState(project?.notes ?? '');
  const [finished, setFinished] = useState(project?.status === 'done');
  const { busy, error, setError, run } = useSaving(onDone);
  const save = () => {
    if (customerId === null) return setError('Choose the customer this job is for.');
    void run(async () => {
      await saveProject({ customerId, name, status: finished ? 'done' : 'active', notes }, project?.id ?? null);
      return project ? `Saved ${name.trim()}.` : `Added ${name.trim()}.`;
    });
  };
  return (
    <FormDialog
      title={project ? `Edit ${project.name}` : 'New project'}
      error={error}
      busy={busy}
      onClose={() => onDone(null)}
      onSave={save}
      saveDisabled={name.trim() === ''}
      more={
        project && (
          <button
            type="button"
            className="danger"
            disabled={busy}
            onClick={() =>
              void run(async () => {
                await deleteProject(project.id);
                return `Deleted ${project.name}.`;
              })
            }
          >
            Delete
          </button>
        )
      }
    >
      <label className="field">
        <span>Name</span>
        <input value={name} placeholder="e.g. Smith kitchen remodel" data-autofocus onChange={(e) => setName(e.target.value)} />
      </label>
      <label className="field">
        <span>Customer</span>
        <select value={customerId ?? ''} onChange={(e) => setCustomerId(e.target.value === '' ? null : Number(e.target.value))}>
          <option value="">Who the job is for</option>
          {customers.map((c) => (
            <option key={c.id} value={c.id}>
              {c.name}
            </option>
          ))}
        </select>
      </label>
      <label className="field">
        <span>Notes</span>
        <input value={notes} placeholder="Optional" onChange={(e) => setNotes(e.target.value)} />
      </label>
      {project && (
        <label className="check">
          <input type="checkbox" checked={finished} onChange={(e) => setFinished(e.target.checked)} />
          Done (hidden when choosing a project for new lines; its numbers stay)
        </label>
      )}
    </FormDialog>
  );
}
