// Debian's Chromium in the part of a visitor: opens the welcome page, sends its form, and opens
// the time page. Prints what it saw as JSON for the test that runs it; asserts nothing itself.
//
// Usage: node browser_pages.mjs BASE_URL PROFILE_DIR FIRST_NAME LAST_NAME
import { launchChromium } from './chromium.mjs';

const [base, profile, firstName, lastName] = process.argv.slice(2);
const WAIT_MS = 20000;

// What a browser got for one answer: the status, the headers and the body's bytes.
async function answer(response) {
  return {
    status: response.status(),
    headers: response.headers(),
    body: (await response.body()).toString('base64'),
  };
}

const context = await launchChromium(profile, WAIT_MS);
try {
  const page = context.pages()[0] ?? (await context.newPage());
  const seen = {};

  await page.goto(base + '/');
  seen.welcomeTitle = await page.title();

  await page.fill('#FirstName', firstName);
  await page.fill('#LastName', lastName);
  const [confirmation] = await Promise.all([
    page.waitForResponse((r) => r.url().endsWith('/cgi-bin/cgifrm1.exe')),
    page.click('#submit'),
  ]);
  await page.waitForLoadState();
  seen.confirmation = await answer(confirmation);
  seen.confirmationText = await page.innerText('body');
  // Markup in a name must reach the page as text, never as elements.
  seen.confirmationElements = await page.evaluate(() => document.querySelectorAll('body *').length);

  const time = await page.goto(base + '/time.htm');
  seen.time = await answer(time);
  seen.timeText = await page.innerText('p');

  console.log(JSON.stringify(seen));
} finally {
  await context.close();
}
