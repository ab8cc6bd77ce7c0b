// Filling a form from a dropped bill or receipt without overwriting what the
// user typed: what the document fills in, what already matches, and what
// disagrees, with an undo back to the form as it was. Held as plain data so a
// form hook only stores it.
import { formatDate } from '../format';

export interface FillField {
  key: string;
  label: string;
  current: string;
  found: string | null;
  touched: boolean;
}

export interface FillPlan {
  fill: FillField[];
  conflicts: FillField[];
  matches: FillField[];
}

export interface FillResult<Snapshot> {
  file: string;
  plan: FillPlan;
  show: boolean;
  extra?: unknown;
  snapshot: Snapshot | null;
}

export interface FillState<Snapshot> {
  touched: ReadonlySet<string>;
  reading: string | null;
  result: FillResult<Snapshot> | null;
}

const same = (a: string, b: string) => a.trim().toLowerCase() === b.trim().toLowerCase();

export function planFill(fields: readonly FillField[]): FillPlan {
  const plan: FillPlan = { fill: [], conflicts: [], matches: [] };
  for (const field of fields) {
    const found = field.found ?? '';
    if (found.trim() === '') continue;
    if (same(field.current, found)) plan.matches.push(field);
    else if (!field.touched || field.current.trim() === '') plan.fill.push(field);
    else plan.conflicts.push(field);
  }
  return plan;
}

export function startFill<S>(touchedAtStart: Iterable<string> = []): FillState<S> {
  return { touched: new Set(touchedAtStart), reading: null, result: null };
}

export function markTouched<S>(state: FillState<S>, key: string): FillState<S> {
  if (state.touched.has(key)) return state;
  return { ...state, touched: new Set([...state.touched, key]) };
}

// Plans the fill against what the user has touched and gives the values to
// set on the form (all at once), keeping the snapshot for undo.
export function applyFill<S>(
  state: FillState<S>,
  file: string,
  fields: readonly FillField[],
  snapshot: S,
  show = true,
  extra?: unknown,
): { state: FillState<S>; set: Record<string, string> } {
  const plan = planFill(fields.map((f) => ({ ...f, touched: state.touched.has(f.key) })));
  const set = Object.fromEntries(plan.fill.map((f) => [f.key, f.found as string]));
  return { state: { ...state, result: { file, plan, show, extra, snapshot } }, set };
}

// The user takes the document's value of a conflicting field.
export function takeFound<S>(state: FillState<S>, key: string): { state: FillState<S>; set: Record<string, string> } {
  const result = state.result;
  const field = result?.plan.conflicts.find((f) => f.key === key);
  if (!result || !field) return { state, set: {} };
  const plan = { ...result.plan, conflicts: result.plan.conflicts.filter((f) => f !== field), matches: [...result.plan.matches, field] };
  return { state: { ...markTouched(state, key), result: { ...result, plan } }, set: { [key]: field.found as string } };
}

// The form as it was before the fill, or null when there is nothing to undo.
export function undoFill<S>(state: FillState<S>): { state: FillState<S>; restore: S | null } {
  const restore = state.result?.snapshot ?? null;
  if (restore === null) return { state, restore: null };
  return { state: { ...state, result: null }, restore };
}

export function dismissFill<S>(state: FillState<S>): FillState<S> {
  return { ...state, result: null };
}

// Also forgets what the user touched: the form starts the next document.
export function clearFill<S>(): FillState<S> {
  return { touched: new Set(), reading: null, result: null };
}

export function readingFailedText(name: string, error: string): string {
  return `Couldn't read ${name}: ${error}`;
}

const isIsoDate = (text: string) => /^\d{4}-\d{2}-\d{2}$/.test(text);
const shown = (value: string) => (isIsoDate(value) ? formatDate(value) : value);

// The banner's sentence after the file name.
export function fillSummary(plan: FillPlan): { text: string; matched: string | null; canUndo: boolean } {
  let text: string;
  if (plan.fill.length + plan.conflicts.length + plan.matches.length === 0) text = 'nothing to fill in from it.';
  else if (plan.fill.length > 0) text = `filled ${plan.fill.map((f) => `${f.label} ${shown(f.found as string)}`).join(', ')}. Check before saving.`;
  else text = 'nothing new to fill in.';
  const matched = plan.matches.length > 0 ? `${plan.matches.map((f) => f.label).join(', ')} match the document ✓` : null;
  return { text, matched, canUndo: plan.fill.length > 0 };
}

export function conflictText(field: FillField): { text: string; button: string } {
  const found = shown(field.found as string);
  const current = field.current.trim() === '' ? 'nothing' : shown(field.current);
  return { text: `The document says ${field.label} ${found}; you entered ${current}.`, button: `Use ${found}` };
}
