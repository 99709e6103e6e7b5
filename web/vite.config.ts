/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import preact from '@preact/preset-vite';
import license from 'rollup-plugin-license';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { licenceList, type BundledPackage } from './scripts/licences.ts';

// Also named in src/documents/output.ts, which starts the worker.
const PDF_RENDER_WORKER = 'pdf-render';

// The publisher host names are one build setting, shared with the host's
// Content-Security-Policy header.
const publisherHosts: string[] = JSON.parse(
  readFileSync(new URL('../src/host/publisher_hosts.json', import.meta.url), 'utf8'),
);
const publisherOrigins = publisherHosts.map((host) => `https://${host}`).join(' ');

// The about screen reads this list of the bundle's third-party code.
const LICENCES_FILE = fileURLToPath(new URL('../dist/licences.json', import.meta.url));
const NODE_MODULES = fileURLToPath(new URL('node_modules/', import.meta.url));

// The page's own modules only declare things, so a room's index that re-exports a screen
// does not pull that screen into the start-up script when only the shell's loader imports
// it. What acts when loaded is always kept: style sheets, the room entrances that load
// their room's sheet, and the dialogs' focus tracker.
const PAGE_SOURCES = fileURLToPath(new URL('src/', import.meta.url));
const FOCUS_TRACKER = fileURLToPath(new URL('src/ui/useDialog.ts', import.meta.url));
const actsWhenLoaded = (id: string) =>
  !id.startsWith(PAGE_SOURCES) || id.endsWith('.css') || /\/index\.tsx?$/.test(id) || id === FOCUS_TRACKER;

export default defineConfig({
  plugins: [
    preact(),
    {
      name: 'kuvela-publisher-origins',
      transformIndexHtml: (html) => html.replaceAll('%KUVELA_PUBLISHER_ORIGINS%', publisherOrigins),
    },
    license({
      thirdParty: {
        output: {
          file: LICENCES_FILE,
          template: (dependencies) => JSON.stringify(licenceList(dependencies as BundledPackage[], NODE_MODULES)),
        },
      },
    }),
  ],
  base: './',
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    chunkSizeWarningLimit: 2048,
    rollupOptions: {
      treeshake: { moduleSideEffects: actsWhenLoaded },
      // The PDF render worker is a second entry of the page's own build, so the
      // worker and the page load the one generator chunk and the one font chunk.
      input: {
        index: fileURLToPath(new URL('index.html', import.meta.url)),
        [PDF_RENDER_WORKER]: fileURLToPath(new URL('src/documents/pdf.worker.ts', import.meta.url)),
      },
      output: {
        entryFileNames: (chunk) => (chunk.name === PDF_RENDER_WORKER ? `assets/${PDF_RENDER_WORKER}.js` : 'assets/[name]-[hash].js'),
      },
    },
  },
  test: {
    environment: 'happy-dom',
    include: ['src/**/*.test.ts', 'src/**/*.test.tsx'],
  },
});
