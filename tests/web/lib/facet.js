// The game in a tab, as the walk and the measurements see it: its state read
// back through the page's test hook (window.facet), and real touches at the
// screen positions of its buttons and jewels.
//
// Positions: the page's <canvas> fills the viewport and the game draws its
// screen into the largest 480:800 rectangle centred in it (the window's
// letterbox, backends/sdl/stage_area.h), so a point is a fraction of that
// rectangle.
// World points go through the main camera (its position from the dump, its
// height from the scene code below); canvas points through the canvas's
// layout rule (engine/ui.h: 800 canvas pixels high, the width following the
// screen's shape, each rectangle placed by anchor and offset in its
// parent's). Waits poll a condition with a bounded timeout, never a fixed
// sleep alone.
'use strict';

const POLL_MS = 50;

// Half the screen's height in world units, per scene (the scenes' own
// kCameraOrthoSize).
const CAMERA_HALF_HEIGHT = {
  MapScene: 400 * 0.009990171, // scenes/map_scene.h: 400 canvas units of scroll
  MapScene1: 400 * 0.009990171,
  default: 6.6667,
};

// The canvas rectangles of the buttons the walk presses, root first:
// [anchor, offset of the centre, size], as the scene builders make them.
const FULL = [[0.5, 0.5], [0, 0], [480, 800]];
const UI = {
  'Consent/Panel/Confirm': [FULL, [[0.5, 0.5], [0, 0], [444, 720]], [[0.5, 0], [0, 614], [260, 64]]],
  'Menu/Continue': [FULL, [[0.5, 0], [0, 436], [320, 84]]],
  'Menu/World1': [FULL, [[0.5, 0], [-82.5, 528], [155, 64]]],
  'Menu/World2': [FULL, [[0.5, 0], [82.5, 528], [155, 64]]],
  'Menu/Classic': [FULL, [[0.5, 0], [0, 612], [320, 64]]],
  'Menu/Bar/Music': [FULL, [[0.5, 1], [0, -76], [480, 80]], [[0.5, 0.5], [-168, 0], [64, 64]]],
  'Menu/Bar/Sound': [FULL, [[0.5, 1], [0, -76], [480, 80]], [[0.5, 0.5], [-84, 0], [64, 64]]],
  'PopUpDim/PopUp/Play': [
    [[0.5, 0.5], [0, 0], [640, 1200]],
    [[0.5, 0.5], [0, -10], [400, 460]],
    [[0.5, 0], [0, 372], [220, 80]],
  ],
};

class TimeoutError extends Error {}

async function sleep(ms) {
  return new Promise((r) => setTimeout(r, ms));
}

// Polls `probe` (async, returns a value or a falsy one) until it returns a
// truthy value; throws after `timeoutMs`, saying what was awaited and the
// last value seen.
async function waitFor(probe, { timeoutMs = 10000, what = 'a condition', interval = POLL_MS } = {}) {
  const end = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      last = await probe();
      if (last) return last;
    } catch (e) {
      last = e.message;
    }
    if (Date.now() > end) throw new TimeoutError(`timed out after ${timeoutMs} ms waiting for ${what} (last: ${String(last).slice(0, 300)})`);
    await sleep(interval);
  }
}

// The hook's numbers (frames, first frame), without the whole dump.
async function hook(page) {
  return page.evaluate(() => {
    const f = window.facet;
    if (!f) return null;
    return { frames: f.frames || 0, firstFrameMs: f.firstFrameMs ?? null };
  });
}

// A dump with the main-thread time it took, in the page's milliseconds.
async function timedDump(page) {
  const r = await page.evaluate(() => {
    if (!window.facet || !window.facet.dump) return null;
    const t0 = performance.now();
    const text = window.facet.dump();
    return { text, ms: performance.now() - t0, at: performance.now() };
  });
  return r && r.text ? { d: JSON.parse(r.text), ms: r.ms, at: r.at } : null;
}

async function dump(page) {
  const text = await page.evaluate(() => (window.facet && window.facet.dump ? window.facet.dump() : null));
  return text ? JSON.parse(text) : null;
}

// Waits for `count` more animation frames of the page: the game steps once
// in each, though it draws only those whose picture changed
// (window.facet.frames counts those).
async function frames(page, count = 2, timeoutMs = 5000) {
  const done = page.evaluate(
    (n) =>
      new Promise((resolve) => {
        let k = 0;
        const tick = () => (++k >= n ? resolve(true) : requestAnimationFrame(tick));
        requestAnimationFrame(tick);
      }),
    count,
  );
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new TimeoutError(`${count} animation frames did not come in ${timeoutMs} ms`)), timeoutMs);
  });
  try {
    await Promise.race([done, late]);
  } finally {
    clearTimeout(timer);
  }
}

async function waitScene(page, scene, timeoutMs = 15000, extra = null, interval = POLL_MS) {
  return waitFor(
    async () => {
      const d = await dump(page);
      if (!d || d.scene !== scene) return false;
      return !extra || extra(d) ? d : false;
    },
    { timeoutMs, what: `scene ${scene}${extra ? ' ready' : ''}`, interval },
  );
}

function findEntity(d, path) {
  const names = path.split('/');
  let level = d.entities;
  let found = null;
  for (const n of names) {
    found = (level || []).find((e) => e.name === n);
    if (!found) return null;
    level = found.children;
  }
  return found;
}

function controller(d, name) {
  const c = d.controllers[name];
  return Array.isArray(c) ? c[0] : c;
}

const SCREEN_SHAPE = 480 / 800; // the game screen's width over its height

// The game's screen in CSS pixels: the letterbox inside the canvas element.
async function canvasBox(page) {
  const c = await page.evaluate(() => {
    const el = document.querySelector('canvas');
    if (!el) return null;
    const r = el.getBoundingClientRect();
    return { x: r.left, y: r.top, w: r.width, h: r.height };
  });
  if (!c || c.w <= 0 || c.h <= 0) throw new Error('the page has no canvas on screen');
  const w = Math.min(c.w, c.h * SCREEN_SHAPE);
  const h = w / SCREEN_SHAPE;
  return { x: c.x + (c.w - w) / 2, y: c.y + (c.h - h) / 2, w, h };
}

function fractionToCss(box, fx, fy) {
  return { x: box.x + fx * box.w, y: box.y + fy * box.h };
}

// The home bar's icons move half a gap to the right where the platform has
// no quit button, so that the other four stay centred.
const BAR_GAP = 84;
function layoutChain(path, d) {
  const chain = UI[path];
  if (!chain) throw new Error(`no layout known for ${path}`);
  if (!path.startsWith('Menu/Bar/') || !d || findEntity(d, 'Menu/Bar/Exit')) return chain;
  const [anchor, offset, size] = chain[chain.length - 1];
  return [...chain.slice(0, -1), [anchor, [offset[0] + BAR_GAP / 2, offset[1]], size]];
}

// A canvas button's centre, as a fraction of the screen; `d`, a dump of the
// scene, where the layout depends on what it holds.
function uiFraction(path, aspect, d = null) {
  return uiChainFraction(layoutChain(path, d), aspect);
}

function uiChainFraction(chain, aspect) {
  const canvasW = 800 * aspect;
  let rect = { x: 0, y: 0, w: canvasW, h: 800 };
  for (const [anchor, offset, size] of chain) {
    const cx = rect.x + anchor[0] * rect.w + offset[0];
    const cy = rect.y + anchor[1] * rect.h + offset[1];
    rect = { x: cx - size[0] / 2, y: cy - size[1] / 2, w: size[0], h: size[1] };
  }
  return { fx: (rect.x + rect.w / 2) / canvasW, fy: (rect.y + rect.h / 2) / 800 };
}

async function uiPoint(page, path) {
  const box = await canvasBox(page);
  const { fx, fy } = uiFraction(path, box.w / box.h, path.startsWith('Menu/Bar/') ? await dump(page) : null);
  return fractionToCss(box, fx, fy);
}

// A world point on screen, through the dump's main camera.
function worldToCss(d, box, wx, wy) {
  const cam = findEntity(d, 'Main Camera');
  if (!cam) throw new Error('the dump has no Main Camera');
  const half = CAMERA_HALF_HEIGHT[d.scene] ?? CAMERA_HALF_HEIGHT.default;
  const aspect = box.w / box.h;
  const fx = 0.5 + (wx - cam.position[0]) / (2 * half * aspect);
  const fy = 0.5 - (wy - cam.position[1]) / (2 * half);
  return fractionToCss(box, fx, fy);
}

// The centre of board cell (x, y) of the play scene: the board's origin is
// cell (0, 0), one board unit per cell times the board's scale.
function cellToCss(d, box, x, y) {
  const board = findEntity(d, 'Board');
  if (!board) throw new Error('the dump has no Board');
  const [bx, by] = board.position;
  const [sx, sy] = board.scale;
  return worldToCss(d, box, bx + x * sx, by + y * sy);
}

// ---- touch ---------------------------------------------------------------

async function touch(cdp, type, points) {
  await cdp.send('Input.dispatchTouchEvent', {
    type,
    touchPoints: points.map((p) => ({ x: p.x, y: p.y, radiusX: 4, radiusY: 4, force: 1, id: 0 })),
  });
}

// A finger down and up again two frames later, as a player's tap.
async function tap(page, cdp, at) {
  await touch(cdp, 'touchStart', [at]);
  await frames(page, 2);
  await touch(cdp, 'touchEnd', []);
  await frames(page, 1);
}

// A drag from one point to another over a few frames.
async function drag(page, cdp, from, to, steps = 4) {
  await touch(cdp, 'touchStart', [from]);
  await frames(page, 2);
  for (let i = 1; i <= steps; ++i) {
    const t = i / steps;
    await touch(cdp, 'touchMove', [{ x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t }]);
    await frames(page, 1);
  }
  await frames(page, 1);
  await touch(cdp, 'touchEnd', []);
  await frames(page, 1);
}

async function tapUi(page, cdp, path) {
  await tap(page, cdp, await uiPoint(page, path));
}

// ---- the board -----------------------------------------------------------

const STAR = 99;
const MAGIC = 8;

// The board as plain values from a play-scene dump: jewel types (-1 none),
// cell types (0 no cell) and overlays, grid[x][y] with row 0 at the bottom.
function board(d) {
  const js = controller(d, 'JewelSpawner');
  const gm = controller(d, 'GribManager');
  if (!js || !gm || !js.isDealt) return null;
  return { jewel: js.JewelType, cell: gm.CellType, effect: gm.CellEffect, cols: js.JewelType.length, rows: js.JewelType[0].length };
}

// The run of same-coloured jewels through (x, y) along one axis if the
// jewel of type t stood there, the other cells as they are.
function lineThrough(b, x, y, t, dx, dy, moved) {
  const at = (cx, cy) => {
    if (cx < 0 || cy < 0 || cx >= b.cols || cy >= b.rows) return null;
    if (moved && cx === moved.x && cy === moved.y) return moved.t;
    if (!b.cell[cx][cy] || b.effect[cx][cy]) return null;
    return b.jewel[cx][cy];
  };
  const cells = [[x, y]];
  for (const s of [1, -1])
    for (let k = 1; ; ++k) {
      const v = at(x + s * k * dx, y + s * k * dy);
      if (v !== t) break;
      cells.push([x + s * k * dx, y + s * k * dy]);
    }
  return cells.length >= 3 ? cells : [];
}

// Every swap of two neighbours that makes a line, with the cells it clears.
function moves(b) {
  const out = [];
  const free = (x, y) => x < b.cols && y < b.rows && b.cell[x][y] && !b.effect[x][y] && b.jewel[x][y] >= 0;
  for (let x = 0; x < b.cols; ++x)
    for (let y = 0; y < b.rows; ++y)
      for (const [dx, dy] of [[1, 0], [0, 1]]) {
        const x2 = x + dx, y2 = y + dy;
        if (!free(x, y) || !free(x2, y2)) continue;
        const a = b.jewel[x][y], c = b.jewel[x2][y2];
        if (a === c || a === STAR || c === STAR || a === MAGIC || c === MAGIC) continue;
        const cleared = [];
        for (const [px, py, t, ox, oy] of [[x2, y2, a, x, y], [x, y, c, x2, y2]]) {
          const moved = { x: ox, y: oy, t: b.jewel[px][py] };
          cleared.push(...lineThrough(b, px, py, t, 1, 0, moved), ...lineThrough(b, px, py, t, 0, 1, moved));
        }
        if (cleared.length) out.push({ from: [x, y], to: [x2, y2], cleared });
      }
  return out;
}

function starAt(b) {
  for (let x = 0; x < b.cols; ++x) for (let y = 0; y < b.rows; ++y) if (b.jewel[x][y] === STAR) return [x, y];
  return null;
}

// The move that brings a level nearest its win: clear layered cells while
// any are left, then clear beneath the star so that it sinks; else the
// lowest move, whose cascades stir the most of the board.
function bestMove(b) {
  const all = moves(b);
  if (!all.length) return null;
  const star = starAt(b);
  const score = (m) => {
    let s = 0;
    for (const [x, y] of m.cleared) {
      if (b.cell[x][y] >= 2) s += 100;
      if (star && x === star[0] && y < star[1]) s += 50;
    }
    return s - Math.min(m.from[1], m.to[1]);
  };
  return all.reduce((best, m) => (score(m) > score(best) ? m : best));
}

// Settled: playing, no blocker, no drop pending, every cell filled and the
// board unchanged over `quietMs`.
async function settledBoard(page, quietMs = 400, timeoutMs = 15000) {
  let last = null, since = 0;
  return waitFor(
    async () => {
      const d = await dump(page);
      const b = d && board(d);
      const gc = d && controller(d, 'GameController');
      const spawn = d && controller(d, 'SpawnController');
      if (!b || !gc || gc.GameState !== 0 || gc['NoSelect.active'] || (spawn && spawn.pending)) {
        last = null;
        return gc && gc.GameState === 2 ? { d, b, won: true } : false;
      }
      for (let x = 0; x < b.cols; ++x) for (let y = 0; y < b.rows; ++y) if (b.cell[x][y] && b.jewel[x][y] < 0) return (last = null);
      const key = JSON.stringify(b.jewel);
      if (key !== last) {
        last = key;
        since = Date.now();
        return false;
      }
      return Date.now() - since >= quietMs ? { d, b, won: false } : false;
    },
    { timeoutMs, what: 'a settled board', interval: 100 },
  );
}

async function swapCells(page, cdp, d, from, to) {
  const box = await canvasBox(page);
  await drag(page, cdp, cellToCss(d, box, from[0], from[1]), cellToCss(d, box, to[0], to[1]));
}

// ---- the store -----------------------------------------------------------

// The files of the page's IndexedDB file system, path -> contents as text.
async function idbFiles(page) {
  return page.evaluate(async () => {
    const names = (await indexedDB.databases()).map((d) => d.name);
    const out = {};
    for (const name of names) {
      const db = await new Promise((res, rej) => {
        const r = indexedDB.open(name);
        r.onsuccess = () => res(r.result);
        r.onerror = () => rej(r.error);
      });
      for (const storeName of db.objectStoreNames) {
        const entries = await new Promise((res, rej) => {
          const tx = db.transaction(storeName, 'readonly');
          const st = tx.objectStore(storeName);
          const keys = st.getAllKeys();
          const vals = st.getAll();
          tx.oncomplete = () => res(keys.result.map((k, i) => [k, vals.result[i]]));
          tx.onerror = () => rej(tx.error);
        });
        for (const [k, v] of entries) {
          const c = v && v.contents;
          out[`${name}:${k}`] = c ? new TextDecoder().decode(c) : v && v.mode !== undefined ? `<mode ${v.mode}>` : String(v);
        }
      }
      db.close();
    }
    return out;
  });
}

// The progress record of a level from a world's stored text: every level
// has four comma-ended fields, locked first.
function levelLocked(progressText, level) {
  const f = (progressText || '').split(',');
  const at = (level - 1) * 4;
  return f.length > at ? f[at] !== 'False' : true;
}

module.exports = {
  UI,
  FULL,
  uiChainFraction,
  fractionToCss,
  TimeoutError,
  sleep,
  waitFor,
  hook,
  dump,
  timedDump,
  frames,
  waitScene,
  findEntity,
  controller,
  canvasBox,
  uiPoint,
  worldToCss,
  cellToCss,
  touch,
  tap,
  drag,
  tapUi,
  board,
  moves,
  bestMove,
  starAt,
  settledBoard,
  swapCells,
  idbFiles,
  levelLocked,
};
