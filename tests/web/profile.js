// Where the page's slow frames go: the DevTools CPU profiler over a stretch
// of play with the CPU throttled 4x, then the functions that take the time
// inside the frame callbacks that ran longer than a threshold. For a build
// with names (tools/web-profile builds one); not a test.
//
//   node profile.js --serve 'CMD' [--part cascades|start] [--slow MS] [--top N] [--swaps N] [--root REGEX]
//                   [--out PROFILE.json] [--console FILE]
//
// A frame callback is a run of samples whose stack holds the page's Tick (or
// --root); a sample outside it ends the run. Each slow run's samples are charged to
// every function on their stack (inclusive) and to the top one (self).
'use strict';

const fs = require('node:fs');
const { Browser } = require('./lib/chromium');
const { Server } = require('./lib/server');
const f = require('./lib/facet');
const flow = require('./lib/flow');
const { opt } = require('./lib/args');

const serve = opt('--serve', null);
const part = opt('--part', 'cascades');
const SLOW_MS = Number(opt('--slow', 8));
const TOP = Number(opt('--top', 40));
const out = opt('--out', null);
const consoleOut = opt('--console', null); // the page's console lines, for a build that logs
const SWAPS = Number(opt('--swaps', 8));
// What a run of samples is in: by default the page's frame callback
// (app/facet_web_main.cpp; not the synthesizer's sound of that name);
// 'SynthSlice' for the slices of synthesis.
const ROOT = new RegExp(opt('--root', '\\bTick\\(void\\*\\)'));
const CPU_SLOWDOWN = 4;
const SCENE_MS = 60000;

function analyse(profile) {
  const nodes = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
  const stackOf = new Map();
  const stack = (id) => {
    if (stackOf.has(id)) return stackOf.get(id);
    const names = [];
    for (let at = id; at !== undefined; at = parent.get(at)) names.push(nodes.get(at).callFrame.functionName || '(anonymous)');
    stackOf.set(id, names); // top first
    return names;
  };
  const inTick = (names) => names.some((n) => ROOT.test(n));
  // Runs of Tick samples.
  const runs = [];
  let t = profile.startTime;
  let run = null;
  for (let i = 0; i < profile.samples.length; ++i) {
    t += profile.timeDeltas[i];
    const names = stack(profile.samples[i]);
    if (inTick(names)) {
      if (!run) run = { start: t, end: t, samples: [] };
      run.end = t;
      run.samples.push({ names, dt: profile.timeDeltas[i + 1] ?? 0 });
    } else if (run) {
      runs.push(run);
      run = null;
    }
  }
  if (run) runs.push(run);
  const durations = runs.map((r) => (r.end - r.start) / 1000);
  const slow = runs.filter((r) => (r.end - r.start) / 1000 >= SLOW_MS);
  const incl = new Map(), self = new Map();
  let total = 0;
  for (const r of slow) {
    for (const s of r.samples) {
      total += s.dt;
      self.set(s.names[0], (self.get(s.names[0]) || 0) + s.dt);
      for (const n of new Set(s.names)) incl.set(n, (incl.get(n) || 0) + s.dt);
    }
  }
  const top = (m) =>
    [...m.entries()]
      .sort((a, b) => b[1] - a[1])
      .slice(0, TOP)
      .map(([n, us]) => `${(us / 1000).toFixed(1).padStart(9)} ms ${((100 * us) / Math.max(1, total)).toFixed(1).padStart(5)}%  ${n.slice(0, 150)}`);
  const sorted = [...durations].sort((a, b) => a - b);
  const p = (q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)] ?? NaN;
  console.log(`runs of ${ROOT.source} seen by the profiler: ${runs.length}; p50 ${p(0.5)?.toFixed(1)}, p90 ${p(0.9)?.toFixed(1)}, p99 ${p(0.99)?.toFixed(1)} ms`);
  console.log(`${slow.length} of them at ${SLOW_MS} ms or more, ${(total / 1000).toFixed(0)} ms in all`);
  console.log('\ninclusive:');
  console.log(top(incl).join('\n'));
  console.log('\nself:');
  console.log(top(self).join('\n'));
}

async function main() {
  const server = await Server.start(['bash', '-c', serve], { cwd: process.cwd() });
  const b = await Browser.launch();
  try {
    const throttle = (page, cdp) => cdp.send('Emulation.setCPUThrottlingRate', { rate: CPU_SLOWDOWN });
    const tab = await b.openPhone(null, part === 'start' ? { setup: throttle } : {});
    await tab.cdp.send('Profiler.enable');
    await tab.cdp.send('Profiler.setSamplingInterval', { interval: 200 });
    if (part === 'start') {
      await tab.cdp.send('Profiler.start');
      await tab.page.goto(server.url, { waitUntil: 'load', timeout: SCENE_MS });
      await flow.newPlayerIntoLevel1(tab, SCENE_MS);
    } else {
      await tab.page.goto(server.url, { waitUntil: 'load' });
      await flow.newPlayerIntoLevel1(tab);
      await throttle(tab.page, tab.cdp);
      await tab.cdp.send('Profiler.start');
      for (let swaps = 0; swaps < SWAPS; ) {
        const s = await f.settledBoard(tab.page, 300, 30000);
        if (s.won) break;
        const m = f.bestMove(s.b);
        if (!m) continue;
        tab.messages.push(`-- swap ${swaps + 1}`);
        await f.swapCells(tab.page, tab.cdp, s.d, m.from, m.to);
        ++swaps;
        await f.sleep(2500);
      }
    }
    const { profile } = await tab.cdp.send('Profiler.stop');
    if (out) fs.writeFileSync(out, JSON.stringify(profile));
    if (consoleOut) fs.writeFileSync(consoleOut, tab.messages.join('\n') + '\n');
    analyse(profile);
  } finally {
    await b.close();
    await server.stop();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
