/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import preact from '@preact/preset-vite';
import { readFileSync } from 'node:fs';

// The publisher host names are one build setting, shared with the host's
// Content-Security-Policy header.
const publisherHosts: string[] = JSON.parse(
  readFileSync(new URL('../src/host/publisher_hosts.json', import.meta.url), 'utf8'),
);
const publisherOrigins = publisherHosts.map((host) => `https://${host}`).join(' ');

export default defineConfig({
  plugins: [
    preact(),
    {
      name: 'kuvela-publisher-origins',
      transformIndexHtml: (html) => html.replaceAll('%KUVELA_PUBLISHER_ORIGINS%', publisherOrigins),
    },
  ],
  base: './',
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    chunkSizeWarningLimit: 2048,
  },
  test: {
    environment: 'happy-dom',
    include: ['src/**/*.test.ts', 'src/**/*.test.tsx'],
  },
});
