// Loaded by the sharing slots (sharingSlots.ts) when a sharing dialog first opens.
export { OpenSharedDialog, ShareDialog } from '../../sync';
