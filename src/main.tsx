import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { BootScreen } from './boot/BootScreen';
import { startShell } from './shell';
import './styles.css';

startShell();

const root = document.getElementById('root');
if (!root) throw new Error('The page has no element with the id "root".');

createRoot(root).render(
  <StrictMode>
    <BootScreen />
  </StrictMode>,
);
