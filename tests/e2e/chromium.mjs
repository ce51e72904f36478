// Debian's Chromium, headless, with a profile folder of its own and nothing that reaches past
// this machine (no background networking, updates or sync).
import { chromium } from 'playwright-core';

export async function launchChromium(profile, waitMs, extraArgs = []) {
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    timeout: waitMs,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      ...extraArgs,
    ],
  });
  context.setDefaultTimeout(waitMs);
  return context;
}
