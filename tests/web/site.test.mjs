// The web page in Debian's Chromium, headless, against the site served on
// 127.0.0.1: the screens, the keys, the runs, the diagrams and the folder.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { canvasPicture, dump, files, launchChromium, openSite, press, rows, serveSite, type,
         waitForDump, waitForText } from './browser.mjs';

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
async function openFile(page, name) {
  await press(page, 'F3', 'Delete', 'Delete', 'Delete', 'Delete', 'Delete');
  await type(page, name);
  await press(page, 'Enter');
  await waitForDump(page, (d) => d.split('\n')[2].includes(`ФАЙЛ: ${name}`), `${name} opened`);
}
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
    for (const key of ['F1', 'Escape', 'F10', 'Escape']) await press(page, key);
    await press(page, 'Tab', 'Backspace', 'PageDown', 'End', 'ArrowDown');
    assert.equal(await page.evaluate(() => window.stillTheSamePage), true);
    assert.equal(await page.evaluate(() => window.scrollY), 0);
    const prevented = await page.evaluate(() => {
      const results = {};
      for (const [key, init] of [['F5', {}], ['F1', {}], ['F3', {}], ['F6', {}], ['F7', {}], ['F10', {}],
                                 ['F1', { ctrlKey: true }], [' ', {}], ['ArrowUp', {}], ['PageDown', {}],
                                 ['Home', {}], ['Tab', {}], ['Backspace', {}]]) {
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
    await page.waitForFunction(() => /Программа завершена/.test(document.getElementById('message').textContent));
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
  test('holds the examples and the labs\' tasks on the first visit, never the solutions', async () => {
    const { context, page } = await firstVisit();
    const names = await files(page);
    for (const name of fs.readdirSync(examples).filter((n) => !n.startsWith('.'))) assert.ok(names.includes(name), name);
    const labs = path.join(here, '../../labs');
    if (fs.existsSync(labs)) {
      const tree = await page.evaluate(() => JSON.stringify(Module.FS.readdir('/k1804')));
      for (const lab of fs.readdirSync(labs).filter((n) => fs.statSync(path.join(labs, n)).isDirectory())) {
        if (lab === 'solutions') {
          assert.ok(!tree.includes('"solutions"'), 'no solutions');
          continue;
        }
        const inLab = await page.evaluate((l) => Module.FS.readdir('/k1804/' + l), lab);
        assert.ok(inLab.includes('start.k04'), `${lab}/start.k04`);
        assert.ok(inLab.some((n) => n.startsWith('task')), `${lab}'s task`);
      }
    }
    await context.close();
  });

  test('links every lab\'s statement in both languages, served beside the page', async () => {
    const labs = path.join(here, '../../labs');
    const numbered = fs.existsSync(labs)
      ? fs.readdirSync(labs).filter((n) => /^lab\d+$/.test(n) && fs.existsSync(path.join(labs, n, 'task.ru.md')))
      : [];
    const { context, page } = await firstVisit();
    const links = await page.$$eval('#labs a', (as) => as.map((a) => a.getAttribute('href')));
    assert.equal(links.length, 2 * numbered.length, links.join(' '));
    for (const lab of numbered) {
      for (const language of ['ru', 'en']) {
        const href = `labs/${lab}/task.${language}.txt`;
        assert.ok(links.includes(href), href);
        const text = await page.evaluate(async (h) => (await fetch(h)).text(), href);
        assert.equal(text, fs.readFileSync(path.join(labs, lab, `task.${language}.md`), 'utf8'), href);
      }
    }
    assert.ok(!links.some((h) => h.includes('solution')), 'no solutions');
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
    await page.evaluate(() => {
      IDBObjectStore.prototype.put = function () {
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      };
    });
    await press(page, '1', 'Enter', 'F2');
    await waitForText(page, 'ОШИБКА');
    const message = await page.$eval('#message', (m) => [m.textContent, m.className]);
    assert.match(message[0], /не принял файл/);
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
    assert.match(await page.$eval('#message', (m) => m.textContent), /не даёт хранить файлы/);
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
