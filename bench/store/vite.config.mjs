// Builds the measuring page the same way as the application page, so the
// store runs here exactly as it is shipped.
import { fileURLToPath } from 'node:url';

const here = fileURLToPath(new URL('.', import.meta.url));

export default {
  root: here,
  base: './',
  logLevel: 'warn',
  build: { outDir: `${here}dist`, emptyOutDir: true },
};
