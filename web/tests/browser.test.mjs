// The browser build played in headless chromium as a player would: real touches on the
// canvas, the page's driver for everything else, IndexedDB for the save.
//   node --test web/tests/   (after scripts/web; scripts/test runs it)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { serve, launch, Game, phone, tablet, shotDir } from './harness.mjs';

let server, browser;
before(async () => {
  await mkdir(shotDir, { recursive: true });
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.close();
});

const site = (button) => `Place_0/site_canvas/anchor/${button}`;
const res = 'pop_up_res_shop/panel/';

// The title screen, shown to its end, with its play button.
async function atTitle(g) {
  assert.ok(await g.until(() => g.active('Intro/intro/img_play/but_play'), 5), 'the play button shows');
  await g.wait(2.5);  // the title's slide-in
}

// Play by touch: a new player's tutorial starts with its first block.
async function playToFirstBlock(g) {
  await atTitle(g);
  await g.tap('Intro/intro/img_play/but_play');
  assert.ok(await g.until(async () => (await g.pref('tutorial_stage')) === 1, 5), 'tutorial stage 1');
  assert.ok(await g.until(() => g.active('Tutorial/block_1'), 2), 'block 1 shows');
}

// The first block's call by touches, the gift, then the first plot and house kind 0.
async function buyFirstHouseByTouch(g) {
  await playToFirstBlock(g);
  assert.ok(await g.until(() => g.value('get Tutorial/block_1/phone TutorialPhone call'), 3), 'the phone rings');
  await g.tap('Tutorial/block_1/phone');
  await g.wait(0.6);
  for (let page = 0; page < 3; ++page) {
    await g.tap('Tutorial/block_1/place_text/but_next');
    await g.wait(0.3);
  }
  assert.ok(await g.until(async () => (await g.pref('money')) === 3000, 4), 'the gift of 3000');
  assert.ok(await g.until(async () => (await g.pref('tutorial_stage')) === 2, 3), 'stage 2');
  // The stage moves on with the gift; the block's page slides away after it.
  assert.ok(await g.until(async () => !(await g.active('Tutorial/block_1')), 4), 'block 1 closes');
  await g.wait(0.5);
  await g.tap(site('but_pop_up_buy_plant'));
  assert.ok(await g.until(() => g.active('pop_up_buy_houses/panel/kind_0/but_money'), 2), 'the house shop opens');
  await g.wait(0.8);
  await g.tap('pop_up_buy_houses/panel/kind_0/but_money');
  assert.ok(await g.until(async () => (await g.pref('house_0_house_buying')) === 1, 2), 'house 0 bought');
}

// A window's body lies inside the page, and the page holds a real picture.
async function expectOnScreen(g, addrs, shot) {
  const png = await g.shot(shot);
  const seen = await g.look(png);
  assert.ok(seen.colours > 40, `${shot}: a drawn picture (${seen.colours} colours)`);
  const vp = g.page.viewportSize();
  for (const a of addrs) {
    const r = await g.rect(a);
    assert.ok(r.x >= -1 && r.y >= -1 && r.x + r.w <= vp.width + 1 && r.y + r.h <= vp.height + 1,
      `${a} at ${JSON.stringify(r)} is outside ${vp.width}x${vp.height}`);
  }
}

test('the page loads, fills the window at the pixel ratio, and the title screen draws', async () => {
  const ctx = await browser.newContext(phone);
  const g = await Game.open(ctx, server.url);
  await atTitle(g);
  const png = await g.shot('title-2340x1080.png');
  const play = await g.rect('Intro/intro/img_play/but_play');
  const title = await g.rect('Intro/intro/img_title');
  const seen = await g.look(png, [play, title]);
  assert.equal(seen.width, 2340);
  assert.equal(seen.height, 1080);
  assert.ok(seen.colours > 60, `a picture, not a blank canvas (${seen.colours} colours)`);
  const [green, yellow] = seen.means;
  assert.ok(green[1] > green[0] + 40 && green[1] > green[2] + 40, `the play button is green: ${green}`);
  assert.ok(yellow[0] > 180 && yellow[1] > 140 && yellow[2] < 120, `the title panel is yellow: ${yellow}`);
  const canvas = await g.page.evaluate(() => {
    const c = document.getElementById('canvas');
    return { w: c.width, h: c.height, cw: c.clientWidth, ch: c.clientHeight };
  });
  assert.deepEqual(canvas, { w: 2340, h: 1080, cw: 780, ch: 360 }, 'drawn at 3 pixels per CSS pixel');
  assert.equal(await g.page.isVisible('#loading'), false, 'the loading bar is gone');
  assert.equal(await g.page.isVisible('#turn'), false, 'no turn message in landscape');
  assert.deepEqual(g.errors, []);
  await ctx.close();
});

test('in portrait the page asks for a turn and holds the game until it is turned back', async () => {
  const ctx = await browser.newContext(tablet);
  const g = await Game.open(ctx, server.url, { realtime: true });
  await g.page.setViewportSize({ width: 400, height: 800 });
  await g.page.waitForFunction(() => getComputedStyle(document.getElementById('turn')).display === 'flex');
  const held = await g.page.evaluate(async () => {
    const a = window.haulville.frames;
    await new Promise((r) => setTimeout(r, 400));
    return window.haulville.frames - a;
  });
  assert.equal(held, 0, 'no frames while the phone is upright');
  await g.page.setViewportSize({ width: 1024, height: 768 });
  await g.page.waitForFunction(() => { const f = window.haulville.frames; return new Promise((r) => setTimeout(() => r(window.haulville.frames > f), 300)); });
  await ctx.close();
});

test('a mouse click works as a touch does: the play button by mouse', async () => {
  const ctx = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  const g = await Game.open(ctx, server.url);
  await atTitle(g);
  const r = await g.rect('Intro/intro/img_play/but_play');
  await g.page.mouse.click(r.x + r.w / 2, r.y + r.h / 2);
  assert.ok(await g.until(async () => (await g.pref('tutorial_stage')) === 1, 5), 'tutorial stage 1');
  await ctx.close();
});

test('a touch on the play button opens the tutorial\'s first block', async () => {
  const ctx = await browser.newContext(tablet);
  const g = await Game.open(ctx, server.url);
  const soundBefore = await g.page.evaluate(() => !!(Module.SDL2 && Module.SDL2.audioContext));
  await playToFirstBlock(g);
  assert.equal(await g.active('Intro/intro'), false, 'the title screen closed');
  assert.equal(soundBefore, false, 'no sound device before the first touch');
  const sound = await g.page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state);
  assert.equal(sound, 'running', 'the first touch started the sound');
  // A running context alone played nothing once: opening the device threw half-way, so
  // SDL never made the node that its mixer feeds.
  const output = await g.page.evaluate(() => !!(Module.SDL2.audio && Module.SDL2.audio.scriptProcessorNode));
  assert.equal(output, true, 'the game\'s sound reaches the page');
  assert.deepEqual(g.errors, [], 'no script error on the way');
  await ctx.close();
});

test('the first house bought by touches; a reload keeps the house and the wallet', async () => {
  const ctx = await browser.newContext(tablet);
  const g = await Game.open(ctx, server.url);
  await buyFirstHouseByTouch(g);
  const money = await g.value('get GameController GameController money');
  assert.ok(money < 3000, `the house was paid for: ${money}`);
  assert.equal(await g.pref('house_0_buying_house_id'), 0);
  const stage = await g.pref('tutorial_stage');
  // The wallet is saved by the pause step, which the page runs as it goes away.
  await g.page.reload();
  await g.ready();
  assert.equal(await g.pref('house_0_house_buying'), 1, 'the house is still bought');
  assert.equal(await g.pref('money'), money, 'the wallet is as it was');
  // The tutorial goes on from the stage reached: the house is bought, so its block is done.
  const after = await g.pref('tutorial_stage');
  assert.ok(after === stage || after === stage + 1, `the tutorial goes on from ${stage}: ${after}`);
  await ctx.close();
});

test('a closed tab keeps what was written a second before, and a damaged save is moved aside', async () => {
  const ctx = await browser.newContext(tablet);
  let g = await Game.open(ctx, server.url);
  // A value written through the game's own store, then the tab closed without any warning.
  await g.run('call Tutorial TutorialController Tutorial_Start', 'wait 0.2');
  const stage = await g.pref('tutorial_stage');
  await g.page.waitForTimeout(1100);
  await g.page.close({ runBeforeUnload: false });
  g = await Game.open(ctx, server.url);
  assert.equal(await g.pref('tutorial_stage'), stage, 'kept after the tab closed');
  // A save that is not a store: the game moves it aside and starts afresh, as on the desktop.
  await g.page.evaluate(() => new Promise((resolve) => {
    Module.FS.writeFile('/save/prefs.sqlite3', 'not a database at all, just some words');
    Module.FS.syncfs(false, resolve);
  }));
  await g.page.close({ runBeforeUnload: false });
  g = await Game.open(ctx, server.url);
  assert.equal((await g.line('pref tutorial_stage')).type, null, 'a fresh store');
  const files = await g.page.evaluate(() => Module.FS.readdir('/save'));
  assert.ok(files.some((f) => f.startsWith('prefs.sqlite3.corrupt-')), `moved aside: ${files}`);
  await ctx.close();
});

test('a road driven with autodrive careful reaches the finish and credits the house', async () => {
  const ctx = await browser.newContext({ ...tablet, viewport: { width: 800, height: 450 } });
  const g = await Game.open(ctx, server.url);
  await buyFirstHouseByTouch(g);
  // The tutorial's way to the road: its two pages, the site window, ten crates, paid.
  assert.ok(await g.until(() => g.active('Tutorial/block_4/place_text/but_next'), 3));
  await g.wait(1.3);
  for (let i = 0; i < 2; ++i) await g.run('click Tutorial/block_4/place_text/but_next', 'wait 0.3');
  await g.wait(0.6);
  await g.run(`click ${site('but_pop_up_build_house')}`, 'wait 1.2');
  await g.run('click pop_up_house_build/panel_build/canvas_build_house/row_0/img_res', 'wait 1.2');
  for (let i = 0; i < 10; ++i) await g.run(`click ${res}but_plus`);
  assert.ok(await g.until(async () => (await g.pref('tutorial_stage')) === 8, 1), 'ten crates chosen');
  await g.wait(0.4);
  await g.run(`click ${res}but_buy_money`, 'wait 0.5');
  assert.equal(await g.value('scene'), 'Road_1');
  assert.ok(await g.until(() => g.active('Tutorial/block_9'), 2));
  await g.wait(1.3);
  for (let i = 0; i < 3; ++i) await g.run('click Tutorial/block_9/place_text/but_next', 'wait 0.1');
  await g.wait(0.5);
  // Two thumbs at once: gas and steering held together reach the truck together.
  await g.hold('driving_ui/but_gaz', 'driving_ui/but_left');
  await g.wait(0.3);
  const gas = await g.value('get Player WheelVehicle gaz');
  const steer = await g.value('get Player WheelVehicle steer');
  await g.lift();
  await g.wait(0.2);
  assert.ok(gas === true || gas > 0, `gas held: ${gas}`);
  assert.ok(steer !== 0 && steer !== false, `steering held at the same time: ${steer}`);
  // The keyboard drives as well: Up is the gas.
  await g.page.keyboard.down('ArrowUp');
  await g.wait(0.2);
  const keyGas = await g.value('get Player WheelVehicle gaz');
  await g.page.keyboard.up('ArrowUp');
  await g.wait(0.2);
  assert.ok(keyGas === true || keyGas > 0, `the Up key is the gas: ${keyGas}`);
  assert.ok(!(await g.value('get Player WheelVehicle gaz')), 'released with the key');
  await expectOnScreen(g, ['driving_ui/but_gaz', 'driving_ui/but_brake', 'driving_ui/but_left', 'driving_ui/but_right'], 'road-800x450.png');
  await g.run('autodrive careful');
  assert.ok(await g.until(() => g.active('PopUp_Win'), 240, 1), 'the finish');
  await g.run('autodrive off', 'wait 0.5');
  await expectOnScreen(g, ['PopUp_Win/panel', 'PopUp_Win/panel/but_ok'], 'win-800x450.png');
  await g.run('click PopUp_Win/panel/but_ok');
  assert.ok(await g.until(async () => (await g.value('scene')) === 'Map', 5));
  await g.wait(0.5);
  const have = await g.value('get Place_0 HouseController curr_res_count');
  assert.ok(have[0] > 0, `the crates reached the house: ${JSON.stringify(have)}`);
  await ctx.close();
});

test('hidden, the game pauses (and saves); shown, it goes on', async () => {
  const ctx = await browser.newContext(tablet);
  const g = await Game.open(ctx, server.url, { realtime: true });
  await g.page.waitForFunction(() => window.haulville.frames > 30);
  const setHidden = (hidden) => g.page.evaluate((h) => {
    Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
    Object.defineProperty(document, 'hidden', { value: h, configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  const before = await g.pref('LastSession');
  await g.page.waitForTimeout(1100);  // the stamp has whole seconds
  await setHidden(true);
  const paused = await g.page.evaluate(async () => {
    const a = window.haulville.frames;
    await new Promise((r) => setTimeout(r, 500));
    return { ran: window.haulville.frames - a, writes: window.haulville.saveWrites };
  });
  assert.equal(paused.ran, 0, 'no frames while hidden');
  const stamp = await g.pref('LastSession');
  assert.ok(stamp && stamp !== before, `the pause step wrote LastSession: ${before} -> ${stamp}`);
  await g.page.waitForFunction(() => !window.haulville.savePending, null, { timeout: 1000 });
  await setHidden(false);
  await g.page.waitForFunction(() => { const f = window.haulville.frames; return new Promise((r) => setTimeout(() => r(window.haulville.frames > f + 5), 300)); });
  await ctx.close();
});

// Every window the player meets, at a phone's 2340x1080 and a tablet's 1024x768.
for (const [name, options] of [['2340x1080', phone], ['1024x768', tablet]]) {
  test(`every window on screen at ${name}`, async () => {
    const ctx = await browser.newContext(options);
    const g = await Game.open(ctx, server.url);
    await atTitle(g);
    await expectOnScreen(g, ['Intro/intro/img_play/but_play', 'Intro/intro/img_title'], `title-${name}.png`);
    await buyFirstHouseByTouch(g);
    await g.wait(1.3);
    await expectOnScreen(g, ['Tutorial/block_4/place_text/but_next'], `tutorial-${name}.png`);
    for (let i = 0; i < 2; ++i) await g.run('click Tutorial/block_4/place_text/but_next', 'wait 0.3');
    await g.wait(0.6);
    await g.run(`click ${site('but_pop_up_build_house')}`, 'wait 1.2');
    await expectOnScreen(g, ['pop_up_house_build/panel_build'], `site-${name}.png`);
    await g.run('click pop_up_house_build/panel_build/canvas_build_house/row_0/img_res', 'wait 1.2');
    await expectOnScreen(g, ['pop_up_res_shop/panel', `${res}but_plus`, `${res}but_buy_money`], `resources-${name}.png`);
    await g.run('call "Shop PopUp" PopUpShop ClosedShop', 'wait 0.1').catch(() => {});
    await g.run('call SceneController ResourceShopController But_Close_PopUp', 'wait 0.8').catch(() => {});
    await g.run('call "Shop PopUp" PopUpShop OpenShop', 'wait 0.8');
    await expectOnScreen(g, ['Shop PopUp/gl_canvas/but_close', 'Shop PopUp/gl_canvas/tabs'], `shop-${name}.png`);
    await g.run('call "Shop PopUp" PopUpShop ClosedShop', 'wait 0.8');
    await g.run('call PopUp_Settings PopUpSettings PopUp_Open', 'wait 0.8');
    await expectOnScreen(g, ['PopUp_Settings/panel'], `settings-${name}.png`);
    await ctx.close();
  });
}
