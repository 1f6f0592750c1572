// The README's pictures of the page: the main screen after a run of an
// example, and the ALU diagram. Writes docs/images/web-*.png.
//   node screenshots.mjs SITE_DIR
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchChromium, openSite, press, serveSite, type, waitForText } from './browser.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const images = path.join(here, '../../docs/images');
const server = await serveSite(path.resolve(process.argv[2] || path.join(here, '../../build-web/site')));
const browser = await launchChromium();
try {
  const page = await openSite(browser, server.url);
  await page.setViewport({ width: 680, height: 560 });
  await press(page, 'Space', 'F3', 'Delete', 'Delete', 'Delete', 'Delete', 'Delete');
  await type(page, 'count_loop');
  await press(page, 'Enter', 'F5', 'F6', 'F6', 'F6', 'F6');
  await waitForText(page, 'Режим:    пошаговый');
  await new Promise((r) => setTimeout(r, 300));
  await page.screenshot({ path: path.join(images, 'web-main-screen.png') });
  await press(page, 'F7');
  await waitForText(page, 'mode graphics');
  await press(page, 'Space', 'Space');
  await new Promise((r) => setTimeout(r, 300));
  await page.screenshot({ path: path.join(images, 'web-alu-diagram.png') });
} finally {
  await browser.close();
  await server.close();
}
