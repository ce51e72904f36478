// Debian's Chromium plays a video from the server and seeks in it. The video is made first, in
// the browser itself: its encoder turns frames of noise (which do not compress, so the file is
// large for its length) into VP8, and webm_file.mjs writes them into FOLDER/clip.webm. Prints
// what the browser asked for and saw as JSON for the test that runs it; asserts nothing itself.
//
// Usage: node browser_seek.mjs BASE_URL PROFILE_DIR FOLDER
import { join } from 'node:path';
import { launchChromium } from './chromium.mjs';

import { makeNoiseVideo } from './noise_video.mjs';

const [base, profile, folder] = process.argv.slice(2);
const WAIT_MS = 60000;
const VIDEO = { width: 480, height: 270, frameRate: 30, seconds: 30, bitrate: 8000000 };

// Every request for the video with its Range header, and the answer's status and Content-Range;
// each a promise, the request's headers being read after the event.
function watchVideoRequests(page) {
  const seen = [];
  page.on('response', (response) => {
    if (!response.url().endsWith('/clip.webm')) return;
    seen.push(response.request().allHeaders().then((headers) => ({
      range: headers.range ?? null,
      status: response.status(),
      contentRange: response.headers()['content-range'],
    })));
  });
  return seen;
}

const context = await launchChromium(profile, WAIT_MS, ['--autoplay-policy=no-user-gesture-required']);
try {
  const page = context.pages()[0] ?? (await context.newPage());
  const seen = { video: VIDEO };
  // A page of the server's own origin: the encoder needs a trustworthy one, and 127.0.0.1 is.
  await page.goto(base + '/');
  const started = Date.now();
  seen.fileSize = await makeNoiseVideo(page, VIDEO, join(folder, 'clip.webm'));
  seen.makeSeconds = (Date.now() - started) / 1000;

  const requests = watchVideoRequests(page);
  await page.evaluate(() => {
    const video = document.createElement('video');
    video.id = 'clip';
    video.muted = true;
    video.autoplay = true;
    video.src = '/clip.webm';
    document.body.append(video);
  });
  await page.waitForFunction(() => document.getElementById('clip').currentTime > 0.5);
  seen.duration = await page.evaluate(() => document.getElementById('clip').duration);

  seen.seekTo = VIDEO.seconds * 0.8;
  await page.evaluate(async (to) => {
    const video = document.getElementById('clip');
    const seeked = new Promise((resolve) => video.addEventListener('seeked', resolve, { once: true }));
    video.currentTime = to;
    await seeked;
  }, seen.seekTo);
  seen.timeAfterSeek = await page.evaluate(() => document.getElementById('clip').currentTime);
  // Playing goes on from there.
  await page.waitForFunction((to) => document.getElementById('clip').currentTime > to + 1, seen.seekTo);
  seen.timeLater = await page.evaluate(() => document.getElementById('clip').currentTime);
  seen.error = await page.evaluate(() => document.getElementById('clip').error?.message ?? null);
  await page.evaluate(() => document.getElementById('clip').pause());
  seen.requests = await Promise.all(requests);
  console.log(JSON.stringify(seen));
} finally {
  await context.close();
}
