import { boot } from './app/boot/boot';
import { startShell } from './shell';
import './styles.css';

startShell();

const root = document.getElementById('root');
if (!root) throw new Error('The page has no element with the id "root".');

void boot(root);
