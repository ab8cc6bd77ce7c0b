import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import type { Plugin } from 'vite';

// The page is served at the origin root both from the desktop window's own
// scheme (app://local/) and in browser mode (http://127.0.0.1:PORT/), so the
// default absolute asset paths ("/assets/...") resolve in both.
//
// During development the page comes from this dev server instead. Set
// WENDROSIL_BRIDGE to the address of a back end started with `--serve`
// (for example http://127.0.0.1:1421) to forward the bridge to it; open the
// dev page with the back end's "#token=..." fragment appended.
const bridge = process.env.WENDROSIL_BRIDGE;

// Home is on screen at nearly every start, and the page asks for its module
// only once the main script has run. Naming that module and the chunks it
// imports in index.html lets the browser fetch and parse them beside the
// main script instead of after it.
function preloadHomeChunks(): Plugin {
  return {
    name: 'wendrosil-preload-home',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(_html, context) {
        const chunks = Object.values(context.bundle ?? {}).filter((file) => file.type === 'chunk');
        const home = chunks.find((chunk) => chunk.facadeModuleId?.endsWith('/src/app/root/homePages.tsx'));
        if (!home) return [];
        const wanted = new Set<string>();
        const visit = (fileName: string) => {
          if (wanted.has(fileName)) return;
          wanted.add(fileName);
          chunks.find((chunk) => chunk.fileName === fileName)?.imports.forEach(visit);
        };
        visit(home.fileName);
        const entries = new Set(chunks.filter((chunk) => chunk.isEntry).map((chunk) => chunk.fileName));
        return [...wanted]
          .filter((fileName) => !entries.has(fileName))
          .map((fileName) => ({
            tag: 'link',
            attrs: { rel: 'modulepreload', crossorigin: true, href: `/${fileName}` },
            injectTo: 'head' as const,
          }));
      },
    },
  };
}

export default defineConfig({
  plugins: [react(), preloadHomeChunks()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // One style sheet for the whole page, linked from index.html: a page
    // whose script loads later never restyles the frame or the pages drawn
    // before it.
    cssCodeSplit: false,
    rolldownOptions: {
      treeshake: {
        // Our modules do nothing when they load but declare things, so the
        // bundler may leave out whatever an area's index.ts re-exports that a
        // chunk never uses; otherwise one small import from an area would
        // pull the whole area into the first chunk.
        moduleSideEffects: [{ test: /\/src\/.*\.tsx?$/, sideEffects: false }],
      },
    },
  },
  server: {
    host: '127.0.0.1',
    port: 1420,
    strictPort: true,
    proxy: bridge ? { '/ipc': { target: bridge, changeOrigin: true } } : undefined,
  },
});
