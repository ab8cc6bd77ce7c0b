import { createContext, useContext, useEffect, useState } from 'react';

// Tagging form lines with a project, up to two tracking categories and a
// billable customer.

export interface FormLine {
  key: string;
  note?: boolean;
  projectId?: number | null;
  track1Id?: number | null;
  track2Id?: number | null;
  billableCustomerId?: number | null;
  billedInvoiceId?: number | null;
  item?: boolean;
  productId?: number | null;
  accountId?: number | null;
  description?: string;
  quantity?: string;
  unitCost?: string;
  amount?: string;
}

export interface TagProject {
  id: number;
  customer_id: number;
  customer_name: string;
  name: string;
  status: string;
}

export interface TagOption {
  id: number;
  name: string;
  is_active: number | boolean;
}

export interface TagCategory {
  id: number;
  position: 1 | 2;
  name: string;
  options: TagOption[];
}

export interface TagChoices {
  projects: TagProject[];
  categories: TagCategory[];
  customers: { id: number; name: string }[];
  billable: boolean;
}

export interface LineTags {
  projectId: number | null;
  track1Id: number | null;
  track2Id: number | null;
  billableCustomerId: number | null;
}

// Reads the projects, tracking categories, customers and the company's
// "billable_costs" setting together. The ledger provides it; without a
// source there are no choices.
export type TagChoicesSource = () => Promise<TagChoices>;

export const TagChoicesSourceContext = createContext<TagChoicesSource | null>(null);

export function useTagChoices(): TagChoices | null {
  const source = useContext(TagChoicesSourceContext);
  const [choices, setChoices] = useState<TagChoices | null>(null);
  useEffect(() => {
    if (!source) return undefined;
    let live = true;
    source().then(
      (answer) => live && setChoices(answer),
      () => live && setChoices(null),
    );
    return () => {
      live = false;
    };
  }, [source]);
  return choices;
}

export function hasTagChoices(choices: TagChoices | null, billableAllowed: boolean): boolean {
  if (!choices) return false;
  return choices.projects.length > 0 || choices.categories.length > 0 || (billableAllowed && choices.billable);
}

export function formProjectOf(lines: readonly FormLine[]): number | null {
  const tagged = lines.filter((l) => !l.note);
  if (tagged.length === 0) return null;
  const first = tagged[0].projectId ?? null;
  return first !== null && tagged.every((l) => (l.projectId ?? null) === first) ? first : null;
}

export function tagSummary(line: FormLine, choices: TagChoices | null): string[] {
  if (!choices) return [];
  const texts: string[] = [];
  const project = choices.projects.find((p) => p.id === line.projectId);
  if (project) texts.push(project.name);
  for (const position of [1, 2] as const) {
    const category = choices.categories.find((c) => c.position === position);
    const optionId = position === 1 ? line.track1Id : line.track2Id;
    const option = category?.options.find((o) => o.id === optionId);
    if (option) texts.push(option.name);
  }
  if (line.billedInvoiceId) texts.push('Billed');
  else if (line.billableCustomerId) texts.push('Billable');
  return texts;
}

const isLocked = (line: FormLine) => Boolean(line.note || line.billedInvoiceId);

// The form-level project: choosing it tags every line that has no project of
// its own (or had the old form project); billed lines never change.
export function useFormProject(
  lines: readonly FormLine[],
  setLines: (lines: FormLine[]) => void,
  choices: TagChoices | null,
) {
  const [project, setProject] = useState<number | null>(() => formProjectOf(lines));
  const customerOf = (id: number | null) => choices?.projects.find((p) => p.id === id)?.customer_id ?? null;
  const projectLines = lines.filter((l) => !l.note && project !== null && l.projectId === project);
  const billable = projectLines.length > 0 && projectLines.every((l) => Boolean(l.billableCustomerId));

  const choose = (next: number | null) => {
    const customer = customerOf(next);
    setLines(
      lines.map((line) => {
        if (isLocked(line)) return line;
        const own = line.projectId ?? null;
        if (own !== null && own !== project) return line;
        return {
          ...line,
          projectId: next,
          billableCustomerId: line.billableCustomerId && next !== null ? customer : line.billableCustomerId,
        };
      }),
    );
    setProject(next);
  };

  const setBillable = (on: boolean) => {
    const customer = customerOf(project);
    setLines(
      lines.map((line) =>
        !isLocked(line) && project !== null && line.projectId === project
          ? { ...line, billableCustomerId: on ? customer : null }
          : line,
      ),
    );
  };

  const follow = (line: FormLine): FormLine =>
    project === null
      ? line
      : { ...line, projectId: project, billableCustomerId: billable ? customerOf(project) : line.billableCustomerId };

  return { project, choose, billable, setBillable, follow, reset: () => setProject(null) };
}

export type FormProject = ReturnType<typeof useFormProject>;
