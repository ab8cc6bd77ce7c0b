// For browser tests: opens the "Invoices and bills" dialog in the running
// page, on its own root, the way the moving-in wizard opens it, and answers
// what it closed with. The page's own CSS is already loaded.
import { createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { DocumentsImport } from '../imports';

export function openDocumentsImport(linked = 0): Promise<string | null> {
  const host = document.createElement('div');
  document.body.append(host);
  const root = createRoot(host);
  return new Promise((done) => {
    const close = (result: string | null) => {
      root.unmount();
      host.remove();
      done(result);
    };
    // Without JSX: the test bundles this file with no JSX transform of its own.
    root.render(createElement(DocumentsImport, { onClose: close, linkExistingPayments: async () => linked }));
  });
}
