// The web build's figures, measured in Debian's headless Chromium at phone
// size (tools/measure-web runs this; it is not a test and asserts nothing:
// it prints a table with each figure beside its target).
//
//   node measure.js [--serve 'CMD ...'] [--runs N] [--repo DIR]
//
// Startup: the first frame after navigation (performance.now() when the
// page presented it) on a first visit from 127.0.0.1, over a throttled
// 10 Mbit/s, 40 ms link, and from the service worker's cache; the bytes a
// first visit downloads. CPU: a still board against a moving hint (the
// protocol's Performance.getMetrics). Frames, with the CPU throttled 4x: the
// main thread's work per frame while cascades fall, with the presentation
// intervals; from home into play with sound and with it switched off, and
// the synthesis slices. The map: ready after the tap on its button.
'use strict';

const path = require('node:path');
const { Browser } = require('./lib/chromium');
const { Server } = require('./lib/server');
const f = require('./lib/facet');
const flow = require('./lib/flow');

const { opt } = require('./lib/args');
const repo = path.resolve(opt('--repo', path.join(__dirname, '..', '..')));
const serve = opt('--serve', null);
const RUNS = Number(opt('--runs', 5));

const THROTTLED = { offline: false, latency: 40, downloadThroughput: (10e6 / 8), uploadThroughput: (10e6 / 8) };
const CPU_SLOWDOWN = 4;
const STILL_MAX_MS = 10000;
const HINT_MS = 10000;
const CASCADE_SWAPS = 12;
const MAP_POLL_MS = 250;
const SLOW_SCENE_MS = 60000; // scene changes with the CPU throttled

const rows = [];
function row(what, value, target = '', note = '') {
  rows.push([what, value, target, note]);
  console.error(`measure: ${what}: ${value} ${note}`);
}

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? (s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2) : NaN;
}
function pct(xs, p) {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.ceil((p / 100) * s.length) - 1)] : NaN;
}
const ms = (x) => (Number.isFinite(x) ? `${x.toFixed(x < 10 ? 2 : 0)} ms` : 'n/a');
function dist(xs) {
  return `p50 ${ms(pct(xs, 50))}, p90 ${ms(pct(xs, 90))}, p99 ${ms(pct(xs, 99))}, max ${ms(Math.max(...xs))} (${xs.length} frames)`;
}

// The page's per-frame records (window.facet.frameMs, synthMs) from now on.
// The page keeps only the recent ones, so each list's records are counted
// as they come, and the sampler takes the new ones by that count.
class FrameSampler {
  constructor(page, field) {
    this.page = page;
    this.field = field;
    this.samples = [];
    this.seen = null;
  }
  async poll() {
    const r = await this.page.evaluate((field) => {
      const page = window.Module && Module.facetPage;
      if (page && !page.__counting) {
        const record = page.record;
        page.record = function (list, ms) {
          record(list, ms);
          list.__count = (list.__count || 0) + 1;
        };
        page.__counting = true;
      }
      const list = (window.facet && window.facet[field]) || [];
      return { count: list.__count || 0, tail: Array.from(list.slice(-4096)) };
    }, this.field);
    if (this.seen !== null && r.count > this.seen) this.samples.push(...r.tail.slice(-Math.min(r.count - this.seen, r.tail.length)));
    this.seen = r.count;
  }
}

// requestAnimationFrame deltas, recorded inside the page.
async function startRafLog(page) {
  await page.evaluate(() => {
    window.__raf = [];
    let last = null;
    const tick = (t) => {
      if (last !== null) window.__raf.push(t - last);
      last = t;
      if (window.__rafOn) requestAnimationFrame(tick);
    };
    window.__rafOn = true;
    requestAnimationFrame(tick);
  });
}
async function stopRafLog(page) {
  return page.evaluate(() => {
    window.__rafOn = false;
    return window.__raf;
  });
}

async function metrics(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  const m = Object.fromEntries(metrics.map((x) => [x.name, x.value]));
  return { task: m.TaskDuration * 1000, script: m.ScriptDuration * 1000, at: m.Timestamp * 1000 };
}

async function withBrowser(fn) {
  const b = await Browser.launch();
  try {
    return await fn(b);
  } finally {
    await b.close();
  }
}

// ---- startup ---------------------------------------------------------------

async function firstFrameMs(page) {
  await flow.firstFrame(page);
  return (await f.hook(page)).firstFrameMs;
}

async function startup(server) {
  const local = [], slow = [], cached = [], bytes = [];
  for (let i = 0; i < RUNS; ++i) {
    await withBrowser(async (b) => {
      const bytesBySession = [];
      const tab = await b.openPhone(null);
      tab.cdp.on('Network.loadingFinished', (e) => bytesBySession.push(e.encodedDataLength));
      await tab.cdp.send('Network.enable');
      await tab.page.goto(server.url, { waitUntil: 'load' });
      local.push(await firstFrameMs(tab.page));
      await f.waitFor(() => tab.page.evaluate(() => !!navigator.serviceWorker?.controller), {
        timeoutMs: 20000,
        what: 'the service worker in charge',
      });
      await flow.toConsent(tab);
      bytes.push(bytesBySession.reduce((a, x) => a + x, 0));
      // The next visit, from the worker's cache.
      const again = await b.openPhone(null);
      const response = await again.page.goto(server.url, { waitUntil: 'load' });
      if (!response.fromServiceWorker()) console.error('measure: the second visit did not come from the service worker');
      cached.push(await firstFrameMs(again.page));
    });
  }
  for (let i = 0; i < Math.max(3, Math.ceil(RUNS / 2)); ++i) {
    await withBrowser(async (b) => {
      const tab = await b.openPhone(null, {
        setup: async (page, cdp) => {
          await cdp.send('Network.enable');
          await cdp.send('Network.emulateNetworkConditions', THROTTLED);
        },
      });
      await tab.page.goto(server.url, { waitUntil: 'load', timeout: 60000 });
      slow.push(await firstFrameMs(tab.page));
    });
  }
  const list = (xs) => xs.map((x) => Math.round(x)).join(', ');
  row('first frame, first visit from 127.0.0.1', ms(median(local)), '<= 1000 ms', `median of ${local.length}: ${list(local)}`);
  row('first frame, first visit over 10 Mbit/s, 40 ms', ms(median(slow)), '<= 2500 ms', `median of ${slow.length}: ${list(slow)}`);
  row("first frame, from the service worker's cache", ms(median(cached)), '<= 600 ms', `median of ${cached.length}: ${list(cached)}`);
  row('first visit download (page, compressed on the wire)', `${(median(bytes) / 1e6).toFixed(2)} MB`, '<= 2 MB', `median of ${bytes.length}`);
}

// The whole site as served compressed: every file the worker caches, asked
// for with gzip accepted.
async function siteBytes(server) {
  await withBrowser(async (b) => {
    const tab = await b.openPhone(server.url);
    await flow.firstFrame(tab.page);
    const r = await tab.page.evaluate(async () => {
      const names = await caches.keys();
      const urls = new Set();
      for (const n of names) for (const req of await (await caches.open(n)).keys()) urls.add(req.url);
      return [...urls];
    });
    let total = 0;
    const sizes = [];
    for (const url of r) {
      const res = await fetch(url, { headers: { 'accept-encoding': 'gzip' } });
      const buf = Buffer.from(await res.arrayBuffer());
      // node's fetch inflates: the length on the wire is the header's.
      const wire = Number(res.headers.get('content-length')) || buf.length;
      total += wire;
      sizes.push(`${new URL(url).pathname} ${(wire / 1e3).toFixed(0)} kB`);
    }
    row('whole site, compressed (what the worker caches)', `${(total / 1e6).toFixed(2)} MB`, '<= 2 MB', sizes.join('; '));
  });
}

// ---- CPU of a still board and a moving hint -----------------------------

const HINT_MARGIN_S = 0.8;

// Nothing is asked of the page inside the windows (a dump is work of its
// own): the still one runs from the settled board to just before the hint
// is due by its countdown (Supporter.SP_DELAY), the hint's for HINT_MS once it shows; a dump
// after each window checks what it was.
async function boardCpu(server) {
  const still = [], hint = [];
  for (let i = 0; i < Math.max(3, Math.ceil(RUNS / 2)); ++i) {
    await withBrowser(async (b) => {
      const tab = await b.openPhone(server.url);
      await flow.newPlayerIntoLevel1(tab);
      await tab.cdp.send('Performance.enable');
      // The hint's countdown, from the game, just before the window opens.
      const before = f.controller(await f.dump(tab.page), 'Supporter').SP_DELAY;
      const left = before - HINT_MARGIN_S;
      if (left < 1) throw new Error(`the board settled only ${left.toFixed(1)} s before the hint`);
      const m0 = await metrics(tab.cdp);
      await f.sleep(left * 1000);
      const m1 = await metrics(tab.cdp);
      // A countdown that went up again was restarted by a hint inside the window.
      const after = f.controller(await f.dump(tab.page), 'Supporter').SP_DELAY;
      if (after > before) throw new Error(`the hint came inside the still window (${left.toFixed(2)} s; its countdown from ${before} to ${after})`);
      await f.waitFor(async () => flow.hintShown(await f.dump(tab.page)), { timeoutMs: 10000, what: 'the hint', interval: 250 });
      const m2 = await metrics(tab.cdp);
      await f.sleep(HINT_MS);
      const m3 = await metrics(tab.cdp);
      if (!flow.hintShown(await f.dump(tab.page))) console.error('measure: the hint stopped inside its window');
      const perS = (a, b) => ({ task: ((b.task - a.task) / (b.at - a.at)) * 1000, script: ((b.script - a.script) / (b.at - a.at)) * 1000, span: b.at - a.at });
      still.push(perS(m0, m1));
      hint.push(perS(m2, m3));
    });
  }
  const show = (xs) =>
    `task ${median(xs.map((x) => x.task)).toFixed(1)} ms/s, script ${median(xs.map((x) => x.script)).toFixed(1)} ms/s`;
  row('still board, page CPU per second', show(still), '', `over ${(median(still.map((x) => x.span)) / 1000).toFixed(1)} s (settled board to the hint), median of ${still.length}`);
  row('moving hint, page CPU per second', show(hint), '', `over ${(HINT_MS / 1000).toFixed(0)} s, median of ${hint.length}`);
}

// ---- frames under a 4x slower CPU -------------------------------------

// The lowest move that clears no layered cell, so that the level is not
// won before its swaps are done (the walk's choice wins in a few); a low
// move's cascades stir the most of the board.
function cascadeMove(b) {
  const calm = f.moves(b).filter((m) => m.cleared.every(([x, y]) => b.cell[x][y] < 2));
  if (!calm.length) return f.bestMove(b);
  return calm.reduce((best, m) => (Math.min(m.from[1], m.to[1]) < Math.min(best.from[1], best.to[1]) ? m : best));
}

async function cascades(server) {
  await withBrowser(async (b) => {
    const tab = await b.openPhone(server.url);
    await flow.newPlayerIntoLevel1(tab);
    await tab.cdp.send('Emulation.setCPUThrottlingRate', { rate: CPU_SLOWDOWN });
    const frames = new FrameSampler(tab.page, 'frameMs');
    await startRafLog(tab.page);
    let swaps = 0;
    while (swaps < CASCADE_SWAPS) {
      const s = await f.settledBoard(tab.page, 300, 30000);
      if (s.won) break;
      const m = cascadeMove(s.b);
      if (!m) continue;
      await frames.poll();
      frames.samples.length = 0; // only the frames from the swap to the settled board
      await f.swapCells(tab.page, tab.cdp, s.d, m.from, m.to);
      const since = Date.now();
      ++swaps;
      // The cascade: the frames until the board is still again.
      while (Date.now() - since < 8000) {
        await frames.poll();
        const d = await f.dump(tab.page);
        const sp = f.controller(d, 'SpawnController');
        if (Date.now() - since > 1500 && sp && !sp.pending) break;
        await f.sleep(100);
      }
      frames.all = (frames.all || []).concat(frames.samples);
    }
    const raf = await stopRafLog(tab.page);
    await tab.cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    row(`cascades, main-thread work per frame (CPU ${CPU_SLOWDOWN}x slower)`, dist(frames.all || []), 'p99 < 8 ms', `${swaps} swaps`);
    row(`cascades, presentation intervals (CPU ${CPU_SLOWDOWN}x slower)`, dist(raf), '', 'requestAnimationFrame deltas, for information');
  });
}

// From the page's start into play (consent, home, map, popup, play), with
// the CPU throttled: every frame's work, split by whether the game's sounds
// were being made in the same stretch (the page makes them in slices
// between frames once its first picture is up), and the slices themselves.
// The lists are read every SYNTH_POLL_MS; a frame counts as "with
// synthesis" when a slice was recorded in the same interval.
const SYNTH_POLL_MS = 100;
const SLICE_MS = 4; // the longest a slice of synthesis may hold the main thread

async function homeToPlay(server) {
  const withSynth = [], without = [], slices = [];
  let truncated = false;
  const runs = Math.max(2, Math.ceil(RUNS / 2));
  for (let i = 0; i < runs; ++i) {
    await withBrowser(async (b) => {
      const tab = await b.openPhone(null, {
        setup: (page, cdp) => cdp.send('Emulation.setCPUThrottlingRate', { rate: CPU_SLOWDOWN }),
      });
      let seen = { frames: 0, synth: 0 };
      let polling = true;
      const poll = async () => {
        const r = await tab.page.evaluate(() =>
          window.facet ? { frames: facet.frameMs.length, synth: facet.synthMs.length, fl: facet.frameMs.slice(-200), sl: facet.synthMs.slice(-200) } : null,
        );
        if (!r) return;
        const nf = r.frames - seen.frames, ns = r.synth - seen.synth;
        if (r.frames >= 4096) truncated = true;
        if (nf > 0) (ns > 0 ? withSynth : without).push(...r.fl.slice(-Math.min(nf, r.fl.length)));
        if (ns > 0) slices.push(...r.sl.slice(-Math.min(ns, r.sl.length)));
        seen = { frames: r.frames, synth: r.synth };
      };
      const loop = (async () => {
        while (polling) {
          await poll().catch(() => {});
          await f.sleep(SYNTH_POLL_MS);
        }
      })();
      try {
        await tab.page.goto(server.url, { waitUntil: 'load', timeout: SLOW_SCENE_MS });
        await flow.newPlayerIntoLevel1(tab, SLOW_SCENE_MS);
      } finally {
        polling = false;
        await loop;
      }
      await poll();
    });
  }
  const note = truncated ? 'the page kept only its last 4096 frames' : '';
  row(`start into play, work per frame while sounds are made (CPU ${CPU_SLOWDOWN}x slower)`, withSynth.length ? dist(withSynth) : 'none', 'p99 < 8 ms', note);
  row(`start into play, work per frame otherwise (CPU ${CPU_SLOWDOWN}x slower)`, dist(without), 'p99 < 8 ms', note);
  const over = slices.filter((x) => x > SLICE_MS).length;
  row(`synthesis slices (CPU ${CPU_SLOWDOWN}x slower)`, slices.length ? dist(slices).replace('frames', 'slices') : 'none recorded', `each <= ${SLICE_MS} ms`, `${over} over ${SLICE_MS} ms; ${(slices.reduce((a, x) => a + x, 0) / runs).toFixed(0)} ms of synthesis a run, ${runs} runs`);
}

// The map: from the touch's end on the world's button to a built map that
// takes taps. A map's dump stops the page for a good part of a second, and
// the build goes on only between dumps, so the time the dumps took in the
// page is taken off; the poll's interval is the figure's resolution.
async function mapReadyTime(server) {
  const times = [], raw = [], before = [];
  for (let i = 0; i < RUNS; ++i) {
    await withBrowser(async (b) => {
      const tab = await b.openPhone(server.url);
      await flow.toConsent(tab);
      await flow.confirmConsent(tab);
      await f.frames(tab.page, 5);
      const at = await f.uiPoint(tab.page, 'Menu/World1');
      await f.touch(tab.cdp, 'touchStart', [at]);
      await f.frames(tab.page, 2);
      await f.touch(tab.cdp, 'touchEnd', []);
      const t0 = await tab.page.evaluate(() => performance.now());
      let stalled = 0;
      let notYet = 0; // the end of the last dump that found it not ready, less the dumps before
      const ready = await f.waitFor(
        async () => {
          const r = await f.timedDump(tab.page);
          if (!r) return false;
          const prior = stalled;
          stalled += r.ms;
          if (r.d.scene === 'MapScene' && flow.mapReady(r.d)) return { at: r.at - r.ms, stalled: prior };
          notYet = r.at - t0 - stalled;
          return false;
        },
        { timeoutMs: 30000, what: 'the map ready', interval: MAP_POLL_MS },
      );
      raw.push(Math.round(ready.at - t0));
      times.push(Math.round(ready.at - t0 - ready.stalled));
      before.push(Math.round(notYet));
    });
  }
  row('map ready after the tap on its button', ms(median(times)), '<= 2600 ms', `median of ${times.length}: ${times.join(', ')}; not yet ready at ${before.join(', ')} (polled every ${MAP_POLL_MS} ms; the dumps' own time taken off: ${raw.join(', ')} with it)`);
}

async function main() {
  const cmd = serve ? ['bash', '-c', serve] : [path.join(repo, 'web')];
  const server = await Server.start(cmd, { cwd: repo });
  const only = opt('--only', null);
  const parts = [startup, siteBytes, boardCpu, cascades, homeToPlay, mapReadyTime].filter((p) => !only || only.split(',').includes(p.name));
  try {
    for (const part of parts) {
      try {
        await part(server);
      } catch (e) {
        row(part.name, 'failed', '', e.message.split('\n')[0]);
      }
    }
  } finally {
    await server.stop();
  }
  const w = [0, 1, 2].map((i) => Math.max(...rows.map((r) => r[i].length), ['what', 'measured', 'target'][i].length));
  const line = (r) => `| ${r[0].padEnd(w[0])} | ${r[1].padEnd(w[1])} | ${r[2].padEnd(w[2])} | ${r[3]}`;
  console.log(line(['what', 'measured', 'target', 'runs, notes']));
  console.log(`|${'-'.repeat(w[0] + 2)}|${'-'.repeat(w[1] + 2)}|${'-'.repeat(w[2] + 2)}|---`);
  for (const r of rows) console.log(line(r));
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
