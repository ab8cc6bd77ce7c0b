import { boot } from './app/boot/boot';
import { frameParts } from './app/root/frameParts';
import { AttachmentsFolderDialog, DropOverlay } from './attachments';
import { startShell } from './shell';
import './styles.css';

startShell();

// The attachments folder's first-use notice and the drop overlay, on every page.
frameParts.globalElements.push(AttachmentsFolderDialog, DropOverlay);

const root = document.getElementById('root');
if (!root) throw new Error('The page has no element with the id "root".');

boot(root);
