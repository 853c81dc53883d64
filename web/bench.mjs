// Size and speed of the browser build, beside the desktop window build on the same machine:
// the first frame after navigation, the download (raw and compressed), and the cost of a town
// and a road frame. Run by scripts/web-bench after both builds.
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { gzipSync, brotliCompressSync, constants } from 'node:zlib';
import { serve, launch, Game, buildDir, root } from './tests/harness.mjs';

const runs = Number(process.env.HV_BENCH_RUNS || 5);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const mb = (n) => (n / 1e6).toFixed(2) + ' MB';

// ---- the download
const files = ['haulville.wasm', 'haulville.data', 'haulville.js', 'index.html', 'page.js', 'page.css'];
let raw = 0, gz = 0, br = 0;
const sizes = {};
for (const f of files) {
  const b = readFileSync(path.join(buildDir, f));
  const g = gzipSync(b, { level: 9 }).length;
  const r = brotliCompressSync(b, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  sizes[f] = { raw: b.length, gzip: g, brotli: r };
  raw += b.length; gz += g; br += r;
}

// ---- the browser
const server = await serve();
const browser = await launch();
const firstFrames = [];
for (let i = 0; i < runs; ++i) {
  const ctx = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await ctx.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => window.haulville && window.haulville.ready, null, { timeout: 60000 });
  firstFrames.push(await page.evaluate(() => window.haulville.firstFrameMs));
  await ctx.close();
}

// Milliseconds inside the game per frame (main thread: the game and its GL calls), and the
// wall clock per frame of frames run back to back (the page's share of each browser frame).
async function browserFrames(scene, frames) {
  const ctx = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const g = await Game.open(ctx, server.url, { query: `?scene=${scene}&seed=1` });
  if (scene === 'Road_1') await g.run('autodrive careful');
  await g.run('frames 60');
  const cost = [], wall = [];
  for (let i = 0; i < runs; ++i) {
    const r = await g.page.evaluate(async (n) => {
      const h = window.haulville;
      const f0 = h.frames, m0 = h.frameMs, t0 = performance.now();
      await h.run(`frames ${n}`);
      return { cost: (h.frameMs - m0) / (h.frames - f0), wall: (performance.now() - t0) / (h.frames - f0) };
    }, frames);
    cost.push(r.cost);
    wall.push(r.wall);
  }
  await ctx.close();
  return { cost: median(cost), wall: median(wall) };
}
const web = { town: await browserFrames('Map', 300), road: await browserFrames('Road_1', 300) };
await browser.close();
server.close();

// ---- the desktop window build, under Xvfb as the window tests run: the wall clock of a
// scripted run of N2 frames less one of N1 frames, per frame (start-up and quit cancel out).
const desktop = path.join(root, 'build', 'haulville');
function desktopFrames(scene, headless) {
  const dir = mkdtempSync(path.join(tmpdir(), 'hv-bench-'));
  const one = (n) => {
    const script = path.join(dir, `s${n}.txt`);
    writeFileSync(script, (scene === 'Road_1' ? 'autodrive careful\n' : '') + `frames ${n}\n`);
    const args = ['--prefs', path.join(dir, `p${n}.sqlite3`), '--scene', scene, '--seed', '1', '--script', script];
    const cmd = headless ? [desktop, '--headless', ...args]
      : ['xvfb-run', '-a', '-s', '-screen 0 1280x720x24', desktop, ...args];
    const t0 = process.hrtime.bigint();
    const r = spawnSync(cmd[0], cmd.slice(1), {
      env: { ...process.env, SDL_VIDEODRIVER: 'x11', LP_NUM_THREADS: process.env.LP_NUM_THREADS || '2' },
      stdio: 'ignore',
    });
    if (r.status !== 0) throw new Error(`${cmd.join(' ')} exited ${r.status}`);
    return Number(process.hrtime.bigint() - t0) / 1e6;
  };
  const per = [];
  for (let i = 0; i < Math.max(3, Math.ceil(runs / 2)); ++i) per.push((one(660) - one(60)) / 600);
  return median(per);
}
const desk = {
  town: desktopFrames('Map', false), road: desktopFrames('Road_1', false),
  townHeadless: desktopFrames('Map', true), roadHeadless: desktopFrames('Road_1', true),
};

// ---- the table
const ms = (v) => v.toFixed(2) + ' ms';
const rows = [
  ['first frame after navigation (median of ' + runs + ')', ms(median(firstFrames)), '<= 3000 ms'],
  ['download wasm + data + js + page', mb(raw), '<= 15 MB'],
  ['  compressed, gzip -9 / brotli 11', `${mb(gz)} / ${mb(br)}`, '<= 6 MB'],
  ['town frame, browser (in the game / wall)', `${ms(web.town.cost)} / ${ms(web.town.wall)}`, ''],
  ['town frame, desktop window (Xvfb)', ms(desk.town), ''],
  ['  ratio browser / desktop window (in the game / wall)', `${(web.town.cost / desk.town).toFixed(2)}x / ${(web.town.wall / desk.town).toFixed(2)}x`, '<= 2x'],
  ['road frame, browser (in the game / wall)', `${ms(web.road.cost)} / ${ms(web.road.wall)}`, ''],
  ['road frame, desktop window (Xvfb)', ms(desk.road), ''],
  ['  ratio browser / desktop window (in the game / wall)', `${(web.road.cost / desk.road).toFixed(2)}x / ${(web.road.wall / desk.road).toFixed(2)}x`, '<= 2x'],
  ['town / road frame, desktop headless (no drawing)', `${ms(Math.max(0, desk.townHeadless))} / ${ms(desk.roadHeadless)}`, ''],
];
console.log(`${'figure'.padEnd(56)} ${'value'.padStart(24)}  goal`);
for (const [a, b, c] of rows) console.log(`${a.padEnd(56)} ${b.padStart(24)}  ${c}`);
console.log('\n"in the game": main-thread time inside the game\'s frames (its code and its GL calls);');
console.log('"wall": frames run back to back, which waits for the drawing (SwiftShader in chromium\'s');
console.log('GPU process here; the desktop window draws with Mesa llvmpipe in its own process).');
console.log('\nfiles (raw / gzip / brotli):');
for (const [f, s] of Object.entries(sizes)) console.log(`  ${f.padEnd(16)} ${mb(s.raw).padStart(9)} ${mb(s.gzip).padStart(9)} ${mb(s.brotli).padStart(9)}`);
console.log('\nfirst frames (ms):', firstFrames.map((v) => Math.round(v)).join(' '));
