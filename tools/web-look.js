#!/usr/bin/env node
// A quick look at the page as a phone sees it (390x844, DPR 2, touch), in
// Debian's Chromium: serves the built site, waits for the first frame, taps
// where it is told and saves screenshots, printing the page's console and
// the game's scene after each step. For looking, not testing (tests/web).
//
//   NODE_PATH=<where puppeteer-core is> tools/web-look.js SITE OUTDIR [x,y[,ms] | back | wait:MS]...
// Taps are in CSS pixels of the phone screen; each step saves OUTDIR/N.png.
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
    page.on('console', (m) => console.log('page:', m.text()));
    page.on('pageerror', (e) => console.log('page error:', e.message));
    page.on('request', (r) => { if (!r.url().startsWith(url)) console.log('OUTSIDE REQUEST:', r.url()); });
    await page.emulate({ viewport: { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
      userAgent: 'Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Mobile Safari/537.36' });
    await page.goto(url);
    await page.waitForFunction(() => window.facet && window.facet.frames > 0, { timeout: 30000 });
    const first = await page.evaluate(() => window.facet.firstFrameMs);
    console.log(`first frame at ${first.toFixed(0)} ms`);
    const scene = async () => JSON.parse(await page.evaluate(() => window.facet.dump())).scene;
    await new Promise((r) => setTimeout(r, 1500));
    const cdp = await page.createCDPSession();
    let n = 0;
    const shot = async () => {
      const file = path.join(out, `${n++}.png`);
      await page.screenshot({ path: file });
      const canvas = await page.evaluate(() => { const c = document.getElementById('canvas'); return `${c.width}x${c.height}`; });
      console.log(`${file}: scene ${await scene()}, canvas ${canvas}, frames ${await page.evaluate(() => window.facet.frames)}`);
    };
    await shot();
    for (const step of steps) {
      if (step === 'back') {
        await page.goBack({ timeout: 2000 }).catch(() => {});
      } else if (step.startsWith('wait:')) {
        await new Promise((r) => setTimeout(r, Number(step.slice(5))));
      } else {
        const [x, y, ms] = step.split(',').map(Number);
        const pt = [{ x, y, id: 1 }];
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: pt });
        await new Promise((r) => setTimeout(r, ms || 80));
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      }
      await new Promise((r) => setTimeout(r, 1200));
      await shot();
    }
    const figures = await page.evaluate(() => ({ frameMs: window.facet.frameMs, synthMs: window.facet.synthMs }));
    const max = (a) => (a.length ? Math.max(...a).toFixed(2) : '-');
    console.log(`frame callbacks ${figures.frameMs.length}, longest ${max(figures.frameMs)} ms; synth slices ${figures.synthMs.length}: ${figures.synthMs.map((v) => v.toFixed(1)).join(' ')}`);
  } finally {
    await browser.close();
    server.kill();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
