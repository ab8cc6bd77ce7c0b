// The pieces of the frame that other areas of the application provide: the
// gates' dialogs, the company switcher, the welcome dialog's company step
// and the banners and dialogs present on every page. An area that is built
// sets its entry here; while an entry is missing, the frame leaves that
// piece out (or shows a plain stand-in where the flow needs one).
import type { ComponentType } from 'react';
import type { AccountStatus } from '../gates/AccountGate';
import type { Locked } from '../../companyData';
import type { HelpHit } from '../nav/goTo';
import { recordTermsAccepted, TermsCheckbox } from '../../account';
import { BackupViewBanner, CompanySwitcher, InUseBanner, NewCompanyStep, OpenedFileHandler } from '../../company';

// What the frame hands the global elements so they can send the user on.
export interface GlobalElementProps {
  openTransaction: (id: number) => void;
  openSettings: (section: string) => void;
}

export interface FrameParts {
  UnlockCompanyDialog?: ComponentType<{ locked: Locked; onClose: (unlocked: boolean) => void }>;
  UnlockPromptHost?: ComponentType;
  SignInForm?: ComponentType<{
    onSignedIn: (status: AccountStatus) => void;
    startCreating?: boolean;
    name?: string;
    agreed?: boolean;
    compact?: boolean;
  }>;
  TermsCheckbox?: ComponentType<{ checked: boolean; onChange: (checked: boolean) => void }>;
  recordTermsAccepted?: () => void;
  JoinCompanyDialog?: ComponentType<{ joining: boolean; onClose: () => void }>;
  // Starts sharing the open company; the sharing card's button waits for it.
  ShareDialog?: ComponentType<{ name: string; onClose: () => void; onShared: () => void }>;
  NewCompanyStep?: ComponentType<{ onDone: () => void }>;
  CompanySwitcher?: ComponentType<{ onSettings: () => void; onManage: () => void }>;
  // The help guides' search, for the go-to search's help hits.
  searchHelp?: (query: string) => HelpHit[];
  // Banners and dialogs shown on every page, in the order they appear.
  globalElements: ComponentType<GlobalElementProps>[];
}

export const frameParts: FrameParts = {
  TermsCheckbox,
  recordTermsAccepted,
  CompanySwitcher,
  NewCompanyStep,
  globalElements: [OpenedFileHandler, BackupViewBanner, InUseBanner],
};
