import { Dialog } from '../ui';

// What a moving-in step shows while its importer isn't in this build.
export function StepComingSoon({ title, onClose }: { title: string; onClose: (result: string | null) => void }) {
  return (
    <Dialog open onClose={() => onClose(null)} className="dialog move-in-import">
      <h2 className="dialog-title">{title}</h2>
      <p>This import isn't available in this version yet.</p>
      <div className="dialog-buttons">
        <span className="spacer" />
        <button type="button" className="secondary" data-dismiss onClick={() => onClose(null)}>
          Close
        </button>
      </div>
    </Dialog>
  );
}
