// The pieces of the frame that the areas of the application provide: the
// gates' dialogs, the welcome dialog's company step and the banners and
// dialogs present on every page. The app fills each entry from the area's
// index.ts; while an entry is missing, the frame leaves that piece out (or
// shows a plain stand-in where the flow needs one). None of them is drawn by
// a first page, so only screens loaded later import this table, and the
// page's first script holds none of it. The sharing dialogs have their own
// slots in the sync area, which the company screens read too
// (sharingSlots.ts).
import type { ComponentType } from 'react';
import type { AccountStatus } from '../../account';
import type { Locked } from '../../companyData';
import { AccountForm, recordTermsAccepted, TermsCheckbox, TermsUpdateDialog } from '../../account';
import { AttachmentsFolderDialog, DropOverlay } from '../../attachments';
import { BooksCheckBanner } from '../../booksCheck';
import { BackupViewBanner, InUseBanner, NewCompanyStep, OpenedFileHandler } from '../../company';
import { LockedBanner, ProtectionPrompts, UnlockFileDialog, UnlockFilePrompt } from '../../protection';
import { StaleSyncBanner, UnsavedChangesBanner, ViewOnlyBanner } from '../../sync';
import { UpdateBanner } from '../../updates';

// What the frame hands the global elements so they can send the user on.
export interface GlobalElementProps {
  openTransaction: (id: number) => void;
  openSettings: (section: string) => void;
}

export interface FrameParts {
  UnlockFileDialog?: ComponentType<{ file: Locked; onClose: (unlocked: boolean) => void }>;
  UnlockFilePrompt?: ComponentType;
  SignInForm?: ComponentType<{
    onSignedIn: (status: AccountStatus) => void;
    startCreating?: boolean;
    name?: string;
    agreed?: boolean;
    compact?: boolean;
  }>;
  TermsCheckbox?: ComponentType<{ checked: boolean; onChange: (checked: boolean) => void }>;
  recordTermsAccepted?: () => void;
  NewCompanyStep?: ComponentType<{ onDone: () => void }>;
  // Banners and dialogs shown on every page, in the order they appear.
  globalElements: ComponentType<GlobalElementProps>[];
}

export const frameParts: FrameParts = {
  UnlockFileDialog,
  UnlockFilePrompt,
  SignInForm: AccountForm,
  TermsCheckbox,
  recordTermsAccepted,
  NewCompanyStep,
  // The banners of locked and unprotected books and the prompts that unlock
  // a company file or protect one; the attachments folder's first-use notice
  // and the drop overlay; once per start the books are checked and a banner
  // says what it found.
  globalElements: [
    OpenedFileHandler,
    BackupViewBanner,
    InUseBanner,
    LockedBanner,
    ViewOnlyBanner,
    ProtectionPrompts,
    UnlockFilePrompt,
    AttachmentsFolderDialog,
    DropOverlay,
    BooksCheckBanner,
    StaleSyncBanner,
    UnsavedChangesBanner,
    TermsUpdateDialog,
    UpdateBanner,
  ],
};

