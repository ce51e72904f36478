// The browser of bench/wifi.py: each line on standard input names a page to load in a fresh
// context of one headless Chromium, with the cache off; each answer is one line of JSON on
// standard output: the load time by the page's own navigation timing (load event start), the
// wall time around the navigation, how many pictures decoded, how many resources came back 200
// and which did not.
import readline from 'node:readline';
import { launchBrowser } from '../tests/e2e/chromium.mjs';

const WAIT_MS = 60000;

async function loadOnce(browser, url) {
  const context = await browser.newContext();
  try {
    context.setDefaultTimeout(WAIT_MS);
    const page = await context.newPage();
    const devtools = await context.newCDPSession(page);
    await devtools.send('Network.setCacheDisabled', { cacheDisabled: true });
    const started = performance.now();
    await page.goto(url, { waitUntil: 'load' });
    const wallMs = performance.now() - started;
    const seen = await page.evaluate(() => ({
      loadMs: performance.getEntriesByType('navigation')[0].loadEventStart,
      resourcesOk: performance.getEntriesByType('resource').filter((r) => r.responseStatus === 200)
        .length,
      otherResources: performance.getEntriesByType('resource')
        .filter((r) => r.responseStatus !== 200)
        .map((r) => `${r.name} ${r.responseStatus}`),
      picturesDecoded: [...document.images].filter((i) => i.complete && i.naturalWidth > 0).length,
      pictures: document.images.length,
    }));
    return { url, wallMs, ...seen };
  } finally {
    await context.close();
  }
}

const browser = await launchBrowser(WAIT_MS);
try {
  for await (const url of readline.createInterface({ input: process.stdin })) {
    let answer;
    try {
      answer = await loadOnce(browser, url);
    } catch (error) {
      answer = { url, error: String(error) };
    }
    process.stdout.write(JSON.stringify(answer) + '\n');
  }
} finally {
  await browser.close();
}
