// "Where to start": the set-up checklist at the top of Home until every
// step is done or the user hides it.
import type { SetupStep, SetupStepId, SetupTarget } from './setup';

export interface SetupChecklistProps {
  steps: SetupStep[];
  onGo: (target: SetupTarget) => void;
  onSkip: (id: SetupStepId) => void;
  onTrackInventory: () => void;
  onHide: () => void;
  onMoveIn: () => void;
}

function StepActions({ step, onSkip, onTrackInventory }: { step: SetupStep; onSkip: (id: SetupStepId) => void; onTrackInventory: () => void }) {
  if (step.skipped) {
    return (
      <span className="setup-actions">
        <span className="muted">Skipped ·</span>
        <button type="button" className="link-button" onClick={() => onSkip(step.id)}>
          Undo
        </button>
      </span>
    );
  }
  if (step.done || !step.skippable) return null;
  if (step.id === 'inventory') {
    return (
      <span className="setup-actions">
        <button type="button" className="secondary" onClick={onTrackInventory}>
          Yes, track inventory
        </button>
        <button type="button" className="link-button" onClick={() => onSkip(step.id)}>
          Not now
        </button>
      </span>
    );
  }
  return (
    <span className="setup-actions">
      <button type="button" className="link-button" onClick={() => onSkip(step.id)}>
        Skip
      </button>
    </span>
  );
}

export function SetupChecklist({ steps, onGo, onSkip, onTrackInventory, onHide, onMoveIn }: SetupChecklistProps) {
  const done = steps.filter((s) => s.done).length;
  return (
    <section className="screen-card setup-checklist" aria-label="Where to start">
      <div className="home-card-head">
        <h2>Where to start</h2>
        <span className="muted">{`${done} of ${steps.length} done ·`}</span>
        <button type="button" className="link-button" onClick={onHide}>
          Hide
        </button>
      </div>
      <ol className="setup-steps">
        {steps.map((step, i) => {
          const runnable = step.id !== 'inventory';
          const classes = ['setup-step', step.done ? 'done' : '', step.next ? 'next' : ''].filter(Boolean).join(' ');
          return (
            <li key={step.id} className={classes} aria-current={step.next ? 'step' : undefined}>
              <span className="setup-mark" aria-hidden="true">
                {step.done ? '✓' : i + 1}
              </span>
              <span className="setup-body">
                <span className="setup-title">
                  {runnable ? (
                    <button type="button" className="link-button" onClick={() => onGo(step.target)}>
                      {step.title}
                    </button>
                  ) : (
                    <span>{step.title}</span>
                  )}
                  {step.optional && <span className="muted"> (if it applies)</span>}
                </span>
                {!step.done && <span className="muted setup-detail">{step.detail}</span>}
              </span>
              <StepActions step={step} onSkip={onSkip} onTrackInventory={onTrackInventory} />
            </li>
          );
        })}
      </ol>
      <p className="setup-move-in">
        <span className="muted">Moving from QuickBooks or another app? </span>
        <button type="button" className="link-button" onClick={onMoveIn}>
          Here's how to bring everything over
        </button>
      </p>
    </section>
  );
}
