import { useEffect, useMemo, useState } from 'react';
import {
  alreadyEnteredCandidates,
  alreadyEnteredNotice,
  alreadyEnteredPrompt,
  findAlreadyEntered,
  type CandidateDocument,
  type DocumentBeingEntered,
} from '../purchases';

// The documents of the kind that look like the one being entered, and the
// question to ask before a new one is saved.
export function useAlreadyEntered(document: DocumentBeingEntered, payeeName: (id: number | null) => string | null) {
  const [candidates, setCandidates] = useState<CandidateDocument[]>([]);
  useEffect(() => {
    let live = true;
    alreadyEnteredCandidates(document.kind)
      .then((rows) => live && setCandidates(rows))
      .catch(() => live && setCandidates([]));
    return () => {
      live = false;
    };
  }, [document.kind]);
  const { kind, payeeId, reference, date, total, id } = document;
  const matches = useMemo(
    () => findAlreadyEntered({ kind, payeeId, reference, date, total, id }, candidates),
    [kind, payeeId, reference, date, total, id, candidates],
  );
  const confirmSave = () => {
    const question = alreadyEnteredPrompt(matches, payeeName(payeeId), id === null);
    return question === null || window.confirm(question);
  };
  return { matches, notice: alreadyEnteredNotice(matches, payeeName), confirmSave };
}

export function AlreadyEnteredNotice({
  notice,
  onOpen,
}: {
  notice: ReturnType<typeof alreadyEnteredNotice>;
  onOpen?: (id: number) => void;
}) {
  if (notice.lines.length === 0) return null;
  return (
    <div className="notice already-entered" role="status">
      {notice.lines.map((line) => (
        <p key={line.match.match.id}>
          <strong>{line.lead}</strong> {line.text}
          {onOpen && (
            <>
              {' '}
              <button type="button" className="link-button" onClick={() => onOpen(line.match.match.id)}>
                Open it
              </button>
            </>
          )}
        </p>
      ))}
      {notice.more && <p>{notice.more}</p>}
    </div>
  );
}
