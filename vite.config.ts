import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

// The page is served at the origin root both from the desktop window's own
// scheme (app://local/) and in browser mode (http://127.0.0.1:PORT/), so the
// default absolute asset paths ("/assets/...") resolve in both.
//
// During development the page comes from this dev server instead. Set
// WENDROSIL_BRIDGE to the address of a back end started with `--serve`
// (for example http://127.0.0.1:1421) to forward the bridge to it; open the
// dev page with the back end's "#token=..." fragment appended.
const bridge = process.env.WENDROSIL_BRIDGE;

export default defineConfig({
  plugins: [react()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
  },
  server: {
    host: '127.0.0.1',
    port: 1420,
    strictPort: true,
    proxy: bridge ? { '/ipc': { target: bridge, changeOrigin: true } } : undefined,
  },
});
