// The phone page around the game: downloads it with a loading bar, starts it on the canvas,
// and tells it what only the page knows (hidden or shown, leaving, the first touch, the safe
// area). window.haulville is the automation driver of the page (see README).
'use strict';
(function () {
  const canvas = document.getElementById('canvas');
  const fill = document.getElementById('loading-fill');
  const status = document.getElementById('loading-text');
  const lang = (navigator.language || 'en').toLowerCase().startsWith('ru') ? 'ru' : 'en';
  const texts = {
    en: { loading: 'Loading…', starting: 'Starting…', turn: 'Turn your phone', failed: 'The game could not start: ' },
    ru: { loading: 'Загрузка…', starting: 'Запуск…', turn: 'Поверните телефон', failed: 'Игра не запустилась: ' },
  }[lang];
  document.getElementById('turn-text').textContent = texts.turn;
  status.textContent = texts.loading;

  let started = false;  // the game's first frame ran

  function failed(why) {
    const box = document.getElementById('failed');
    box.textContent = texts.failed + why;
    box.hidden = false;
    document.getElementById('loading').classList.add('done');
  }

  // ---- the page's facts for the game
  function portrait() {
    return window.innerHeight > window.innerWidth;
  }
  function updateHidden() {
    if (!started) return;
    Module._hv_set_hidden(document.visibilityState === 'hidden' || portrait() ? 1 : 0);
  }
  function updateSafeArea() {
    const s = getComputedStyle(document.getElementById('safe-probe'));
    const px = (v) => Math.round(parseFloat(v) || 0);
    Module._hv_set_safe_area(px(s.paddingLeft), px(s.paddingTop), px(s.paddingRight), px(s.paddingBottom));
  }
  document.addEventListener('visibilitychange', updateHidden);
  function changed() {
    updateHidden();
    if (started) updateSafeArea();
  }
  window.addEventListener('resize', changed);
  window.addEventListener('orientationchange', changed);
  // Leaving (reload, closed tab, another page): the pause step and the store to IndexedDB now.
  window.addEventListener('pagehide', () => { if (started) Module._hv_page_hide(); });
  document.addEventListener('freeze', () => { if (started) Module._hv_page_hide(); });

  // Browsers let sound start only from a touch, a click or a key.
  let soundOpened = false;
  function gesture() {
    if (!started) return;
    if (!soundOpened) {
      soundOpened = true;
      Module._hv_first_gesture();
    }
    const ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state === 'suspended') ctx.resume();
  }
  for (const type of ['touchend', 'pointerup', 'pointerdown', 'mousedown', 'keydown'])
    window.addEventListener(type, gesture, { capture: true, passive: true });
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  canvas.addEventListener('webglcontextlost', (e) => { e.preventDefault(); failed('the graphics context was lost; reload the page'); });

  // ---- the driver
  const idleWaiters = [];
  function settle() {
    if (!started || Module._hv_queued_frames() > 0) return;
    while (idleWaiters.length) idleWaiters.shift()();
  }
  window.haulville = {
    ready: false,
    // Runs one driver command; its JSON line as text. `wait` and `frames` hand their frames to
    // the page's frame loop and return at once; `queued` counts what is left of them.
    drive(line) {
      return Module.ccall('hv_drive', 'string', ['string'], [String(line)]);
    },
    get queued() { return started ? Module._hv_queued_frames() : 0; },
    // Resolves once the frames of earlier commands have run.
    idle() {
      return new Promise((resolve) => { idleWaiters.push(resolve); settle(); });
    },
    // One command after the earlier ones, resolved with its line once its frames ran too.
    async run(line) {
      await this.idle();
      const out = this.drive(line);
      await this.idle();
      return out;
    },
    // A script's lines in turn; the JSON lines of all of them.
    async script(text) {
      const out = [];
      for (const line of String(text).split('\n')) {
        if (!line.trim() || line.trim().startsWith('#')) continue;
        out.push(await this.run(line));
      }
      return out;
    },
    // Frames the game ran since the page opened, and the milliseconds spent inside them.
    get frames() { return started ? Module._hv_frames() : 0; },
    get frameMs() { return started ? Module._hv_frame_ms() : 0; },
    // Milliseconds from the navigation to the first frame.
    firstFrameMs: null,
    // false: the game moves only through the driver's frames, as a --script run does.
    set realtime(on) { Module._hv_set_realtime(on ? 1 : 0); },
    // Write-outs of the save to IndexedDB finished, and whether changes wait for one.
    get saveWrites() { return started ? Module._hv_save_writes() : 0; },
    get savePending() { return started ? Module._hv_save_pending() !== 0 : false; },
  };

  // ---- start: both downloads with one bar, then the game's own script
  const files = { wasm: 'haulville.wasm', data: 'haulville.data' };
  const loaded = { wasm: 0, data: 0 };
  const totals = { wasm: 0, data: 0 };
  function progress() {
    const total = totals.wasm + totals.data;
    const done = loaded.wasm + loaded.data;
    if (total > 0) fill.style.width = Math.min(95, (95 * done) / total).toFixed(1) + '%';
  }
  async function download(key) {
    const r = await fetch(files[key]);
    if (!r.ok) throw new Error(files[key] + ': ' + r.status);
    totals[key] = Number(r.headers.get('content-length')) || 0;
    if (!r.body || !totals[key]) return r.arrayBuffer();
    const reader = r.body.getReader();
    const buf = new Uint8Array(totals[key]);
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      buf.set(value, loaded[key]);
      loaded[key] += value.length;
      progress();
    }
    return buf.buffer;
  }

  const Module = (window.Module = {
    canvas,
    print: (t) => console.log(t),
    printErr: (t) => console.warn(t),
    setStatus: () => {},
    onGameReady() {
      started = true;
      fill.style.width = '100%';
      document.getElementById('loading').classList.add('done');
      updateSafeArea();
      updateHidden();
      window.haulville.firstFrameMs = performance.now();
      window.haulville.ready = true;
      settle();
    },
    onGameFailed: failed,
    readSafeArea: updateSafeArea,
    onAbort: (what) => failed(String(what)),
  });

  Promise.all([download('wasm'), download('data')])
    .then(([wasm, data]) => {
      status.textContent = texts.starting;
      Module.wasmBinary = wasm;
      Module.getPreloadedPackage = () => data;
      const s = document.createElement('script');
      s.src = 'haulville.js';
      s.onerror = () => failed('haulville.js did not load');
      document.body.appendChild(s);
    })
    .catch((e) => failed(e.message));

  // Driver frames end in the game's own frame callback: look for an idle game often (timers
  // also run while the page is hidden, when no frame callback does).
  setInterval(settle, 5);
})();
