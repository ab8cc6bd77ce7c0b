import { useEffect, useMemo, useState } from 'react';
import {
  alreadyEnteredCandidates,
  alreadyEnteredNotice,
  alreadyEnteredPrompt,
  findAlreadyEntered,
  type CandidateDocument,
  type DocumentBeingEntered,
} from '../purchases';

const CANDIDATES_PAUSE_MS = 250;

// The documents of the kind that look like the one being entered, and the
// question to ask before a new one is saved.
export function useAlreadyEntered(document: DocumentBeingEntered, payeeName: (id: number | null) => string | null) {
  const [candidates, setCandidates] = useState<CandidateDocument[]>([]);
  const number = (document.reference ?? '').trim().toLowerCase();
  // Asked again only when the number or payee changes, after typing pauses.
  useEffect(() => {
    let live = true;
    const timer = setTimeout(() => {
      alreadyEnteredCandidates({ ...document, reference: number })
        .then((rows) => live && setCandidates(rows))
        .catch(() => live && setCandidates([]));
    }, CANDIDATES_PAUSE_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [document.kind, document.payeeId, document.id, number]);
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
