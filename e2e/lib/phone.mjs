// A collaborator's phone: Debian's Chromium through playwright-core, its own profile,
// reaching the team server under a LAN-style name mapped to loopback so that the page
// is an insecure origin, as it is on a real phone on the centre's Wi-Fi.
//
//   const phone = await startPhone();
//   const page = await phone.open(port, '/rejoindre-equipe?invite=123456');
//   await phone.stop();

import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

export const LAN_NAME = 'kuvela-equipe.lan';

const FLAGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  `--host-resolver-rules=MAP ${LAN_NAME} 127.0.0.1`,
];

export async function startPhone({ width = 390, height = 844 } = {}) {
  const profile = await mkdtemp(path.join(tmpdir(), 'kuvela-phone-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: FLAGS,
    viewport: { width, height },
    userAgent:
      'Mozilla/5.0 (Linux; Android 13; SM-A145F) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36',
  });
  const page = context.pages()[0] ?? (await context.newPage());
  return {
    context,
    page,
    async open(port, pathAndQuery = '/') {
      await page.goto(`http://${LAN_NAME}:${port}${pathAndQuery}`);
      return page;
    },
    async stop() {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}
