// Debian's Chromium on a phone-sized screen (390 x 844 CSS pixels) in the part of a visitor to a
// shared folder: opens a folder's listing, follows a subfolder's link and the parent link, then a
// video's link, photographing each page. The video is made first, in the browser, into FOLDER.
// Prints what it saw as JSON for the test that runs it; asserts nothing itself.
//
// Usage: node browser_listing.mjs BASE_URL PROFILE_DIR FOLDER VIDEO_NAME SCREENSHOT_DIR
import { join } from 'node:path';
import { launchChromium } from './chromium.mjs';

import { makeNoiseVideo } from './noise_video.mjs';

const [base, profile, folder, videoName, shots] = process.argv.slice(2);
const WAIT_MS = 60000;
const VIDEO = { width: 320, height: 180, frameRate: 15, seconds: 4, bitrate: 400000 };

// Runs in the page: what a phone's reader would meet on a listing.
function describeListing() {
  const rows = [...document.querySelectorAll('tr')];
  const links = [...document.querySelectorAll('a')];
  return {
    title: document.title,
    viewport: document.querySelector('meta[name=viewport]')?.content ?? null,
    links: links.map((a) => ({ text: a.textContent, href: a.getAttribute('href') })),
    smallestFont: Math.min(...[...document.querySelectorAll('body, body *')]
      .filter((e) => e.textContent.trim() !== '' && getComputedStyle(e).display !== 'none')
      .map((e) => parseFloat(getComputedStyle(e).fontSize))),
    lowestRow: Math.min(...rows.map((r) => r.getBoundingClientRect().height)),
    lowestLink: Math.min(...links.map((a) => a.getBoundingClientRect().height)),
    pageWidth: document.documentElement.scrollWidth,
    scripts: document.scripts.length,
    text: document.body.innerText,
  };
}

const context = await launchChromium(profile, WAIT_MS, ['--autoplay-policy=no-user-gesture-required']);
try {
  const page = context.pages()[0] ?? (await context.newPage());
  await page.setViewportSize({ width: 390, height: 844 });
  const seen = { requests: [] };
  page.on('request', (request) => seen.requests.push(request.url()));
  // A page of the server's own origin: the encoder needs a trustworthy one, and 127.0.0.1 is.
  await page.goto(base + '/');
  seen.videoSize = await makeNoiseVideo(page, VIDEO, join(folder, videoName));
  seen.requests = [];

  // Without its final slash the folder's address is sent to the address with it.
  const first = await page.goto(base + '/videos');
  seen.firstUrl = page.url();
  seen.firstStatus = first.status();
  seen.firstHeaders = first.headers();
  seen.folder = await page.evaluate(describeListing);
  await page.screenshot({ path: join(shots, 'listing-1-folder.png') });

  await Promise.all([page.waitForLoadState(), page.click('a[href$="/"]:not([href="../"])')]);
  seen.subfolderUrl = page.url();
  seen.subfolder = await page.evaluate(describeListing);
  await page.screenshot({ path: join(shots, 'listing-2-subfolder.png') });

  await Promise.all([page.waitForURL(base + '/videos/'), page.click('a[href="../"]')]);
  seen.backUrl = page.url();

  await Promise.all([page.waitForURL(/\.webm$/), page.click('a[href$=".webm"]')]);
  seen.videoUrl = page.url();
  await page.waitForFunction(() => document.querySelector('video')?.currentTime > 0.5);
  seen.video = await page.evaluate(() => {
    const video = document.querySelector('video');
    return { duration: video.duration, width: video.videoWidth, error: video.error?.message ?? null };
  });
  await page.evaluate(() => document.querySelector('video').pause());
  await page.screenshot({ path: join(shots, 'listing-3-video.png') });
  console.log(JSON.stringify(seen));
} finally {
  await context.close();
}
