// Debian's Chromium, headless, with a profile folder of its own and nothing that reaches past
// this machine (no background networking, updates or sync).
import { chromium } from 'playwright-core';

function launchOptions(waitMs, extraArgs) {
  return {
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
  };
}

export async function launchChromium(profile, waitMs, extraArgs = []) {
  const context = await chromium.launchPersistentContext(profile, launchOptions(waitMs, extraArgs));
  context.setDefaultTimeout(waitMs);
  return context;
}

// The same browser without a profile: each of its new contexts starts with an empty cache and
// no connections.
export async function launchBrowser(waitMs, extraArgs = []) {
  return chromium.launch(launchOptions(waitMs, extraArgs));
}
