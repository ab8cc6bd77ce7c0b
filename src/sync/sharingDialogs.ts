// The dialogs that share the open company and join a shared one. Whatever
// provides them sets them here; while one is missing, the buttons that open
// it stay disabled or hidden.
import type { ComponentType } from 'react';

export interface SharingDialogs {
  JoinCompanyDialog?: ComponentType<{ joining: boolean; onClose: () => void }>;
  // Starts sharing the open company; the sharing card's button waits for it.
  ShareDialog?: ComponentType<{ name: string; onClose: () => void; onShared: () => void }>;
}

export const sharingDialogs: SharingDialogs = {};
