import { boot } from './app/boot/boot';
import { frameParts } from './app/root/frameParts';
import { BooksCheckBanner } from './booksCheck';
import { startShell } from './shell';
import './styles.css';

startShell();

// Once per start the books are checked; a banner says what it found.
frameParts.globalElements.push(BooksCheckBanner);

const root = document.getElementById('root');
if (!root) throw new Error('The page has no element with the id "root".');

boot(root);
