// A form's filling from a dropped bill or receipt: the state kept between
// renders and the banner above the form that says what was filled, what
// matches and what disagrees, with undo.
import { useCallback, useRef, useState, type ReactNode } from 'react';
import {
  applyFill,
  clearFill,
  conflictText,
  dismissFill,
  fillSummary,
  markTouched,
  readingFailedText,
  startFill,
  takeFound,
  undoFill,
  type FillField,
  type FillState,
} from '../purchases';
import { errorText } from '../shell';

export interface DocumentFill<S> {
  state: FillState<S>;
  error: string | null;
  touch: (key: string) => void;
  touched: (key: string) => boolean;
  // Runs the reading job with the banner saying so; a failure is shown.
  whileReading: (name: string, job: () => Promise<void>) => Promise<void>;
  // The values to set on the form.
  fill: (file: string, fields: readonly FillField[], snapshot: S, extra?: unknown) => Record<string, string>;
  use: (key: string) => Record<string, string>;
  undo: () => S | null;
  dismiss: () => void;
  clear: () => void;
}

// touchedAtStart: every field of a saved document, so nothing it holds is
// overwritten by a document dropped on it.
export function useDocumentFill<S>(touchedAtStart: readonly string[]): DocumentFill<S> {
  const [state, setState] = useState<FillState<S>>(() => startFill<S>(touchedAtStart));
  const [error, setError] = useState<string | null>(null);
  // The latest state for calls made within one event, before a re-render.
  const latest = useRef(state);
  const update = useCallback((next: FillState<S>) => {
    latest.current = next;
    setState(next);
  }, []);

  const touch = useCallback((key: string) => update(markTouched(latest.current, key)), [update]);
  const whileReading = useCallback(
    async (name: string, job: () => Promise<void>) => {
      setError(null);
      update({ ...latest.current, reading: name });
      try {
        await job();
      } catch (e) {
        setError(readingFailedText(name, errorText(e)));
      } finally {
        update({ ...latest.current, reading: null });
      }
    },
    [update],
  );
  const fill = useCallback(
    (file: string, fields: readonly FillField[], snapshot: S, extra?: unknown) => {
      const done = applyFill(latest.current, file, fields, snapshot, true, extra);
      update(done.state);
      return done.set;
    },
    [update],
  );
  const use = useCallback(
    (key: string) => {
      const done = takeFound(latest.current, key);
      update(done.state);
      return done.set;
    },
    [update],
  );
  const undo = useCallback(() => {
    const done = undoFill(latest.current);
    update(done.state);
    return done.restore;
  }, [update]);
  const dismiss = useCallback(() => update(dismissFill(latest.current)), [update]);
  const clear = useCallback(() => {
    setError(null);
    update(clearFill<S>());
  }, [update]);
  return { state, error, touch, touched: (key) => state.touched.has(key), whileReading, fill, use, undo, dismiss, clear };
}

export interface DocumentFillBannerProps<S> {
  fill: DocumentFill<S>;
  // Said instead of what the fill did (a bills file walk says which bill).
  lead?: ReactNode;
  notes?: readonly string[];
  extra?: ReactNode;
  onUse: (set: Record<string, string>) => void;
  onUndo: (snapshot: S) => void;
}

export function DocumentFillBanner<S>({ fill, lead, notes = [], extra, onUse, onUndo }: DocumentFillBannerProps<S>) {
  const { reading, result } = fill.state;
  if (reading !== null) return <p className="notice fill-banner">{`Reading ${reading}…`}</p>;
  const plan = result?.plan ?? null;
  const summary = plan ? fillSummary(plan) : null;
  const planEmpty = !plan || plan.fill.length + plan.conflicts.length + plan.matches.length === 0;
  if (fill.error) return <p className="form-error">{fill.error}</p>;
  if (!result && !lead) return null;
  if (planEmpty && !lead && !extra && !result?.show) return null;
  return (
    <div className="notice fill-banner" role="status">
      <p>
        {lead ?? (
          <>
            <strong>{`${result!.file}:`}</strong> {summary!.text}
          </>
        )}
        {!lead && summary?.matched && <span className="muted">{` ${summary.matched}`}</span>}
        {!lead && summary?.canUndo && (
          <>
            {' '}
            <button
              type="button"
              className="link-button"
              onClick={() => {
                const restore = fill.undo();
                if (restore !== null) onUndo(restore);
              }}
            >
              Undo fill
            </button>
          </>
        )}
        {extra && <> {extra}</>}
      </p>
      {notes.map((note) => (
        <p key={note}>{note}</p>
      ))}
      {plan?.conflicts.map((field) => {
        const conflict = conflictText(field);
        return (
          <p key={field.key}>
            {`${conflict.text} `}
            <button type="button" className="link-button" onClick={() => onUse(fill.use(field.key))}>
              {conflict.button}
            </button>
          </p>
        );
      })}
    </div>
  );
}
