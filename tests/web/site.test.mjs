// The web page in Debian's Chromium, headless, against the site served on
// 127.0.0.1: the screens, the keys, the runs, the diagrams and the folder.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { canvasPicture, dump, files, launchChromium, openFile, openSite, press, rows, serveSite,
         type, waitForDump, waitForText } from './browser.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = path.resolve(process.env.K1804_SITE || path.join(here, '../../build-web/site'));
const examples = path.join(here, '../../examples');

let server, browser;
before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'index.html')), `no site in ${site}: run scripts/web first`);
  server = await serveSite(site);
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// A visitor of its own: a fresh browser storage, as on the first visit.
async function firstVisit() {
  const context = await browser.createBrowserContext();
  const page = await openSite(context, server.url);
  return { context, page };
}

const mainScreen = (page) => waitForText(page, 'вес битов');
const fileBox = async (page) => (await rows(page))[2].slice(57, 79);
const statusLine = async (page) => (await rows(page))[22].slice(57, 77);
// The grid row of an address: its 32 bits as typed on screen.
async function gridRow(page, address) {
  const line = (await rows(page))[7 + address];
  return line.slice(14, 53);
}
// The browser refusing what the page writes, as browsers do: the requests
// succeed, and then the transaction aborts (a full quota is found at the
// commit), so that only the transaction's abort event tells.
async function refuseWrites(page) {
  await page.evaluate(() => {
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (...args) {
      const request = put.apply(this, args);
      const transaction = this.transaction;
      if (!Object.hasOwn(transaction, 'error')) {
        Object.defineProperty(transaction, 'error', {
          get: () => new DOMException('The quota has been exceeded.', 'QuotaExceededError'),
        });
        request.addEventListener('success', () => { try { transaction.abort(); } catch (e) { /* finished */ } });
      }
      return request;
    };
  });
}
// The keys the page's database holds for the folder.
const storedKeys = (page) => page.evaluate(() => new Promise((resolve, reject) => {
  const open = indexedDB.open('/k1804');
  open.onerror = () => reject(open.error);
  open.onsuccess = () => {
    const request = open.result.transaction(['FILE_DATA']).objectStore('FILE_DATA').getAllKeys();
    request.onsuccess = () => { resolve(request.result.map(String).sort()); open.result.close(); };
    request.onerror = () => reject(request.error);
  };
}));
// The contents IndexedDB holds for a path of the folder, as text ('' when none).
const storedText = (page, key) => page.evaluate((k) => new Promise((resolve, reject) => {
  const open = indexedDB.open('/k1804');
  open.onerror = () => reject(open.error);
  open.onsuccess = () => {
    const request = open.result.transaction(['FILE_DATA']).objectStore('FILE_DATA').get(k);
    request.onsuccess = () => {
      resolve(request.result ? new TextDecoder().decode(request.result.contents) : '');
      open.result.close();
    };
    request.onerror = () => reject(request.error);
  };
}), key);
async function saveAs(page, name) {
  await press(page, 'F2', 'Delete', 'Delete', 'Delete', 'Delete', 'Delete');
  await type(page, name);
  await press(page, 'Enter');
  await waitForDump(page, (d) => d.split('\n')[2].includes(`ФАЙЛ: ${name}`), `saved as ${name}`);
}

describe('the page', () => {
  test('shows the start-up screen on a 640x400 canvas, scaled by a whole number', async () => {
    const { context, page } = await firstVisit();
    const text = await dump(page);
    assert.match(text.split('\n')[0], /Микропроцессорный комплекс К1804/);
    assert.match(text, /ПОДСКАЗКА/);
    assert.match(text, /mode text/);
    const picture = await canvasPicture(page);
    assert.equal(picture.width, 640);
    assert.equal(picture.height, 400);
    assert.ok(Number.isInteger(picture.scale) && picture.scale >= 1, `scale ${picture.scale}`);
    assert.equal(picture.scale, picture.scaleY);
    // The red title bar, the green window, the yellow heading, as the attributes of the dump say.
    const attributes = text.split('\n').slice(26, 51);
    assert.equal(attributes[0].slice(2, 4), '4F');
    assert.ok(picture.colors['aa0000'] > 5000, 'the title bar is drawn');
    assert.ok(picture.colors['00aa00'] > 50000, 'the window is drawn');
    assert.ok(picture.colors['ffff55'] > 100, 'the heading is drawn');
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  test('Space leads to the main screen; typed bits and Enter store a row', async () => {
    const { context, page } = await firstVisit();
    await press(page, 'Space');
    await mainScreen(page);
    assert.equal(await fileBox(page), 'ФАЙЛ: noname00.k04    ');
    await press(page, '1', 'Space', '0', '1', 'Enter');
    await waitForDump(page, (d) => d.split('\n')[7].includes('1011 │'), 'row 0 stored');
    assert.equal(await gridRow(page, 0), '0000 0000 0000 0000 0000 0000 0000 1011');
    const cursor = (await dump(page)).match(/^cursor (\d+) (\d+) (on|off)$/m);
    assert.equal(cursor[2], '9', 'the cursor went to the next row (screen row 9)');
    await context.close();
  });

  test('the browser does not act on the program keys: F5 switches the mode without a reload', async () => {
    const { context, page } = await firstVisit();
    await press(page, 'Space');
    await mainScreen(page);
    await page.evaluate(() => { window.stillTheSamePage = true; });
    await press(page, 'F5');
    await waitForDump(page, (d) => /Режим: +пошаговый/.test(d), 'step mode');
    for (const key of ['F1', 'Escape']) await press(page, key);
    await press(page, 'Backspace', 'PageDown', 'End', 'ArrowDown');
    assert.equal(await page.evaluate(() => window.stillTheSamePage), true);
    assert.equal(await page.evaluate(() => window.scrollY), 0);
    const prevented = await page.evaluate(() => {
      const results = {};
      for (const [key, init] of [['F5', {}], ['F1', {}], ['F3', {}], ['F6', {}], ['F7', {}], ['F10', {}],
                                 ['F1', { ctrlKey: true }], [' ', {}], ['ArrowUp', {}], ['PageDown', {}],
                                 ['Home', {}], ['Backspace', {}]]) {
        const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init });
        document.getElementById('screen').dispatchEvent(event);
        results[(init.ctrlKey ? 'Ctrl-' : '') + key] = event.defaultPrevented;
      }
      return results;
    });
    for (const [key, wasPrevented] of Object.entries(prevented)) assert.ok(wasPrevented, `${key} kept from the browser`);
    await context.close();
  });

  test('F3 opens an example, F6 runs it to its status text, Esc stops an endless run', async () => {
    const { context, page } = await firstVisit();
    await press(page, 'Space');
    await mainScreen(page);
    await openFile(page, 'count_loop');
    assert.notEqual(await gridRow(page, 0), '0000 0000 0000 0000 0000 0000 0000 0000');
    await press(page, 'F6');
    await waitForDump(page, (d) => d.split('\n')[22].includes('Начало программы'), 'the start notice');
    await press(page, 'F6');
    await waitForDump(page, (d) => d.split('\n')[22].includes('Программа выполнена.'), 'the end of the run');
    assert.match(await dump(page), /^beeps.* 100\/30/m);
    assert.ok(await page.evaluate(() => window.k1804.tonesPlayed) >= 1, 'the end-of-run beep went to Web Audio');

    // An endless loop: R0 + 1 -> R0, jump to 0.
    await press(page, 'F9');
    await waitForText(page, 'Очистить');
    const clearItem = (await rows(page)).findIndex((r) => r.includes('Очистить'));
    const menuTop = (await rows(page)).findIndex((r) => r.includes('Внешний адрес'));
    for (let i = menuTop; i < clearItem; ++i) await press(page, 'ArrowDown');
    await press(page, 'Enter');
    await waitForDump(page, async () => true, 'clear');
    await waitForDump(page, (d) => d.split('\n')[7].includes('0000 0000 0000 0000 0000 0000 0000 0000'), 'memory cleared');
    for (const bit of [...'00000001001101010000000000000001'].reverse()) await press(page, bit);
    await press(page, 'Enter', 'F6', 'F6');
    await new Promise((r) => setTimeout(r, 300));
    await press(page, 'Escape');
    await waitForDump(page, (d) => d.split('\n')[22].includes('Программа прервана.'), 'the interrupted run');
    await context.close();
  });

  test('F7 shows both diagrams on a 640x480 canvas and Esc returns to the text screen', async () => {
    const { context, page } = await firstVisit();
    await press(page, 'Space');
    await mainScreen(page);
    await openFile(page, 'count_loop');
    await press(page, 'F7');
    await waitForText(page, 'mode graphics');
    await new Promise((r) => setTimeout(r, 100));
    const alu = await canvasPicture(page);
    assert.equal(alu.width, 640);
    assert.equal(alu.height, 480);
    assert.ok(Number.isInteger(alu.scale), `scale ${alu.scale}`);
    assert.ok(Object.keys(alu.colors).length >= 3, `colors ${JSON.stringify(alu.colors)}`);
    for (const color of Object.keys(alu.colors)) {
      const vga = ['000000', '0000aa', '00aa00', '00aaaa', 'aa0000', 'aa00aa', 'aa5500', 'aaaaaa', '555555',
                   '5555ff', '55ff55', '55ffff', 'ff5555', 'ff55ff', 'ffff55', 'ffffff'];
      assert.ok(vga.includes(color), `${color} is a VGA color`);
    }
    await press(page, 'Space');
    await new Promise((r) => setTimeout(r, 200));
    const stepped = await canvasPicture(page);
    assert.notEqual(stepped.hash, alu.hash, 'Space steps the machine on the diagram');
    await press(page, 'Enter');
    await new Promise((r) => setTimeout(r, 200));
    const sequencer = await canvasPicture(page);
    assert.equal(sequencer.height, 480);
    assert.notEqual(sequencer.hash, stepped.hash, 'Enter switches to the other diagram');
    await press(page, 'Escape');
    await waitForText(page, 'mode text');
    await mainScreen(page);
    assert.equal((await canvasPicture(page)).height, 400);
    await context.close();
  });

  test('F10 ends the program and the page says so', async () => {
    const { context, page } = await firstVisit();
    await press(page, 'Space');
    await mainScreen(page);
    await press(page, 'F10');
    await page.waitForFunction(() => /Программа завершена/.test(document.getElementById('messages').textContent));
    assert.match((await rows(page))[24], /Release/);
    await press(page, 'F1', 'Space');
    assert.match((await rows(page))[24], /Release/, 'keys after the end change nothing');
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  test('the on-page buttons press the keys, Ctrl-F1 included', async () => {
    const { context, page } = await firstVisit();
    await page.click('#keypad button[data-key=" "]');
    await mainScreen(page);
    await page.click('#keypad button[data-key="1"]');
    await page.click('#keypad button[data-key="Enter"]');
    await waitForDump(page, (d) => d.split('\n')[7].includes('0001 │'), 'row 0 stored from the keypad');
    await page.click('#keys button[data-key="F5"]');
    await waitForDump(page, (d) => /Режим: +пошаговый/.test(d), 'step mode');
    await page.click('#keys button[data-key="F1"][data-mods="2"]');
    await waitForDump(page, (d) => d !== '' && /редактор/i.test(d), 'the editor keys help');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen', 'the canvas keeps the focus');
    await context.close();
  });
});

describe('the study aids on the page', () => {
  test('Ctrl-F7 widens the canvas to 960x400 with the panel, and narrows it again', async () => {
    const { context, page } = await firstVisit();
    await press(page, 'Space');
    await mainScreen(page);
    const size = () => page.evaluate(() => [document.getElementById('screen').width,
                                             document.getElementById('screen').height]);
    assert.deepEqual(await size(), [640, 400]);
    await page.click('#keys button[data-key="F7"][data-mods="2"]');
    await page.waitForFunction(() => document.getElementById('screen').width === 960);
    assert.deepEqual(await size(), [960, 400]);
    // The panel is drawn in the screen's green, with its yellow labels.
    const panel = await page.evaluate(() => {
      const data = document.getElementById('screen').getContext('2d').getImageData(640, 0, 320, 400).data;
      const seen = new Set();
      for (let i = 0; i < data.length; i += 4) seen.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
      return [...seen];
    });
    assert.ok(panel.includes(0x00aa00) && panel.includes(0xffff55), panel.map((c) => c.toString(16)).join(' '));
    await page.click('#keys button[data-key="F7"][data-mods="2"]');
    await page.waitForFunction(() => document.getElementById('screen').width === 640);
    await context.close();
  });
});

describe('the folder in the browser', () => {
  test('holds the examples and the labs\' tasks and start files on the first visit, never the teachers\' files', async () => {
    const { context, page } = await firstVisit();
    const names = await files(page);
    for (const name of fs.readdirSync(examples).filter((n) => !n.startsWith('.'))) assert.ok(names.includes(name), name);
    const labs = path.join(here, '../../labs');
    const tree = await page.evaluate(() => Module.FS.readdir('/k1804'));
    for (const teachers of ['solutions', 'teacher']) assert.ok(!tree.includes(teachers), `no ${teachers}`);
    const numbered = fs.readdirSync(labs).filter((n) => /^lab\d+$/.test(n) && fs.statSync(path.join(labs, n)).isDirectory());
    assert.ok(numbered.length >= 8, numbered.join(' '));
    for (const lab of numbered) {
      const inLab = await page.evaluate((l) => Module.FS.readdir('/k1804/' + l), lab);
      const start = fs.readdirSync(path.join(labs, lab)).filter((n) => /^(start|lab\d+)\.k04$/.test(n));
      assert.ok(start.length >= 1, `${lab} has a start file`);
      for (const name of start) assert.ok(inLab.includes(name), `${lab}/${name}`);
      assert.ok(inLab.includes('task.ru.md') && inLab.includes('task.en.md'), `${lab}'s task`);
      assert.ok(!inLab.some((n) => n.endsWith('.txt')), `${lab}: no solution`);
    }
    await context.close();
  });

  test('links every lab\'s statement in both languages as an HTML page in UTF-8, listed with its title', async () => {
    const labs = path.join(here, '../../labs');
    const numbered = fs.existsSync(labs)
      ? fs.readdirSync(labs).filter((n) => /^lab\d+$/.test(n) && fs.existsSync(path.join(labs, n, 'task.ru.md')))
      : [];
    assert.ok(numbered.length >= 8, `labs: ${numbered.join(' ')}`);
    const { context, page } = await firstVisit();
    const links = await page.$$eval('#labs a', (as) => as.map((a) => [a.getAttribute('href'), a.textContent]));
    const hrefs = links.map(([href]) => href);
    assert.equal(links.length, 2 * numbered.length, hrefs.join(' '));
    for (const lab of numbered) {
      for (const language of ['ru', 'en']) {
        const href = `labs/${lab}/task.${language}.html`;
        assert.ok(hrefs.includes(href), href);
        const markdown = fs.readFileSync(path.join(labs, lab, `task.${language}.md`), 'utf8');
        const title = markdown.match(/^#\s+(.*)$/m)[1].trim();
        const served = await page.evaluate(async (h) => {
          const response = await fetch(h);
          return { type: response.headers.get('Content-Type'), bytes: [...new Uint8Array(await response.arrayBuffer())] };
        }, href);
        const text = Buffer.from(served.bytes).toString('utf8');
        assert.match(text, /^<!DOCTYPE html>/, href);
        assert.match(text, /<meta charset="utf-8">/, href);
        assert.ok(text.includes(`<h1>${title.replace(/&/g, '&amp;').replace(/</g, '&lt;')}</h1>`), `${href}: ${title}`);
        assert.ok(!/\*\*/.test(text), `${href}: no Markdown left`);
        // Each statement is opened as a page of its own.
        const opened = await context.newPage();
        await opened.goto(new URL(href, server.url).href);
        assert.equal(await opened.title(), title.replace(/`/g, ''));
        await opened.close();
      }
      const ruTitle = fs.readFileSync(path.join(labs, lab, 'task.ru.md'), 'utf8').match(/^#\s+(.*)$/m)[1].trim();
      assert.ok(links.some(([href, text]) => href === `labs/${lab}/task.ru.html` && text === ruTitle.replace(/`/g, '')),
                `${lab} listed with its title`);
    }
    assert.ok(!hrefs.some((h) => /solution|teacher/.test(h)), 'no teachers\' files');
    await context.close();
  });

  test('a file saved with F2 is there after a reload, in a second tab, and after the tab is closed', async () => {
    const context = await browser.createBrowserContext();
    let page = await openSite(context, server.url);
    await press(page, 'Space');
    await mainScreen(page);
    // A second tab, open before the file exists, finds it in its next listing.
    const second = await openSite(context, server.url);
    await press(second, 'Space');
    await mainScreen(second);
    await page.bringToFront();
    await page.focus('#screen');
    await press(page, '1', '1', 'Enter');
    await saveAs(page, 'работа');
    assert.ok((await files(page)).includes('работа.k04'));
    await second.bringToFront();
    await second.focus('#screen');
    await openFile(second, 'работа');
    assert.equal(await gridRow(second, 0), '0000 0000 0000 0000 0000 0000 0000 0011');
    await second.close();

    // F2 again writes the file back; the closed tab lost nothing.
    await press(page, '1', '0', '1', 'Enter', 'F2');
    await new Promise((r) => setTimeout(r, 300));
    await page.close();
    page = await openSite(context, server.url);
    assert.ok((await files(page)).includes('работа.k04'));
    await page.reload();
    await page.evaluate(() => window.k1804.ready);
    await page.focus('#screen');
    await press(page, 'Space');
    await mainScreen(page);
    await openFile(page, 'работа');
    assert.equal(await gridRow(page, 0), '0000 0000 0000 0000 0000 0000 0000 0011');
    assert.equal(await gridRow(page, 1), '0000 0000 0000 0000 0000 0000 0000 0101');
    await context.close();
  });

  test('a full browser storage: a clear message, a write error, and the file saved before kept', async () => {
    const context = await browser.createBrowserContext();
    let page = await openSite(context, server.url);
    await press(page, 'Space');
    await mainScreen(page);
    await press(page, '1', 'Enter');
    await saveAs(page, 'full');
    await refuseWrites(page);
    await press(page, '1', 'Enter', 'F2');
    await waitForText(page, 'ОШИБКА');
    const message = await page.$eval('#messages li', (m) => [m.textContent, m.className]);
    assert.match(message[0], /не принял файл/);
    assert.match(message[0], /storage refused/);
    assert.match(message[0], /QuotaExceededError|quota/i);
    assert.equal(message[1], 'error');
    // A listing keeps the file this page could not store.
    await press(page, 'Escape', 'F3');
    await waitForDump(page, (d) => d.includes('full.k04'), 'full.k04 still listed');
    await press(page, 'Escape');
    await page.close();
    page = await openSite(context, server.url);
    await press(page, 'Space');
    await mainScreen(page);
    await openFile(page, 'full');
    assert.equal(await gridRow(page, 0), '0000 0000 0000 0000 0000 0000 0000 0001');
    assert.equal(await gridRow(page, 1), '0000 0000 0000 0000 0000 0000 0000 0000', 'the refused save is not there');
    await context.close();
  });

  test('a refused browser storage: the page says so and the program still runs and saves', async () => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.evaluateOnNewDocument(() => {
      Object.defineProperty(window, 'indexedDB', { get() { throw new DOMException('refused', 'SecurityError'); } });
    });
    await page.goto(server.url);
    await page.evaluate(() => window.k1804.ready);
    await page.focus('#screen');
    const said = await page.$eval('#messages', (m) => m.textContent);
    assert.match(said, /не даёт хранить файлы/);
    assert.match(said, /keeps no files/);
    assert.ok((await files(page)).includes('count_loop.k04'), 'the examples for this visit');
    await press(page, 'Space');
    await mainScreen(page);
    await press(page, '1', 'Enter');
    await saveAs(page, 'here');
    assert.ok((await files(page)).includes('here.k04'));
    await context.close();
  });

  test('upload, download and delete', async () => {
    const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'k1804-web-files-'));
    try {
      const { context, page } = await firstVisit();
      const upload = path.join(scratch, 'принесённый.k04');
      fs.writeFileSync(upload, '1\r\n'.repeat(32));
      const notK04 = path.join(scratch, 'picture.k04');
      fs.writeFileSync(notK04, Buffer.from([0x89, 0x50, 0x4e, 0x47, 0, 1, 2, 3]));
      const input = await page.$('#upload-input');
      await input.uploadFile(upload, notK04);
      await page.waitForFunction(() => window.k1804.files().includes('picture.k04'));
      assert.ok((await files(page)).includes('принесённый.k04'));
      await press(page, 'Space');
      await mainScreen(page);
      await openFile(page, 'принесённый');
      assert.equal(await gridRow(page, 0), '1111 1111 1111 1111 1111 1111 1111 1111');
      // Not a k04 file: stored like any other, and the program's own read error on opening it.
      await press(page, 'F3', 'Delete', 'Delete', 'Delete', 'Delete', 'Delete');
      await type(page, 'picture');
      await press(page, 'Enter');
      await waitForText(page, 'Неверный числовой формат.');
      assert.match(await dump(page), /ОШИБКА/);
      assert.match((await rows(page))[2], /ФАЙЛ: принесённый\.k04/, 'the microprogram opened before stays');
      await press(page, 'Escape');

      // Dropped on the page: stored as well.
      await page.evaluate(() => {
        const transfer = new DataTransfer();
        transfer.items.add(new File(['0\r\n'.repeat(32)], 'dropped.k04'));
        document.getElementById('screen').dispatchEvent(
          new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      });
      await page.waitForFunction(() => window.k1804.files().includes('dropped.k04'));

      // Download: the bytes of the file in the folder.
      const session = await page.createCDPSession();
      await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: scratch,
                                                          browserContextId: context.id });
      const downloads = path.join(scratch, 'downloads');
      fs.mkdirSync(downloads);
      await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads,
                                                          browserContextId: context.id });
      await page.select('#file-list', 'count_loop.k04');
      await page.click('#download');
      const target = path.join(downloads, 'count_loop.k04');
      for (let i = 0; i < 100 && !fs.existsSync(target); ++i) await new Promise((r) => setTimeout(r, 50));
      assert.deepEqual(fs.readFileSync(target), fs.readFileSync(path.join(examples, 'count_loop.k04')));

      // Delete, asked first; gone after a reload too.
      page.once('dialog', (dialog) => dialog.accept());
      await page.select('#file-list', 'picture.k04');
      await page.click('#delete');
      await page.waitForFunction(() => !window.k1804.files().includes('picture.k04'));
      await page.reload();
      await page.evaluate(() => window.k1804.ready);
      assert.ok(!(await files(page)).includes('picture.k04'));
      assert.ok((await files(page)).includes('принесённый.k04'));
      await context.close();
    } finally {
      fs.rmSync(scratch, { recursive: true, force: true });
    }
  });
});

describe('the folder kept whole', () => {
  test('a stale tab\'s F2 keeps what other tabs saved and uploaded', async () => {
    const context = await browser.createBrowserContext();
    const stale = await openSite(context, server.url);
    await press(stale, 'Space');
    await mainScreen(stale);
    await press(stale, '1', '1', 'Enter');
    await saveAs(stale, 'мой');
    const other = await openSite(context, server.url);
    await press(other, 'Space');
    await mainScreen(other);
    await press(other, '1', 'Enter');
    await saveAs(other, 'другой');
    other.once('dialog', (d) => d.accept());  // the example is there: replaced
    await (await other.$('#upload-input')).uploadFile(path.join(examples, 'count_loop.k04'));
    await other.waitForFunction(() => document.getElementById('messages').textContent.includes('count_loop.k04'));
    const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'k1804-web-stale-'));
    fs.writeFileSync(path.join(scratch, 'brought.k04'), '1\r\n'.repeat(32));
    await (await other.$('#upload-input')).uploadFile(path.join(scratch, 'brought.k04'));
    await other.waitForFunction(() => window.k1804.files().includes('brought.k04'));
    fs.rmSync(scratch, { recursive: true, force: true });
    // The stale tab has listed nothing since: its F2 (no dialog, no listing) writes its one file.
    await stale.bringToFront();
    await stale.focus('#screen');
    await press(stale, '1', 'Enter', 'F2');
    const end = Date.now() + 10000;
    while ((await storedText(stale, '/k1804/мой.k04')).split('\r\n').length !== 65 && Date.now() < end)
      await new Promise((r) => setTimeout(r, 50));
    assert.equal((await storedText(stale, '/k1804/мой.k04')).split('\r\n').length, 65, 'two addresses saved');
    const keys = await storedKeys(stale);
    for (const name of ['/k1804/другой.k04', '/k1804/brought.k04', '/k1804/мой.k04', '/k1804/count_loop.k04'])
      assert.ok(keys.includes(name), `${name} in IndexedDB: ${keys.join(' ')}`);
    assert.ok(!keys.some((k) => k.includes('.k1804-')), 'no temporary file left');
    const fresh = await openSite(context, server.url);
    for (const name of ['другой.k04', 'brought.k04', 'мой.k04']) assert.ok((await files(fresh)).includes(name), name);
    await context.close();
  });

  test('a write the browser aborts: the program\'s own error window, and the session goes on', async () => {
    const { context, page } = await firstVisit();
    await press(page, 'Space');
    await mainScreen(page);
    await press(page, '1', 'Enter');
    await saveAs(page, 'отказ');
    await refuseWrites(page);
    // Under a new name and under its own (F2 alone): the program's error window both times.
    for (const keys of [['F9', 'ArrowUp', 'Enter', 'Delete', 'Delete', 'Delete', 'Delete', 'Delete', 'новое', 'Enter'], ['F2']]) {
      for (const key of keys) {
        if (/^[а-я]+$/.test(key)) await type(page, key);
        else await press(page, key);
      }
      await waitForText(page, 'ОШИБКА');
      await press(page, 'Escape');
      await waitForDump(page, (d) => !d.includes('ОШИБКА'), 'the error window closed');
    }
    assert.ok(!(await storedKeys(page)).includes('/k1804/новое.k04'), 'the refused file is not in the storage');
    assert.ok(!(await files(page)).some((n) => n.includes('.k1804-')), 'no temporary file left');
    await press(page, 'Escape');
    await press(page, 'F9');
    await waitForText(page, 'Очистить');
    await press(page, 'Escape');
    await press(page, '1', 'Enter');
    await waitForDump(page, (d) => d.split('\n')[8].includes('0001 │'), 'row 1 stored after the refusal');
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  test('names outside the folder are refused as a missing directory is', async () => {
    const { context, page } = await firstVisit();
    await press(page, 'Space');
    await mainScreen(page);
    await press(page, '1', 'Enter');
    // What the program says for a directory that does not exist.
    await press(page, 'F2', 'Delete', 'Delete', 'Delete', 'Delete', 'Delete');
    await type(page, 'nosuchdir/x');
    await press(page, 'Enter');
    await waitForText(page, 'ОШИБКА');
    const missing = (await rows(page)).filter((r) => r.includes('║')).join('\n');
    await press(page, 'Escape');
    for (const name of ['../mine', '/tmp/work']) {
      await press(page, 'Escape', 'F2', 'Delete', 'Delete', 'Delete', 'Delete', 'Delete');
      await type(page, name);
      await press(page, 'Enter');
      await waitForText(page, 'ОШИБКА');
      assert.equal((await rows(page)).filter((r) => r.includes('║')).join('\n'), missing, name);
      await press(page, 'Escape');
    }
    const elsewhere = await page.evaluate(() => ['/mine.k04', '/tmp/work.k04'].filter((p) => Module.FS.analyzePath(p).exists));
    assert.deepEqual(elsewhere, []);
    await context.close();
  });

  test('backups of the memory are kept in the browser and offered back', async () => {
    const context = await browser.createBrowserContext();
    let page = await openSite(context, server.url);
    await press(page, 'Space');
    await mainScreen(page);
    await press(page, '1', '0', '1', 'Enter');
    await waitForDump(page, (d) => d.split('\n')[7].includes('0101 │'), 'row 0 stored');
    await page.close();
    page = await openSite(context, server.url);
    const offered = await page.$$eval('#backup-list option', (os) => os.map((o) => [o.value, o.textContent]));
    assert.ok(offered.length >= 1 && /^\d{8}-\d{6}-\d{3}$/.test(offered[0][0]), JSON.stringify(offered));
    assert.match(offered[0][1], /noname00\.k04/);
    await page.click('#restore-backup');
    await page.waitForFunction(() => window.k1804.files().some((n) => n.startsWith('копия')));
    const copy = (await files(page)).find((n) => n.startsWith('копия'));
    await page.focus('#screen');
    await press(page, 'Space');
    await mainScreen(page);
    await openFile(page, copy.replace(/\.k04$/, ''));
    assert.equal(await gridRow(page, 0), '0000 0000 0000 0000 0000 0000 0000 0101');
    await context.close();
  });

  test('a button brings back the examples and the labs\' start files', async () => {
    const { context, page } = await firstVisit();
    await press(page, 'Space');
    await mainScreen(page);
    await press(page, '1', 'Enter');
    await press(page, 'F2', 'Delete', 'Delete', 'Delete', 'Delete', 'Delete');
    await type(page, 'count_loop');
    await press(page, 'Enter');
    await waitForText(page, '[Y/N]');
    await type(page, 'y');  // over the example
    await waitForDump(page, (d) => d.split('\n')[2].includes('ФАЙЛ: count_loop.k04') && !d.includes('[Y/N]'), 'saved');
    await page.evaluate(() => Module.FS.unlink('/k1804/lab1/' + Module.FS.readdir('/k1804/lab1').find((n) => n.endsWith('.k04'))));
    page.once('dialog', (d) => d.accept());
    await page.click('#restore-seed');
    await page.waitForFunction(() => /возвращены/.test(document.getElementById('messages').textContent));
    const back = await page.evaluate(() => [...Module.FS.readFile('/k1804/count_loop.k04')]);
    assert.deepEqual(Buffer.from(back), fs.readFileSync(path.join(examples, 'count_loop.k04')));
    const lab1 = await page.evaluate(() => Module.FS.readdir('/k1804/lab1'));
    assert.ok(lab1.some((n) => /\.k04$/.test(n)), lab1.join(' '));
    await context.close();
  });
});

describe('leaving the page', () => {
  test('a reload with unsaved memory asks, and none after a save', async () => {
    const { context, page } = await firstVisit();
    await press(page, 'Space');
    await mainScreen(page);
    assert.equal(await page.evaluate(() => window.k1804.unsaved()), false, 'an empty memory loses nothing');
    await press(page, '1', 'Enter');
    await waitForDump(page, (d) => d.split('\n')[7].includes('0001 │'), 'row 0 stored');
    await page.evaluate(() => { window.stillHere = true; });
    const asked = new Promise((resolve) => page.once('dialog', async (d) => { resolve(d.type()); await d.dismiss(); }));
    page.reload().catch(() => {});
    assert.equal(await asked, 'beforeunload');
    assert.equal(await page.evaluate(() => window.stillHere), true, 'the page stayed');
    await page.focus('#screen');
    await saveAs(page, 'сохранён');
    assert.equal(await page.evaluate(() => window.k1804.unsaved()), false);
    await page.reload();
    await page.evaluate(() => window.k1804.ready);
    await context.close();
  });

  test('the F10 button asks first with unsaved memory; after the end the browser has its keys back', async () => {
    const { context, page } = await firstVisit();
    await press(page, 'Space');
    await mainScreen(page);
    await press(page, '1', 'Enter');
    page.once('dialog', (d) => d.dismiss());
    await page.click('#keys button[data-key="F10"]');
    await new Promise((r) => setTimeout(r, 300));
    await mainScreen(page);
    page.once('dialog', (d) => d.accept());
    await page.click('#keys button[data-key="F10"]');
    await page.waitForFunction(() => !document.getElementById('restart').hidden);
    const prevented = await page.evaluate(() => {
      const event = new KeyboardEvent('keydown', { key: 'F5', bubbles: true, cancelable: true });
      document.getElementById('screen').dispatchEvent(event);
      return event.defaultPrevented;
    });
    assert.equal(prevented, false, 'F5 reloads once the program has ended');
    await context.close();
  });
});

describe('every hand', () => {
  test('on a touch screen a tap gives the focus to a text field whose typing reaches the program', async () => {
    const { context, page } = await firstVisit();
    await page.setViewport({ width: 412, height: 915, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true });
    await page.tap('#screen');
    const focused = await page.evaluate(() => [document.activeElement.tagName, document.activeElement.type]);
    assert.deepEqual(focused, ['INPUT', 'text']);
    // A virtual keyboard types through input events, not key presses.
    await page.keyboard.sendCharacter(' ');
    await mainScreen(page);
    for (const ch of '101') await page.keyboard.sendCharacter(ch);
    await page.keyboard.press('Enter');
    await waitForDump(page, (d) => d.split('\n')[7].includes('0101 │'), 'row 0 stored from the touch keyboard');
    // A new name, and then over a file that is there: the question answered from the touch keyboard.
    await page.tap('#keys button[data-key="F2"]');
    await waitForText(page, 'СОХРАНИТЬ КАК');
    for (let i = 0; i < 5; ++i) await page.keyboard.press('Delete');
    for (const ch of 'count_loop') await page.keyboard.sendCharacter(ch);
    await page.keyboard.press('Enter');
    await waitForText(page, 'Перезаписать уже существующий файл? [Y/N]');
    await page.keyboard.sendCharacter('y');
    await waitForDump(page, (d) => d.split('\n')[2].includes('ФАЙЛ: count_loop.k04') && !d.includes('[Y/N]'),
                      'saved under the typed name');
    const saved = await page.evaluate(() => new TextDecoder().decode(Module.FS.readFile('/k1804/count_loop.k04')));
    // One address of 32 cells, two of them the ones typed.
    assert.deepEqual(saved.split('\r\n').slice(0, -1).map(Number).sort(), [...Array(30).fill(0), 1, 1]);
    await context.close();
  });

  test('only the program\'s keys are kept from the browser; Tab leaves the screen, with a focus ring', async () => {
    const { context, page } = await firstVisit();
    const prevented = await page.evaluate(() => {
      const results = {};
      const cases = [['F1', {}], ['F5', {}], ['F6', { shiftKey: true }], ['F1', { ctrlKey: true }], [' ', {}], ['1', {}],
                     ['ArrowUp', {}], ['Enter', {}], ['Escape', {}], ['=', { ctrlKey: true }], ['-', { ctrlKey: true }],
                     ['0', { ctrlKey: true }], ['l', { ctrlKey: true }], ['f', { ctrlKey: true }], ['F12', {}],
                     ['F11', {}], ['ArrowLeft', { altKey: true }], ['Tab', {}], ['Tab', { shiftKey: true }],
                     ['PageDown', { ctrlKey: true }]];
      for (const [key, init] of cases) {
        const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init });
        document.getElementById('screen').dispatchEvent(event);
        results[Object.keys(init).map((m) => m.replace('Key', '')).join('+') + '+' + key] = event.defaultPrevented;
      }
      return results;
    });
    const kept = ['+F1', '+F5', 'shift+F6', 'ctrl+F1', '+ ', '+1', '+ArrowUp', '+Enter', '+Escape'];
    for (const [key, wasPrevented] of Object.entries(prevented))
      assert.equal(wasPrevented, kept.includes(key), `${key} ${kept.includes(key) ? 'kept' : 'left to the browser'}`);
    await page.focus('#screen');
    await press(page, 'Tab');
    const next = await page.evaluate(() => {
      const el = document.activeElement;
      const style = getComputedStyle(el);
      return [el.tagName, el.textContent, style.outlineStyle, parseFloat(style.outlineWidth)];
    });
    assert.equal(next[0], 'BUTTON');
    assert.equal(next[1], 'F1');
    assert.notEqual(next[2], 'none', 'a visible focus ring');
    assert.ok(next[3] >= 2, `outline ${next[3]}px`);
    await context.close();
  });

  test('the screen is as large as the window lets it be beside its controls, and whole on a phone', async () => {
    const { context, page } = await firstVisit();
    const box = () => page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, height: r.height,
               scale: r.width * devicePixelRatio / 640, viewWidth: innerWidth, viewHeight: innerHeight };
    });
    const settle = () => new Promise((r) => setTimeout(r, 200));
    await page.setViewport({ width: 1920, height: 940 });
    await settle();
    let b = await box();
    assert.equal(b.scale, 2, JSON.stringify(b));
    assert.ok(b.bottom <= 940 && b.right <= 1920, JSON.stringify(b));
    for (const [width, height] of [[390, 844], [412, 915]]) {
      await page.setViewport({ width, height, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
      await settle();
      b = await box();
      assert.ok(b.left >= 0 && b.right <= width, `inside ${width} px: ${JSON.stringify(b)}`);
      assert.ok(b.width >= width - 40, `as wide as the phone: ${JSON.stringify(b)}`);
    }
    await page.setViewport({ width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    await settle();
    b = await box();
    assert.ok(b.height >= 390 - 20 && b.bottom <= 390 && b.right <= 844, `landscape: ${JSON.stringify(b)}`);
    await context.close();
  });
});

describe('words for every failure', () => {
  // A copy of the site with one file broken or missing.
  async function brokenSite(change) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'k1804-web-broken-'));
    fs.cpSync(site, dir, { recursive: true });
    change(dir);
    return { dir, served: await serveSite(dir) };
  }
  for (const [what, change] of [
    ['a missing k1804.js', (dir) => fs.rmSync(path.join(dir, 'k1804.js'))],
    ['a missing k1804.wasm', (dir) => fs.rmSync(path.join(dir, 'k1804.wasm'))],
    ['a broken k1804.wasm', (dir) => fs.writeFileSync(path.join(dir, 'k1804.wasm'), 'not a program')],
  ]) {
    test(`${what}: the page says so in Russian and English`, async () => {
      const { dir, served } = await brokenSite(change);
      const context = await browser.createBrowserContext();
      try {
        const page = await context.newPage();
        await page.goto(served.url);
        await page.waitForFunction(() => document.getElementById('loading').classList.contains('error'), { timeout: 10000 });
        const text = await page.$eval('#loading', (l) => l.textContent);
        assert.match(text, /не загрузи|Не удалось/, text);
        assert.match(text, /could not be loaded|did not load/, text);
      } finally {
        await context.close();
        await served.close();
        fs.rmSync(dir, { recursive: true, force: true });
      }
    });
  }

  test('a loading indicator until the first screen; messages of uploads do not overwrite each other', async () => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    const requested = [];
    page.on('request', (r) => requested.push(new URL(r.url()).pathname));
    await page.goto(server.url, { waitUntil: 'domcontentloaded' });
    assert.match(await page.$eval('#loading', (l) => l.textContent), /Загрузка.*\n?.*Loading/s);
    await page.evaluate(() => window.k1804.ready);
    assert.equal(await page.$eval('#loading', (l) => l.hidden), true);
    // The wasm is asked for before the script that would otherwise fetch it; the folder is read
    // after the first screen.
    assert.ok(requested.indexOf('/k1804.wasm') >= 0 && requested.indexOf('/k1804.wasm') < requested.indexOf('/k1804.js'),
              requested.join(' '));
    const [shownAt, readAt] = await page.evaluate(() => [window.k1804.shownAt, window.k1804.folderReadAt]);
    assert.ok(shownAt <= readAt, `shown at ${shownAt} ms, the folder read at ${readAt} ms`);
    const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'k1804-web-said-'));
    fs.writeFileSync(path.join(scratch, 'one.k04'), '0\r\n');
    fs.writeFileSync(path.join(scratch, 'two.k04'), '0\r\n');
    await (await page.$('#upload-input')).uploadFile(path.join(scratch, 'one.k04'));
    await page.waitForFunction(() => window.k1804.files().includes('one.k04'));
    await (await page.$('#upload-input')).uploadFile(path.join(scratch, 'two.k04'));
    await page.waitForFunction(() => window.k1804.files().includes('two.k04'));
    await page.waitForFunction(() => document.querySelectorAll('#messages li').length >= 2);
    const said = await page.$$eval('#messages li', (ls) => ls.map((l) => l.textContent));
    assert.ok(said.some((t) => t.includes('one.k04')) && said.some((t) => t.includes('two.k04')), said.join(' | '));
    // Many files that are there already: one question for all of them.
    let questions = 0;
    page.on('dialog', (d) => { questions += 1; d.accept(); });
    await (await page.$('#upload-input')).uploadFile(path.join(scratch, 'one.k04'), path.join(scratch, 'two.k04'));
    await page.waitForFunction(() => document.querySelectorAll('#messages li').length >= 3);
    assert.equal(questions, 1);
    fs.rmSync(scratch, { recursive: true, force: true });
    await context.close();
  });

  test('after a cancelled delete the focus is off «Удалить»', async () => {
    const { context, page } = await firstVisit();
    await page.select('#file-list', 'count_loop.k04');
    page.once('dialog', (d) => d.dismiss());
    await page.click('#delete');
    await page.waitForFunction(() => document.activeElement.id === 'file-list');
    page.once('dialog', (d) => d.dismiss());  // a Space now would open the list, not delete
    await press(page, 'Enter');
    assert.ok((await files(page)).includes('count_loop.k04'));
    await context.close();
  });
});

describe('the screen for screen readers', () => {
  test('the 80x25 text is on the page as text; the status line and pop-ups are announced', async () => {
    const { context, page } = await firstVisit();
    await page.waitForFunction(() => /Микропроцессорный комплекс К1804/.test(document.getElementById('mirror').textContent));
    assert.equal(await page.$eval('#announce', (a) => a.getAttribute('aria-live')), 'polite');
    await press(page, 'Space');
    await mainScreen(page);
    await page.waitForFunction(() => /вес битов/.test(document.getElementById('mirror').textContent));
    assert.equal((await page.$eval('#mirror', (m) => m.textContent)).split('\n').length, 25);
    await press(page, 'F9');
    await page.waitForFunction(() => /Очистить/.test(document.getElementById('announce').textContent));
    assert.ok(!/0000 0000/.test(await page.$eval('#announce', (a) => a.textContent)), 'the window alone');
    await press(page, 'Escape');
    await openFile(page, 'count_loop');
    await press(page, 'F6', 'F6');
    await page.waitForFunction(() => /Программа выполнена/.test(document.getElementById('announce').textContent));
    await context.close();
  });
});

describe('the page in one file', () => {
  test('k1804.html runs from file:// and keeps a save across a reload', async () => {
    const single = path.resolve(site, '../k1804.html');
    assert.ok(fs.existsSync(single), single);
    const context = await browser.createBrowserContext();
    let page = await openSite(context, 'file://' + single);
    assert.deepEqual(await page.evaluate(() => [...document.scripts].filter((s) => s.src).map((s) => s.src)), []);
    await press(page, 'Space');
    await mainScreen(page);
    await press(page, '1', '1', 'Enter');
    await saveAs(page, 'диск');
    await page.reload();
    await page.evaluate(() => window.k1804.ready);
    assert.ok((await files(page)).includes('диск.k04'));
    await page.focus('#screen');
    await press(page, 'Space');
    await mainScreen(page);
    await openFile(page, 'диск');
    assert.equal(await gridRow(page, 0), '0000 0000 0000 0000 0000 0000 0000 0011');
    const lab = await page.$eval('#labs a', (a) => a.getAttribute('href'));
    const opened = new Promise((resolve) => context.once('targetcreated', resolve));
    await page.click('#labs a');
    const target = await opened;
    const labPage = await target.page();
    await labPage.waitForFunction(() => document.querySelector('h1'));
    assert.match(await labPage.$eval('h1', (h) => h.textContent), /Лабораторная работа 1/, lab);
    await context.close();
  });
});
