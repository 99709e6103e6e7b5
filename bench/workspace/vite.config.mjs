// Builds the measuring page with the application's own compiler settings.
import { fileURLToPath } from 'node:url';
import preact from '../../web/node_modules/@preact/preset-vite/dist/esm/index.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const webModules = fileURLToPath(new URL('../../web/node_modules/', import.meta.url));

export default {
  root: here,
  base: './',
  logLevel: 'warn',
  plugins: [preact()],
  // The page sits outside the application folder: resolve its own imports there too.
  resolve: { alias: [{ find: /^preact(\/.*)?$/, replacement: `${webModules}preact$1` }] },
  build: { outDir: `${here}dist`, emptyOutDir: true },
};
