// The project of a sales document: the chosen customer's active projects
// (and the document's own, even when done). Lines follow the document's
// project unless they carry one of their own; billed lines keep theirs.
import type { FormLine } from '../sales';
import { useTagChoices, type TagProject } from '../ui';

// The project every item line shares; none when they differ or there are none.
export function documentProjectOf(lines: readonly FormLine[]): number | null {
  const items = lines.filter((l) => !l.note);
  const first = items[0]?.projectId ?? null;
  return first !== null && items.every((l) => (l.projectId ?? null) === first) ? first : null;
}

export function followProject(lines: readonly FormLine[], from: number | null, to: number | null): FormLine[] {
  return lines.map((l) => {
    if (l.note || l.billedLine != null || l.billedTime != null) return l;
    const own = l.projectId ?? null;
    return own === null || own === from ? { ...l, projectId: to } : l;
  });
}

export function useSalesProjects(): TagProject[] {
  return useTagChoices()?.projects ?? [];
}

export interface SalesProjectFieldProps {
  projects: readonly TagProject[];
  customerId: number | null;
  projectId: number | null;
  onChoose: (id: number | null) => void;
}

export function SalesProjectField({ projects, customerId, projectId, onChoose }: SalesProjectFieldProps) {
  const offered = projects.filter((p) => p.customer_id === customerId && (p.status === 'active' || p.id === projectId));
  if (customerId === null || offered.length === 0) return null;
  return (
    <label className="field narrow">
      <span>Project</span>
      <select aria-label="Project" value={projectId ?? ''} onChange={(e) => onChoose(e.target.value ? Number(e.target.value) : null)}>
        <option value="">None</option>
        {offered.map((p) => (
          <option key={p.id} value={p.id}>
            {p.name}
          </option>
        ))}
      </select>
    </label>
  );
}
