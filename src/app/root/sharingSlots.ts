// The sharing dialogs the company screens and the start screen open through
// the sync area's slots. Their script loads the first time one opens.
import { sharingDialogs } from '../../sync';
import { lazyPart } from './lazyArea';

export function fillSharingSlots(): void {
  sharingDialogs.ShareDialog = lazyPart(() => import('./sharingDialogs').then((module) => module.ShareDialog));
  sharingDialogs.JoinCompanyDialog = lazyPart(() => import('./sharingDialogs').then((module) => module.OpenSharedDialog));
}
