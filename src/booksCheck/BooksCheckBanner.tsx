import { useEffect, useState } from 'react';
import { checkBooks, thingsToFix } from '../ledger';

export interface BooksCheckBannerProps {
  openSettings: (section: string) => void;
}

// Once per start the books are checked in the background; when anything is
// found a banner says so until the user looks or puts it off.
export function BooksCheckBanner({ openSettings }: BooksCheckBannerProps) {
  const [count, setCount] = useState(0);
  useEffect(() => {
    let live = true;
    checkBooks().then(
      (issues) => live && setCount(issues.length),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);
  if (count === 0) return null;
  return (
    <div className="banner banner-alert books-check-banner" role="status">
      <span>
        <strong>{`Check my books found ${thingsToFix(count)} to fix.`}</strong>
      </span>
      <span className="banner-actions">
        <button type="button" className="secondary" onClick={() => setCount(0)}>
          Later
        </button>
        <button
          type="button"
          className="primary"
          onClick={() => {
            setCount(0);
            openSettings('books');
          }}
        >
          Review
        </button>
      </span>
    </div>
  );
}
