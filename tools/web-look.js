#!/usr/bin/env node
// A quick look at the page as a phone sees it (390x844, DPR 2, touch), in
// Debian's Chromium: serves the built site, waits for the first frame, taps
// where it is told and saves screenshots, printing the page's console and
// the game's scene after each step. For looking, not testing (tests/web).
//
//   npm install --prefix build/npm puppeteer-core@24.40.0   # once
//   NODE_PATH=build/npm/node_modules tools/web-look.js build/web/site OUTDIR STEP...
// A step: x,y[,ms] a tap (CSS pixels of the phone screen), x,y,x2,y2 a
// swipe, back (the browser's back), wait:MS, reload, offline (then reload:
// from the service worker's copy), hide (another tab in front for a while),
// tab2 (a second tab of the same site: its notice), idle:MS (game steps,
// frames drawn and callbacks over MS without input). Each step saves
// OUTDIR/N.png.
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

async function serve(site) {
  const server = spawn(path.join(__dirname, 'web-serve'), [site, '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (d) => {
      text += d;
      const m = /serving (http:\/\/\S+)/.exec(text);
      if (m) resolve(m[1]);
    });
    server.on('exit', () => reject(new Error('web-serve stopped')));
  });
  return { server, url };
}

async function main() {
  const [site, out, ...steps] = process.argv.slice(2);
  fs.mkdirSync(out, { recursive: true });
  const { server, url } = await serve(site);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'facet-look-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required', `--user-data-dir=${profile}`];
  if (process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', args, headless: true, userDataDir: profile });
  try {
    const page = await browser.newPage();
    const ready = (p) => p.waitForFunction(() => window.facet && window.facet.frames > 0, { timeout: 30000 });
    page.on('console', (m) => console.log('page:', m.text()));
    page.on('pageerror', (e) => console.log('page error:', e.message));
    page.on('request', (r) => { if (!r.url().startsWith(url)) console.log('OUTSIDE REQUEST:', r.url()); });
    await page.emulate({ viewport: { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
      userAgent: 'Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Mobile Safari/537.36' });
    await page.goto(url);
    await ready(page);
    const first = await page.evaluate(() => window.facet.firstFrameMs);
    console.log(`first frame at ${first.toFixed(0)} ms`);
    const scene = async () => JSON.parse(await page.evaluate(() => window.facet.dump())).scene;
    await new Promise((r) => setTimeout(r, 1500));
    const cdp = await page.createCDPSession();
    let n = 0;
    const shot = async () => {
      const file = path.join(out, `${n++}.png`);
      await page.screenshot({ path: file });
      const s = await page.evaluate(() => {
        const c = document.getElementById('canvas');
        const notice = document.getElementById('notice');
        return { canvas: `${c.width}x${c.height}`, frames: window.facet.frames, url: location.href,
          notice: notice && !notice.hidden ? notice.textContent : '', history: history.length };
      });
      console.log(`${file}: scene ${await scene()}, canvas ${s.canvas}, frames ${s.frames}, history ${s.history}` +
        `${s.notice ? `, notice "${s.notice}"` : ''}`);
    };
    await shot();
    for (const step of steps) {
      if (step === 'back') {
        await page.goBack({ timeout: 2000 }).catch(() => {});
        console.log(`back: now at ${page.url()}`);
      } else if (step === 'reload') {
        await page.reload();
        await ready(page);
      } else if (step === 'offline') {
        await page.evaluate(() => navigator.serviceWorker.ready);
        await page.setOfflineMode(true);
        await page.reload();
        await ready(page);
        console.log('offline: the page came up from the offline copy');
      } else if (step.startsWith('idle:')) {
        const f = () => page.evaluate(() => {
          const d = JSON.parse(window.facet.dump());
          return { steps: d.frame, time: d.time, drawn: window.facet.frames, callbacks: window.facet.frameMs.length };
        });
        const a = await f();
        await new Promise((r) => setTimeout(r, Number(step.slice(5))));
        const b = await f();
        console.log(`idle: ${b.callbacks - a.callbacks} frame callbacks, ${b.steps - a.steps} game steps, ` +
          `${b.drawn - a.drawn} frames drawn, game time +${(b.time - a.time).toFixed(2)} s`);
      } else if (step === 'hide') {
        const other = await browser.newPage();
        await other.bringToFront();
        await new Promise((r) => setTimeout(r, 500));
        console.log('hide: the page was', await page.evaluate(() => document.visibilityState));
        await other.close();
        await page.bringToFront();
      } else if (step === 'tab2') {
        const other = await browser.newPage();
        await other.emulate({ viewport: { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true } });
        await other.goto(url);
        await ready(other);
        await new Promise((r) => setTimeout(r, 500));
        console.log('tab2:', await other.evaluate(() => document.getElementById('notice').textContent || '(no notice)'));
        await other.screenshot({ path: path.join(out, 'tab2.png') });
        await other.close();
      } else if (step.startsWith('wait:')) {
        await new Promise((r) => setTimeout(r, Number(step.slice(5))));
      } else {
        const v = step.split(',').map(Number);
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: v[0], y: v[1], id: 1 }] });
        if (v.length === 4) {
          for (let i = 1; i <= 6; i++) {
            await new Promise((r) => setTimeout(r, 16));
            const x = v[0] + ((v[2] - v[0]) * i) / 6, y = v[1] + ((v[3] - v[1]) * i) / 6;
            await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x, y, id: 1 }] });
          }
        } else {
          await new Promise((r) => setTimeout(r, v[2] || 80));
        }
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      }
      await new Promise((r) => setTimeout(r, 1200));
      await shot();
    }
    const figures = await page.evaluate(() => ({ frameMs: window.facet.frameMs, synthMs: window.facet.synthMs,
      heap: Module.HEAP8.length }));
    console.log(`wasm heap ${(figures.heap / 1048576).toFixed(0)} MiB`);
    const max = (a) => (a.length ? Math.max(...a).toFixed(2) : '-');
    console.log(`frame callbacks ${figures.frameMs.length}, longest ${max(figures.frameMs)} ms; synth slices ${figures.synthMs.length}, longest ${max(figures.synthMs)} ms: ${figures.synthMs.map((v) => v.toFixed(1)).join(' ')}`);
  } finally {
    await browser.close();
    server.kill();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
