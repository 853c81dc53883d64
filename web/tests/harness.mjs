// What the browser tests and the benchmark share: a static server for build-web/, the
// system's chromium through playwright-core, and the page's driver.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '..', '..');
export const buildDir = process.env.HV_WEB_BUILD || path.join(root, 'build-web');
export const shotDir = process.env.HV_WEB_SHOTS || path.join(buildDir, 'test-shots');

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.png': 'image/png',
};

// Serves a folder on 127.0.0.1 at a free port, as scripts/web --serve does.
export async function serve(dir = buildDir) {
  const server = createServer(async (req, res) => {
    const url = new URL(req.url, 'http://x');
    const rel = decodeURIComponent(url.pathname === '/' ? '/index.html' : url.pathname);
    const file = path.join(dir, path.normalize(rel).replace(/^(\.\.[/\\])+/, ''));
    try {
      const body = await readFile(file);
      res.writeHead(200, {
        'content-type': types[path.extname(file)] || 'application/octet-stream',
        'content-length': body.length,
        'cache-control': 'no-store',
      });
      res.end(body);
    } catch {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}

export function chromiumPath() {
  for (const p of [process.env.HV_CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser'])
    if (p && existsSync(p)) return p;
  return null;
}

export async function launch() {
  return chromium.launch({
    executablePath: chromiumPath(),
    // WebGL2 without a GPU: ANGLE on SwiftShader. --no-sandbox: CI runs as root.
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox',
      '--autoplay-policy=user-gesture-required'],
  });
}

// A phone held sideways (780x360 CSS pixels at 3x: 2340x1080) or a tablet or window.
export const phone = { viewport: { width: 780, height: 360 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
export const tablet = { viewport: { width: 1024, height: 768 }, deviceScaleFactor: 1, hasTouch: true };

// The page's driver: one command, its JSON line parsed; a failed command throws.
export class Game {
  constructor(page) {
    this.page = page;
    this.errors = [];
    page.on('pageerror', (e) => this.errors.push(e.message));
    page.on('console', (m) => { if (m.type() === 'error') this.errors.push(m.text()); });
  }
  static async open(context, url, { query = '', realtime = false } = {}) {
    const page = await context.newPage();
    const game = new Game(page);
    await page.goto(url + query);
    await game.ready();
    if (!realtime) await page.evaluate(() => { window.haulville.realtime = false; });
    return game;
  }
  async ready() {
    await this.page.waitForFunction(() => window.haulville && window.haulville.ready, null, { timeout: 60000 });
  }
  // The command's JSON line, parsed; throws when the command failed.
  async line(cmd) {
    const text = await this.page.evaluate((c) => window.haulville.run(c), cmd);
    const j = JSON.parse(text);
    if ('error' in j) throw new Error(`${cmd}: ${j.error}`);
    return j;
  }
  async value(cmd) { return (await this.line(cmd)).value; }
  async run(...cmds) { for (const c of cmds) await this.line(c); }
  async wait(seconds) { await this.line(`wait ${seconds}`); }
  async pref(key) { return (await this.line(`pref ${key}`)).value; }
  async active(addr) { return this.value(`active ${addr}`); }
  async rect(addr) { return this.value(`rect "${addr.replace(/"/g, '\\"')}"`); }
  // Runs frames until the condition holds (up to `seconds` of game time).
  async until(cond, seconds, step = 0.25) {
    for (let t = 0; t <= seconds; t += step) {
      if (await cond()) return true;
      await this.wait(step);
    }
    return cond();
  }
  // A real finger on the centre of a UI object: touch start and end through the browser.
  async tap(addr) {
    const r = await this.rect(addr);
    await this.page.touchscreen.tap(r.x + r.w / 2, r.y + r.h / 2);
    await this.wait(0.1);  // the frames that take the touch in
  }
  // Fingers held down at once (CDP touch points), each on a UI object; lifted by lift().
  async hold(...addrs) {
    const points = [];
    for (const [i, a] of addrs.entries()) {
      const r = await this.rect(a);
      points.push({ x: r.x + r.w / 2, y: r.y + r.h / 2, id: i + 1 });
    }
    this.cdp = this.cdp || (await this.page.context().newCDPSession(this.page));
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points });
    this.held = points;
  }
  async lift() {
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    this.held = [];
  }
  // Average colour of a rectangle of the page's screenshot (CSS pixels), and how many
  // different colours the whole screenshot holds (sampled on a grid).
  async look(png, rects = []) {
    return this.page.evaluate(async ({ b64, rects, dpr }) => {
      const blob = await (await fetch('data:image/png;base64,' + b64)).blob();
      const img = await createImageBitmap(blob);
      const c = new OffscreenCanvas(img.width, img.height);
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      const d = g.getImageData(0, 0, img.width, img.height).data;
      const colours = new Set();
      for (let y = 0; y < img.height; y += 7)
        for (let x = 0; x < img.width; x += 7) {
          const i = (y * img.width + x) * 4;
          colours.add((d[i] >> 3) << 10 | (d[i + 1] >> 3) << 5 | d[i + 2] >> 3);
        }
      const means = rects.map((r) => {
        let n = 0, s = [0, 0, 0];
        const x0 = Math.max(0, Math.round(r.x * dpr)), y0 = Math.max(0, Math.round(r.y * dpr));
        const x1 = Math.min(img.width, Math.round((r.x + r.w) * dpr)), y1 = Math.min(img.height, Math.round((r.y + r.h) * dpr));
        for (let y = y0; y < y1; y += 2)
          for (let x = x0; x < x1; x += 2) {
            const i = (y * img.width + x) * 4;
            s[0] += d[i]; s[1] += d[i + 1]; s[2] += d[i + 2]; ++n;
          }
        return n ? s.map((v) => v / n) : null;
      });
      return { width: img.width, height: img.height, colours: colours.size, means };
    }, { b64: png.toString('base64'), rects, dpr: await this.page.evaluate(() => devicePixelRatio) });
  }
  async shot(name) {
    return this.page.screenshot({ path: name ? path.join(shotDir, name) : undefined });
  }
}

export async function sizeOf(file) {
  return (await stat(path.join(buildDir, file))).size;
}
