// Firefox ESR for the page's browser tests: puppeteer-core drives Debian's
// firefox-esr over WebDriver BiDi (Debian has no geckodriver), and this
// answers the tests' commands, one JSON line in and one JSON line out.
//
// Usage: node firefox_driver.mjs RATIO   (the device pixel ratio)
import readline from "node:readline";
import puppeteer from "puppeteer-core";

const ratio = process.argv[2];
const browser = await puppeteer.launch({
  browser: "firefox",
  executablePath: "/usr/bin/firefox-esr",
  headless: true,
  // A command that hangs fails within the tests' own deadline, not puppeteer's three minutes.
  protocolTimeout: 60000,
  extraPrefsFirefox: {
    "layout.css.devPixelsPerPx": ratio,
    // No update, telemetry or first-run pages in the tests' profile.
    "app.update.disabledForTesting": true,
    "browser.shell.checkDefaultBrowser": false,
  },
});
const page = await browser.newPage();
await page.setViewport({ width: 800, height: 600, deviceScaleFactor: Number(ratio) });

// The WebDriver key values the tests send, by puppeteer's names.
const keyNames = {
  "\ue003": "Backspace", "\ue004": "Tab", "\ue006": "Enter", "\ue007": "Enter",
  "\ue00c": "Escape", "\ue00d": " ", "\ue00e": "PageUp", "\ue00f": "PageDown",
  "\ue010": "End", "\ue011": "Home", "\ue012": "ArrowLeft", "\ue013": "ArrowUp",
  "\ue014": "ArrowRight", "\ue015": "ArrowDown", "\ue017": "Delete",
};

async function element(selector, index) {
  const found = await page.$$(selector);
  if (found[index] === undefined) {
    throw new Error(`no element ${selector} [${index}]`);
  }
  return found[index];
}

const commands = {
  async get({ url }) {
    // Firefox once never ended a navigation from a served page to one from
    // file:// (it opens those in a process of their own): the way goes
    // through a blank page.
    if (url.startsWith("file:")) {
      await page.goto("about:blank", { waitUntil: "load" });
    }
    await page.goto(url, { waitUntil: "load" });
    return null;
  },
  async script({ code, args }) {
    return page.evaluate((body, values) => {
      const AsyncFunction = Object.getPrototypeOf(async () => {}).constructor;
      return new AsyncFunction(body).apply(window, values);
    }, code, args);
  },
  async click({ selector, index }) {
    await (await element(selector, index)).click();
    return null;
  },
  async keys({ selector, index, keys }) {
    if (selector !== null) {
      await (await element(selector, index)).focus();
    }
    for (const key of keys) {
      await page.keyboard.press(keyNames[key] || key);
    }
    return null;
  },
  async choose({ selector, index, path }) {
    await (await element(selector, index)).uploadFile(path);
    return null;
  },
  async mouse({ selector, index, down }) {
    if (down) {
      const box = await (await element(selector, index)).boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.down();
    } else {
      await page.mouse.up();
    }
    return null;
  },
  async screenshot() {
    return page.screenshot({ encoding: "base64", captureBeyondViewport: false });
  },
  async ratio({ ratio }) {
    await page.setViewport({ width: 800, height: 600, deviceScaleFactor: ratio });
    return null;
  },
  async title() {
    return page.title();
  },
  async quit() {
    await browser.close();
    process.exit(0);
  },
};

const lines = readline.createInterface({ input: process.stdin });
for await (const line of lines) {
  const { command, ...rest } = JSON.parse(line);
  try {
    const value = await commands[command](rest);
    process.stdout.write(JSON.stringify({ value: value === undefined ? null : value }) + "\n");
  } catch (error) {
    process.stdout.write(JSON.stringify({ error: String(error && error.stack || error) }) + "\n");
  }
}
await browser.close();
