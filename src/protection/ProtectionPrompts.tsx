import { useCallback, useEffect, useRef, useState } from 'react';
import { currentCompany } from '../db';
import { markProtectAsked, secureStatus, setProtectPrompt, wasProtectAsked, type SecureStatus } from '../secure';
import { invoke } from '../shell';
import { useStartupTurn } from '../ui';
import { EncryptFileDialog } from './EncryptFileDialog';
import { useMayManage } from './mayManage';
import { useOfferMayOpen } from './offerAfterSharing';
import { ProtectDialog } from './ProtectDialog';
import './protection.css';

export const PROTECT_TO_SAVE_TEXT = 'SSNs, tax IDs and bank account numbers are saved only encrypted. Protect this company file to save this one.';

interface Kept {
  status: SecureStatus;
  path: string;
}

// The status of a company the offers may speak about: one open for changes
// on this computer, past the first launch's welcome. Null for anything else,
// or when it can't be read.
async function readKept(): Promise<Kept | null> {
  try {
    const [status, company, firstLaunch] = await Promise.all([
      secureStatus(),
      currentCompany(),
      invoke<boolean>('is_first_launch').catch(() => false),
    ]);
    if (firstLaunch || company.read_only || company.backup_path || company.in_use_by) return null;
    return { status, path: company.path };
  } catch {
    return null;
  }
}

const isUnprotected = (status: SecureStatus) => !status.enabled && !status.file_encrypted;
const isPartlyProtected = (status: SecureStatus) => status.enabled && status.unlocked && !status.file_encrypted;

interface Asked {
  // Set when a save waits for protection.
  why?: string;
  answer?: (protectedNow: boolean) => void;
}

// The page-wide invitations to protect the company file: the offer made
// once per file and session, the banners while it is unprotected or only
// partly protected, and the question a save of a sensitive value asks in an
// unprotected company. Only for people who may change the protection.
export function ProtectionPrompts() {
  const mayManageAnswer = useMayManage();
  const mayManage = mayManageAnswer === true;
  // Whether the offer may open by itself yet: it waits for a shared company
  // (offerAfterSharing.ts).
  const offerMayOpen = useOfferMayOpen() === true;
  // Undefined until the status has been read once.
  const [kept, setKept] = useState<Kept | null | undefined>(undefined);
  const [asked, setAsked] = useState<Asked | null>(null);
  // The offer made by itself, one of the questions asked at start: undefined
  // until it is known whether to make it.
  const [offered, setOffered] = useState<boolean | undefined>(undefined);
  const offerTurn = useStartupTurn('protect', offered);
  const [encrypting, setEncrypting] = useState(false);
  const waiting = useRef<Asked | null>(null);

  const readStatus = useCallback(() => {
    void readKept().then(setKept);
  }, []);
  useEffect(readStatus, [readStatus]);

  useEffect(() => {
    if (!mayManage) {
      setProtectPrompt(null);
      return;
    }
    setProtectPrompt(
      () =>
        new Promise<boolean>((resolve) => {
          waiting.current?.answer?.(false);
          waiting.current = { why: PROTECT_TO_SAVE_TEXT, answer: resolve };
          setAsked(waiting.current);
        }),
    );
    return () => {
      setProtectPrompt(null);
      waiting.current?.answer?.(false);
      waiting.current = null;
    };
  }, [mayManage]);

  useEffect(() => {
    // Waiting for the shared company, the offer stays undecided: it is the
    // last question of the start, so it holds nothing else back.
    if (offered !== undefined || mayManageAnswer === null || kept === undefined || !offerMayOpen) return;
    if (!mayManage || !kept || !isUnprotected(kept.status) || wasProtectAsked(kept.path)) {
      setOffered(false);
      return;
    }
    markProtectAsked(kept.path);
    setOffered(true);
  }, [mayManageAnswer, mayManage, kept, offered, offerMayOpen]);

  const protectClosed = (protectedNow?: boolean) => {
    asked?.answer?.(protectedNow === true);
    waiting.current = null;
    setAsked(null);
    setOffered(false);
    readStatus();
  };
  // A save that waits for protection asks at once; the offer in its turn.
  const protecting: Asked | null = asked ?? (offerTurn ? {} : null);

  const status = mayManage ? kept?.status : undefined;
  return (
    <>
      {status && isUnprotected(status) && (
        <div className="banner banner-alert protection-banner" role="status">
          <span className="banner-text">
            <strong>This company file isn't encrypted.</strong> Anyone with a copy can read it.
          </span>
          <span className="banner-actions">
            <button type="button" className="primary" onClick={() => setAsked({})}>
              Protect…
            </button>
          </span>
        </div>
      )}
      {status && isPartlyProtected(status) && (
        <div className="banner banner-alert protection-banner" role="status">
          <span className="banner-text">
            <strong>Only SSNs, tax IDs and bank account numbers are encrypted.</strong> Encrypt the rest of this company file.
          </span>
          <span className="banner-actions">
            <button type="button" className="primary" onClick={() => setEncrypting(true)}>
              Encrypt…
            </button>
          </span>
        </div>
      )}
      {protecting && <ProtectDialog why={protecting.why} reloadWhenEncrypted={!protecting.answer} onClose={protectClosed} />}
      {encrypting && <EncryptFileDialog onClose={() => setEncrypting(false)} />}
    </>
  );
}
