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

const args = process.argv.slice(2);
const opt = (name, dflt) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : dflt;
};
const repo = path.resolve(opt('--repo', path.join(__dirname, '..', '..')));
const serve = opt('--serve', null);
const RUNS = Number(opt('--runs', 5));

const THROTTLED = { offline: false, latency: 40, downloadThroughput: (10e6 / 8), uploadThroughput: (10e6 / 8) };
const CPU_SLOWDOWN = 4;
const STILL_MAX_MS = 10000;
const HINT_MS = 10000;
const CASCADE_SWAPS = 12;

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

// The page's per-frame records since the last call: the hook keeps only
// recent frames, so it is read often and by the frame count.
class FrameSampler {
  constructor(page, field) {
    this.page = page;
    this.field = field;
    this.samples = [];
    this.lastFrames = null;
    this.lastLength = null;
  }
  async poll() {
    const r = await this.page.evaluate((field) => {
      const a = window.facet && window.facet[field];
      return { frames: window.facet ? window.facet.frames : 0, list: a ? Array.from(a) : [] };
    }, this.field);
    if (this.lastFrames !== null) {
      const fresh = this.field === 'frameMs' ? r.frames - this.lastFrames : Math.max(0, r.list.length - this.lastLength);
      if (fresh > 0) this.samples.push(...r.list.slice(-Math.min(fresh, r.list.length)));
    }
    this.lastFrames = r.frames;
    this.lastLength = r.list.length;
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

async function boardCpu(server) {
  const still = [], hint = [];
  for (let i = 0; i < Math.max(3, Math.ceil(RUNS / 2)); ++i) {
    await withBrowser(async (b) => {
      const tab = await b.openPhone(server.url);
      await flow.toConsent(tab);
      await flow.confirmConsent(tab);
      await flow.toMap(tab);
      await flow.openLevel(tab, 1);
      await flow.play(tab);
      await tab.cdp.send('Performance.enable');
      // Still: from the settled board until the hint (at most STILL_MAX_MS).
      const m0 = await metrics(tab.cdp);
      await f.waitFor(async () => flow.hintShown(await f.dump(tab.page)), { timeoutMs: STILL_MAX_MS, what: 'the hint' }).catch(() => null);
      const m1 = await metrics(tab.cdp);
      await f.frames(tab.page, 5);
      const m2 = await metrics(tab.cdp);
      const until = Date.now() + HINT_MS;
      await f.waitFor(async () => Date.now() >= until, { timeoutMs: HINT_MS + 1000, what: 'the hint window', interval: 200 });
      const m3 = await metrics(tab.cdp);
      const perS = (a, b) => ({ task: ((b.task - a.task) / (b.at - a.at)) * 1000, script: ((b.script - a.script) / (b.at - a.at)) * 1000, span: b.at - a.at });
      still.push(perS(m0, m1));
      hint.push(perS(m2, m3));
    });
  }
  const show = (xs) =>
    `task ${median(xs.map((x) => x.task)).toFixed(1)} ms/s, script ${median(xs.map((x) => x.script)).toFixed(1)} ms/s`;
  row('still board, page CPU per second', show(still), '', `over ${(median(still.map((x) => x.span)) / 1000).toFixed(1)} s (settled to the hint), median of ${still.length}`);
  row('moving hint, page CPU per second', show(hint), '', `over ${(HINT_MS / 1000).toFixed(0)} s, median of ${hint.length}`);
}

// ---- frames under a 4x slower CPU -------------------------------------

async function cascades(server) {
  await withBrowser(async (b) => {
    const tab = await b.openPhone(server.url);
    await flow.toConsent(tab);
    await flow.confirmConsent(tab);
    await flow.toMap(tab);
    await flow.openLevel(tab, 1);
    await flow.play(tab);
    await tab.cdp.send('Emulation.setCPUThrottlingRate', { rate: CPU_SLOWDOWN });
    const frames = new FrameSampler(tab.page, 'frameMs');
    await startRafLog(tab.page);
    let swaps = 0;
    while (swaps < CASCADE_SWAPS) {
      const s = await f.settledBoard(tab.page, 300, 30000);
      if (s.won) break;
      const m = f.bestMove(s.b);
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

// From home into play: every frame, and the synthesis slices, with the
// game's music and sound on, then with both switched off.
async function homeToPlay(server) {
  const result = {};
  for (const sound of [true, false]) {
    await withBrowser(async (b) => {
      const tab = await b.openPhone(server.url);
      await flow.toConsent(tab);
      await flow.confirmConsent(tab);
      if (!sound) {
        for (const button of ['Menu/Bar/Music', 'Menu/Bar/Sound']) await f.tapUi(tab.page, tab.cdp, button);
        await f.waitFor(async () => {
          const s = (await f.dump(tab.page)).settings;
          return s.MUSIC === 1 && s.SOUND === 1;
        }, { what: 'music and sound off' });
      }
      await tab.cdp.send('Emulation.setCPUThrottlingRate', { rate: CPU_SLOWDOWN });
      const frames = new FrameSampler(tab.page, 'frameMs');
      const synth = new FrameSampler(tab.page, 'synthMs');
      await frames.poll();
      await synth.poll();
      const poller = setInterval(() => {
        frames.poll().catch(() => {});
        synth.poll().catch(() => {});
      }, 150);
      try {
        await flow.toMap(tab);
        await flow.openLevel(tab, 1);
        await flow.play(tab);
      } finally {
        clearInterval(poller);
      }
      await frames.poll();
      await synth.poll();
      await tab.cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
      result[sound] = { frames: frames.samples, synth: synth.samples };
    });
  }
  row(`home into play with sound, work per frame (CPU ${CPU_SLOWDOWN}x slower)`, dist(result[true].frames), 'p99 < 8 ms');
  row(`home into play, synthesis slices (CPU ${CPU_SLOWDOWN}x slower)`, result[true].synth.length ? dist(result[true].synth).replace('frames', 'slices') : 'none recorded', 'each <= 4 ms');
  row(`home into play without sound, work per frame (CPU ${CPU_SLOWDOWN}x slower)`, dist(result[false].frames), 'p99 < 8 ms', `${result[false].synth.length} synthesis slices`);
}

// The map: from the touch's end on the world's button to a built map that
// takes taps, read by polling the dump (its resolution is the poll's).
async function mapReadyTime(server) {
  const times = [];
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
      const t0 = Date.now();
      await f.waitScene(tab.page, 'MapScene', 15000, flow.mapReady);
      times.push(Date.now() - t0);
    });
  }
  row("map ready after the tap on its button", ms(median(times)), '<= 2600 ms', `median of ${times.length}: ${times.join(', ')} (polled)`);
}

async function main() {
  const cmd = serve ? ['bash', '-c', serve] : [path.join(repo, 'web')];
  const server = await Server.start(cmd, { cwd: repo });
  const parts = [startup, siteBytes, boardCpu, cascades, homeToPlay, mapReadyTime];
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
