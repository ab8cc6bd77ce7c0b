// The step-by-step export guide of a topic, and the toggle that shows it
// beside an importer's file field.
import { useState } from 'react';
import { exportSources, MENUS_MOVE_NOTE, startingSource, untestedNote } from './exportGuides';

export interface ExportGuideProps {
  topic?: string;
  initial?: string | null;
}

export function ExportGuide({ topic = 'bank', initial = null }: ExportGuideProps) {
  const sources = exportSources(topic);
  const [chosen, setChosen] = useState(() => startingSource(topic, initial)?.id ?? '');
  const source = sources.find((s) => s.id === chosen) ?? sources[0];
  if (!source) return null;
  const untested = untestedNote(source);
  return (
    <section className="export-guide" aria-label="How to get a file">
      <h3>How to get a file</h3>
      <select aria-label="From" value={source.id} onChange={(e) => setChosen(e.target.value)}>
        {sources.map((s) => (
          <option key={s.id} value={s.id}>{`From ${s.label}`}</option>
        ))}
      </select>
      <ol>
        {source.steps.map((step) => (
          <li key={step}>{step}</li>
        ))}
      </ol>
      {source.note && <p className="muted">{source.note}</p>}
      {untested && <p className="muted">{untested}</p>}
      <p className="muted">{MENUS_MOVE_NOTE}</p>
    </section>
  );
}

export interface ExportGuideToggleProps {
  open: boolean;
  onToggle: () => void;
}

// A link button; it never submits the form around it.
export function ExportGuideToggle({ open, onToggle }: ExportGuideToggleProps) {
  return (
    <button type="button" className="link-button" aria-expanded={open} onClick={onToggle}>
      {open ? 'Hide steps' : 'Where do I find this?'}
    </button>
  );
}
