// The sync banners of the frame: View only books, changes that have waited a
// week to be sent, and this computer's records sync couldn't keep.
import { useEffect, useState } from 'react';
import { useSyncStatus } from '../db';
import { staleSyncText, undoneSummaryText } from './undoneText';
import { listUndoneReasons } from './syncNotes';
import { UnsavedChangesDialog } from './UnsavedChangesDialog';
import './sync.css';

export function ViewOnlyBanner() {
  const status = useSyncStatus();
  if (status?.role !== 'view_only') return null;
  return (
    <div className="banner view-only-banner" role="status">
      <span className="banner-text">
        <strong>View only.</strong> You can look at these books, print and export them, but not change them. Changes made by others still arrive
        here. The owner or an admin can change your role in Settings → People.
      </span>
    </div>
  );
}

export function StaleSyncBanner() {
  const status = useSyncStatus();
  const [later, setLater] = useState(false);
  const text = staleSyncText(status, Date.now());
  if (!text || later) return null;
  return (
    <div className="banner banner-alert stale-sync-banner" role="status">
      <span className="banner-text">
        <strong>{text}</strong>
      </span>
      <span className="banner-actions">
        <button type="button" className="secondary" onClick={() => setLater(true)}>
          Later
        </button>
      </span>
    </div>
  );
}

export interface UnsavedChangesBannerProps {
  openTransaction: (id: number) => void;
}

export function UnsavedChangesBanner({ openTransaction }: UnsavedChangesBannerProps) {
  const status = useSyncStatus();
  const [reasons, setReasons] = useState<string[]>([]);
  const [later, setLater] = useState(false);
  const [reviewing, setReviewing] = useState(false);
  const syncedAt = status?.synced_at ?? null;

  // Read again after each completed pass and whenever the list was looked at.
  useEffect(() => {
    let live = true;
    listUndoneReasons().then(
      (loaded) => live && setReasons(loaded),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [syncedAt, reviewing]);

  return (
    <>
      {reasons.length > 0 && !later && !reviewing && (
        <div className="banner banner-alert unsaved-changes-banner" role="status">
          <span className="banner-text">
            <strong>{undoneSummaryText(reasons)}</strong>
          </span>
          <span className="banner-actions">
            <button type="button" className="secondary" onClick={() => setLater(true)}>
              Later
            </button>
            <button type="button" className="primary" onClick={() => setReviewing(true)}>
              Review
            </button>
          </span>
        </div>
      )}
      {reviewing && <UnsavedChangesDialog onClose={() => setReviewing(false)} openTransaction={openTransaction} />}
    </>
  );
}
