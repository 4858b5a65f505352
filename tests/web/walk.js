// The browser walk: the built site, served by ./web, played in Debian's
// headless Chromium at phone size with real touch events.
//
//   node walk.js [--serve 'CMD ...'] [--shots DIR] [--repo DIR]
//
// A new player's way in (consent, home, the first world's map, level 1's
// popup, play), a swap, a won level; the tab closed through the protocol
// right after the win is stored, and the store read back in a new tab of
// the same profile; a second tab that plays without saving; the server
// stopped and the page drawn again from the service worker's cache; and no
// request to another origin from any target all along. Each step depends on
// the ones before it: the first that fails ends the walk, the rest are
// counted as skipped. Prints one line per step and a closing count line.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { Browser } = require('./lib/chromium');
const { Server } = require('./lib/server');
const f = require('./lib/facet');
const flow = require('./lib/flow');

const { opt } = require('./lib/args');
const repo = path.resolve(opt('--repo', path.join(__dirname, '..', '..')));
const serve = opt('--serve', null);
const shots = opt('--shots', null);

// Within these the page is judged broken, not slow.
const { BOOT_MS, SCENE_MS } = flow;
const WIN_MS = 180000; // level 1 by the move picker: about 20 s of play in the game's own runs
const NOTICE_MS = 10000;
const SAVE_MS = 5000;
const NO_SAVE_FRAMES = 30; // frames the second tab runs after its write before IndexedDB is read

const steps = [];
function step(name, fn) {
  steps.push({ name, fn });
}

const ctx = {};

async function shot(page, name) {
  if (!shots) return;
  fs.mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: path.join(shots, `web-${name}.png`) });
}

function settings(d) {
  return d.settings || {};
}

// ---- the steps -----------------------------------------------------------

step('server up and a fresh profile', async () => {
  const cmd = serve ? ['bash', '-c', serve] : [path.join(repo, 'web')];
  ctx.server = await Server.start(cmd, { cwd: repo });
  ctx.browser = await Browser.launch();
  return ctx.server.url;
});

// The page's history entry for the game's back, and whether the page counts
// as touched (a browser skips, on back, an entry pushed before that).
async function backEntry(page) {
  return page.evaluate(() => ({
    ours: !!(history.state && history.state.facet),
    touched: !navigator.userActivation || navigator.userActivation.hasBeenActive,
  }));
}

step('first start: the page draws and shows the consent screen', async () => {
  ctx.tab = await ctx.browser.openPhone(ctx.server.url);
  const d = await flow.toConsent(ctx.tab);
  if (settings(d).PRIVACY !== 1) throw new Error(`PRIVACY is ${settings(d).PRIVACY} on the consent screen, not 1`);
  // The consent screen takes back, but before the first touch the page must
  // push no entry. Where the browser counts the page as touched already
  // (as automation may), there is nothing to tell here.
  await f.frames(ctx.tab.page, 5);
  const e = await backEntry(ctx.tab.page);
  if (!e.touched && e.ours) throw new Error('a history entry pushed before the first touch');
  const note = e.touched ? 'the page counts as touched before any touch: the wait for it is not seen' : 'no entry before the first touch';
  return `first frame at ${Math.round((await f.hook(ctx.tab.page)).firstFrameMs)} ms; ${note}`;
});

step('consent confirmed by touch: home', async () => {
  await flow.confirmConsent(ctx.tab);
  await f.frames(ctx.tab.page, 10);
  await shot(ctx.tab.page, 'home');
});

step('world 1 by touch: its map', async () => {
  await flow.toMap(ctx.tab, 1);
  await f.frames(ctx.tab.page, 10);
  await shot(ctx.tab.page, 'map');
});

step("level 1's button by touch: its popup", async () => {
  await flow.openLevel(ctx.tab, 1);
});

// The browser's own back (a history traversal the browser starts, as its
// button or a phone's back gesture does), after real touches: the game's
// back closes the popup and the page keeps an entry for the next one.
step("the browser's back after touches: the popup closes, the page's entry comes back", async () => {
  const { page, cdp } = ctx.tab;
  const e = await backEntry(page);
  if (!e.touched) throw new Error('the page does not count as touched after touches');
  if (!e.ours) throw new Error('no history entry of the page while the map takes back');
  const { currentIndex, entries } = await cdp.send('Page.getNavigationHistory');
  if (currentIndex < 1) throw new Error('no entry to go back to');
  await cdp.send('Page.navigateToHistoryEntry', { entryId: entries[currentIndex - 1].id });
  await f.waitFor(
    async () => {
      const d = await f.dump(page);
      const cam = f.controller(d, 'CameraMovement');
      return d.scene === 'MapScene' && cam && !cam.isPopup;
    },
    { timeoutMs: SCENE_MS, what: 'the popup closed by back', interval: flow.MAP_POLL_MS },
  );
  await f.waitFor(async () => (await backEntry(page)).ours, { timeoutMs: SCENE_MS, what: "the page's entry pushed again" });
  await flow.openLevel(ctx.tab, 1);
});

step('play by touch: a dealt board', async () => {
  const { d } = await flow.play(ctx.tab);
  const info = f.controller(d, 'PLayerInfo');
  if (info.MODE !== 1 || info['MapPlayer.Level'] !== 1) throw new Error(`playing mode ${info.MODE} level ${info['MapPlayer.Level']}, not level 1`);
  await shot(ctx.tab.page, 'play');
});

step('a swap by touch: the jewels exchange and score', async () => {
  const { page, cdp } = ctx.tab;
  const { d, b } = await f.settledBoard(page);
  const m = f.bestMove(b);
  if (!m) throw new Error('a settled board with no move');
  const before = [b.jewel[m.from[0]][m.from[1]], b.jewel[m.to[0]][m.to[1]]];
  await f.swapCells(page, cdp, d, m.from, m.to);
  const seen = await f.waitFor(
    async () => {
      const d = await f.dump(page);
      const b = f.board(d);
      const score = f.controller(d, 'PLayerInfo').Score;
      const exchanged = b && b.jewel[m.from[0]][m.from[1]] === before[1] && b.jewel[m.to[0]][m.to[1]] === before[0];
      return score > 0 ? `score ${score}` : exchanged ? 'exchanged' : false;
    },
    { timeoutMs: SCENE_MS, what: `the swap of (${m.from}) and (${m.to}) to show` },
  );
  return `(${m.from}) <-> (${m.to}): ${seen}`;
});

step('level 1 won by touch, the tab closed as the win reaches the browser storage', async () => {
  const { page, cdp } = ctx.tab;
  const end = Date.now() + WIN_MS;
  let played = 1;
  for (;;) {
    if (Date.now() > end) throw new Error(`level 1 not won in ${WIN_MS} ms (${played} swaps)`);
    const s = await f.settledBoard(page, 300, Math.max(1000, end - Date.now()));
    if (s.won) break;
    const m = f.bestMove(s.b);
    if (!m) continue; // a re-deal is coming
    await f.swapCells(page, cdp, s.d, m.from, m.to);
    ++played;
  }
  // The win screen saves the record with level 2 open. IndexedDB commits
  // asynchronously, so the tab is closed the moment the sync carrying that
  // write has finished (tens of milliseconds), not before it.
  await f.waitFor(
    async () => {
      const d = await f.dump(page);
      return d && !f.levelLocked(settings(d).DATA, 2);
    },
    { timeoutMs: SAVE_MS, what: 'level 2 unlocked in the store', interval: 10 },
  );
  const written = await page.evaluate(() => window.facet.storeWrites);
  await f.waitFor(async () => (await page.evaluate(() => window.facet.storeSynced)) >= written, {
    timeoutMs: SAVE_MS,
    what: 'the win synced to IndexedDB',
    interval: 5,
  });
  await ctx.browser.closeTab(cdp);
  return `${played} swaps`;
});

step('opened again in the same profile: consent skipped, level 2 open', async () => {
  ctx.tab = await ctx.browser.openPhone(ctx.server.url);
  const d = await f.waitScene(ctx.tab.page, 'HomeScene', BOOT_MS);
  const s = settings(d);
  if (s.PRIVACY !== 1) throw new Error(`PRIVACY read back as ${s.PRIVACY}`);
  if (f.levelLocked(s.DATA, 2)) throw new Error('level 2 read back locked: the win was lost');
});

// The first tab's own saves, settled: every write it made has been synced.
async function firstTabSettled(page) {
  let seen = -1, since = 0;
  return f.waitFor(
    async () => {
      const { w, s } = await page.evaluate(() => ({ w: window.facet.storeWrites, s: window.facet.storeSynced }));
      if (s < w || w !== seen) {
        seen = w;
        since = Date.now();
        return false;
      }
      return Date.now() - since >= 500 ? { writes: w } : false;
    },
    { timeoutMs: SAVE_MS * 2, what: "the first tab's saves settled", interval: 50 },
  );
}

// The MUSIC line of the store file as IndexedDB holds it.
function storedMusic(files) {
  const file = Object.entries(files).find(([k]) => k.endsWith('/save/settings.txt'));
  const m = file && /^i\tMUSIC\t(-?\d+)$/m.exec(file[1]);
  return m ? Number(m[1]) : 0;
}

step('a second tab plays without saving', async () => {
  const first = ctx.tab;
  const settled = await firstTabSettled(first.page);
  const before = await f.idbFiles(first.page);
  if (!Object.keys(before).length) throw new Error('the first tab keeps nothing in IndexedDB');
  const second = await ctx.browser.openPhone(ctx.server.url);
  const { page, cdp } = second;
  const notice = /without saving/i;
  await f.waitFor(
    async () => {
      const text = await page.evaluate(() => document.body.innerText);
      const d = await f.dump(page);
      return notice.test(text) || (d && notice.test(JSON.stringify(d.entities)));
    },
    { timeoutMs: NOTICE_MS, what: 'the "without saving" notice' },
  );
  const firstText = await first.page.evaluate(() => document.body.innerText);
  if (notice.test(firstText)) throw new Error('the first tab shows the notice too');
  // A store write in the second tab: music off.
  const d0 = await f.waitScene(page, 'HomeScene', BOOT_MS);
  const music = settings(d0).MUSIC ?? 0;
  await f.tapUi(page, cdp, 'Menu/Bar/Music');
  await f.waitFor(async () => (settings(await f.dump(page)).MUSIC ?? 0) !== music, {
    timeoutMs: SCENE_MS,
    what: 'the music switch stored in the second tab',
  });
  await f.frames(page, NO_SAVE_FRAMES);
  // The first tab may save on its own meanwhile (it holds the store); what
  // must never reach IndexedDB is the second tab's switch.
  const again = await firstTabSettled(first.page);
  const after = await f.idbFiles(page);
  if (storedMusic(after) !== music) throw new Error(`the second tab's MUSIC ${1 - music} reached IndexedDB`);
  if (again.writes === settled.writes && JSON.stringify(after) !== JSON.stringify(before)) {
    const changed = Object.keys({ ...before, ...after }).filter((k) => before[k] !== after[k]);
    throw new Error(`the second tab's write reached IndexedDB: ${changed.join(', ')}`);
  }
  await second.page.close();
  return `${Object.keys(before).length} stored entries unchanged`;
});

step('server stopped: the page draws again from the service worker', async () => {
  const { page } = ctx.tab;
  // The worker is in charge of the page before the server goes.
  await f.waitFor(() => page.evaluate(() => !!navigator.serviceWorker && !!navigator.serviceWorker.controller), {
    timeoutMs: SCENE_MS,
    what: 'a service worker controlling the page',
  });
  await ctx.server.stop();
  await page.close();
  const again = await ctx.browser.openPhone(null);
  const response = await again.page.goto(ctx.server.url, { waitUntil: 'load' });
  if (!response || !response.fromServiceWorker()) throw new Error('the page did not come from the service worker');
  await flow.firstFrame(again.page);
  await f.waitScene(again.page, 'HomeScene', BOOT_MS);
  ctx.tab = again;
});

step('no request to another origin', async () => {
  const all = ctx.browser.network.requests;
  const foreign = ctx.browser.network.foreign(ctx.server.origin);
  if (!all.length) throw new Error('the network log is empty: nothing was watched');
  if (foreign.length) throw new Error(`requests to other origins: ${[...new Set(foreign.map((r) => r.url))].slice(0, 10).join(' ')}`);
  return `${all.length} requests, all to ${ctx.server.origin}`;
});

// ---- the runner ----------------------------------------------------------

async function main() {
  let passed = 0, failed = 0, skipped = 0;
  for (const s of steps) {
    if (failed) {
      ++skipped;
      console.log(`browser: skip ${s.name}`);
      continue;
    }
    const t0 = Date.now();
    try {
      const note = await s.fn();
      ++passed;
      console.log(`browser: ok   ${s.name} (${Date.now() - t0} ms)${note ? `: ${note}` : ''}`);
    } catch (e) {
      ++failed;
      console.log(`browser: FAIL ${s.name} (${Date.now() - t0} ms): ${e.message}`);
      if (ctx.tab?.messages?.length) console.log(`browser: the page said:\n  ${ctx.tab.messages.slice(-20).join('\n  ')}`);
    }
  }
  if (ctx.browser) await ctx.browser.close();
  if (ctx.server) await ctx.server.stop();
  console.log(`browser: ${passed} passed, ${failed} failed, ${skipped} skipped`);
  return failed ? 1 : 0;
}

main().then(
  (code) => process.exit(code),
  async (e) => {
    console.error(e);
    if (ctx.server) await ctx.server.stop();
    process.exit(1);
  },
);
