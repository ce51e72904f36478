// Debian's Chromium loads one page of pictures from an empty cache and prints, as JSON, how many
// of its pictures were decoded; asserts nothing itself.
//
// Usage: node browser_pictures.mjs BASE_URL PROFILE_DIR PAGE_PATH
import { launchChromium } from './chromium.mjs';

const [base, profile, pagePath] = process.argv.slice(2);
const WAIT_MS = 20000;

const context = await launchChromium(profile, WAIT_MS);
try {
  const page = context.pages()[0] ?? (await context.newPage());
  const response = await page.goto(base + pagePath, { waitUntil: 'load' });
  const pictures = await page.evaluate(() =>
    Array.from(document.images, (image) => image.complete && image.naturalWidth > 0));
  console.log(JSON.stringify({
    status: response.status(),
    pictures: pictures.length,
    decoded: pictures.filter(Boolean).length,
  }));
} finally {
  await context.close();
}
