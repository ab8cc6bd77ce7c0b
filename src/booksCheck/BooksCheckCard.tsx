import { useState } from 'react';
import { checkBooks, issueDetail, issueTitle, thingsToFix, type BooksIssue } from '../ledger';
import { errorText } from '../shell';
import { HelpDot } from '../ui';
import '../ui/screens.css';

// "Check my books" in Settings → Books: runs the check and lists what to fix.
export function BooksCheckCard({ onOpenTransaction }: { onOpenTransaction: (id: number) => void }) {
  const [issues, setIssues] = useState<BooksIssue[] | null>(null);
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const run = async () => {
    setRunning(true);
    setError(null);
    try {
      setIssues(await checkBooks());
    } catch (e) {
      setError(errorText(e));
    } finally {
      setRunning(false);
    }
  };

  return (
    <section className="screen-card books-check-card" aria-label="Check my books">
      <h2>Check my books</h2>
      <p className="muted">Confirms every entry balances, opens as entered, and is applied correctly. Nothing is changed.</p>
      <button type="button" className="secondary" disabled={running} onClick={() => void run()}>
        {running ? 'Checking…' : issues === null ? 'Check now' : 'Check again'}
      </button>
      {error && (
        <p className="form-error" role="alert">
          {error}
        </p>
      )}
      {issues !== null &&
        (issues.length === 0 ? (
          <p>Your books check out.</p>
        ) : (
          <>
            <p>
              {`${thingsToFix(issues.length)} to fix. Open each one to correct it. `}
              <HelpDot guide="check-my-books">How to fix these</HelpDot>
            </p>
            <ul className="books-issues">
              {issues.map((issue, index) => (
                <li key={`${issue.kind}-${issue.transactionId}-${index}`}>
                  <button type="button" className="link-button" onClick={() => onOpenTransaction(issue.transactionId)}>
                    {issueTitle(issue)}
                  </button>
                  {` ${issueDetail(issue)}`}
                </li>
              ))}
            </ul>
          </>
        ))}
    </section>
  );
}
