// What the browser tests and the page benchmark share: the site served on
// 127.0.0.1, Debian's Chromium driven headless, and the page's keys and hooks.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm' };

// A static file server of the site on a free port of the loopback.
export async function serveSite(dir) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = path.join(dir, name === '/' ? 'index.html' : path.normalize(name));
    if (!file.startsWith(dir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((r) => server.close(r)) };
}

export async function launchChromium() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'k1804-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, userDataDir: profile, args,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// A page of the site, waited for until the first screen is shown.
export async function openSite(context, url) {
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.setViewport({ width: 1400, height: 1000 });
  await page.goto(url);
  await page.evaluate(() => window.k1804.ready);
  await page.focus('#screen');
  return page;
}

export const dump = (page) => page.evaluate(() => window.k1804.dump());
export const rows = async (page) => (await dump(page)).split('\n').slice(0, 25);
export const files = (page) => page.evaluate(() => window.k1804.files());

// Waits until the screen dump passes the check; fails with the last dump.
export async function waitForDump(page, check, what, timeout = 10000) {
  const end = Date.now() + timeout;
  let text = '';
  while (Date.now() < end) {
    text = await dump(page);
    if (check(text)) return text;
    await new Promise((r) => setTimeout(r, 20));
  }
  throw new Error(`timed out waiting for ${what}; the screen:\n${text.split('\n').slice(0, 25).join('\n')}`);
}
export const waitForText = (page, text, timeout) => waitForDump(page, (d) => d.includes(text), JSON.stringify(text), timeout);

// Keys by the DOM's names ("F3", "Enter", "Space"), or text to type ("count_loop",
// Cyrillic included) as key presses with their characters.
export async function press(page, ...keys) {
  for (const key of keys) await page.keyboard.press(key === 'Space' ? ' ' : key);
}
export async function type(page, text) {
  const session = await page.createCDPSession();
  for (const ch of text) {
    await session.send('Input.dispatchKeyEvent', { type: 'keyDown', key: ch, text: ch, unmodifiedText: ch });
    await session.send('Input.dispatchKeyEvent', { type: 'keyUp', key: ch });
  }
  await session.detach();
}

// F3 on the main screen, the name typed over the proposed one, Enter: waits
// until the file's name is on the screen.
export async function openFile(page, name) {
  await press(page, 'F3', 'Delete', 'Delete', 'Delete', 'Delete', 'Delete');
  await type(page, name);
  await press(page, 'Enter');
  await waitForDump(page, (d) => d.split('\n')[2].includes(`ФАЙЛ: ${name}`), `${name} opened`);
}

// The canvas: its size, how many pixels of each color, and how it is scaled.
export function canvasPicture(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const colors = {};
    for (let i = 0; i < data.length; i += 4) {
      const key = ((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]).toString(16).padStart(6, '0');
      colors[key] = (colors[key] || 0) + 1;
    }
    let hash = 0;
    for (let i = 0; i < data.length; i += 4) hash = (hash * 31 + data[i] * 7 + data[i + 1] * 3 + data[i + 2]) >>> 0;
    const box = canvas.getBoundingClientRect();
    return { width: canvas.width, height: canvas.height, colors, hash,
             scale: box.width * window.devicePixelRatio / canvas.width,
             scaleY: box.height * window.devicePixelRatio / canvas.height };
  });
}
