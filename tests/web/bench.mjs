// The page's figures beside the native program's, measured side by side on
// this machine: page load to the first screen, the site's weight, and the
// cycle rate of an automatic run in the page against `k1804 run`, for the
// one-row loop and for the sixteen rows of bench/looping_program.k04.
//
//   node bench.mjs SITE_DIR K1804_BINARY
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchChromium, openFile, openSite, press, serveSite } from './browser.mjs';

const [site, binary] = process.argv.slice(2).map((p) => path.resolve(p));
const turns = Number(process.env.TURNS || 3);
const runSeconds = Number(process.env.RUN_SECONDS || 3);
const nativeCycles = 100_000_000;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// R0 := R0 + 1, jump to itself: never finishes (the row of bench/run_bench.cpp).
const loopRow = '1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0 1 0 1 1 0 0 1'.split(' ');

function siteWeight() {
  const files = fs.readdirSync(site).map((name) => [name, fs.statSync(path.join(site, name)).size]);
  return { files, total: files.reduce((sum, [, size]) => sum + size, 0) };
}

async function pageLoad(browser, url) {
  const context = await browser.createBrowserContext();
  const first = await openSite(context, url);
  const firstMs = await first.evaluate(() => window.k1804.shownAt);
  await first.reload();
  await first.evaluate(() => window.k1804.ready);
  const againMs = await first.evaluate(() => window.k1804.shownAt);
  await context.close();
  return { firstMs, againMs };
}

// The one-row loop typed in, or a k04 file brought into the page's folder and
// opened with F3; then F6 F6.
async function pageRun(browser, url, file) {
  const context = await browser.createBrowserContext();
  const page = await openSite(context, url);
  if (!file) {
    await press(page, 'Space', ...loopRow, 'Enter');
  } else {
    const name = path.basename(file, '.k04');
    await (await page.$('#upload-input')).uploadFile(file);
    await page.waitForFunction((n) => window.k1804.files().includes(n), {}, `${name}.k04`);
    await press(page, 'Space');
    await openFile(page, name);
  }
  await press(page, 'F6', 'F6');
  await new Promise((r) => setTimeout(r, 500));  // under way
  const start = await page.evaluate(() => [window.k1804.cycles(), performance.now()]);
  await new Promise((r) => setTimeout(r, runSeconds * 1000));
  const end = await page.evaluate(() => [window.k1804.cycles(), performance.now()]);
  await press(page, 'Escape');
  await context.close();
  return (end[0] - start[0]) / ((end[1] - start[1]) / 1000);
}

function nativeRun(file) {
  const started = process.hrtime.bigint();
  const result = spawnSync(binary, ['run', file, '--max-cycles', String(nativeCycles)], { stdio: ['ignore', 'ignore', 'inherit'] });
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  if (result.status !== 0 && result.status !== 1) throw new Error(`k1804 run exited ${result.status}`);
  return nativeCycles / seconds;
}

// The same microprogram as a k04 file, made by the program itself.
function loopFile(dir) {
  const keys = ['Space', ...loopRow, 'Enter', 'F2', 'Del', 'Del', 'Del', 'Del', 'Del', '"loop"', 'Enter'].join(' ');
  execFileSync(binary, ['script', '--keys', keys], { cwd: dir });
  return path.join(dir, 'loop.k04');
}

const sixteenRows = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../bench/looping_program.k04');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'k1804-web-bench-'));
const server = await serveSite(site);
const browser = await launchChromium();
try {
  const weight = siteWeight();
  const loads = [];
  for (let i = 0; i < turns; ++i) loads.push(await pageLoad(browser, server.url));
  const programs = [
    ['R0 := R0 + 1, jump to itself', null, loopFile(scratch)],
    ['the 16 rows of bench/looping_program.k04', sixteenRows, sixteenRows],
  ];
  const runs = [];
  for (const [what, pageFile, nativeFile] of programs) {
    const page = [], native = [];
    for (let i = 0; i < turns; ++i) {
      page.push(await pageRun(browser, server.url, pageFile));
      native.push(nativeRun(nativeFile));
    }
    runs.push([what, median(page), median(native)]);
  }
  const firstMs = median(loads.map((l) => l.firstMs)), againMs = median(loads.map((l) => l.againMs));
  const mb = (bytes) => (bytes / 1e6).toFixed(2) + ' MB';
  const rate = (r) => (r / 1e6).toFixed(1) + ' M cycles/s';
  console.log(`Site: ${weight.files.map(([n, s]) => `${n} ${(s / 1024).toFixed(0)} KiB`).join(', ')}; together ${mb(weight.total)} (goal < 2 MB: ${weight.total < 2e6 ? 'met' : 'MISSED'})`);
  console.log(`Page load to the first screen: ${firstMs.toFixed(0)} ms on the first visit (the folder seeded), ${againMs.toFixed(0)} ms on a reload (goal < 1000 ms: ${Math.max(firstMs, againMs) < 1000 ? 'met' : 'MISSED'})`);
  for (const [what, pageRate, nativeRate] of runs)
    console.log(`Automatic run, ${what}: page ${rate(pageRate)}, native \`k1804 run\` ${rate(nativeRate)}, ratio ${(pageRate / nativeRate).toFixed(2)} (goal >= 0.95: ${pageRate / nativeRate >= 0.95 ? 'met' : 'MISSED'}); medians of ${turns} turns each, alternating`);
} finally {
  await browser.close();
  await server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}
