// Debian's Chromium, headless, as a phone, driven through the DevTools
// protocol (puppeteer-core, which never downloads a browser of its own).
//
// launch() starts one browser on a fresh empty profile (or the one given, to
// open a site again in the same profile), records every request any of its
// targets makes (pages, service workers, workers) and closes down on close().
// openPhone() opens a tab at phone size with touch. Nothing here talks to
// anything but the browser; the site is whatever URL the caller opens.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const PHONE = { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const PHONE_UA =
  'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Mobile Safari/537.36';
const LAUNCH_TIMEOUT_MS = 30000;

// FACET_CHROMIUM, else the first of these on PATH.
function findChromium() {
  if (process.env.FACET_CHROMIUM) return process.env.FACET_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    for (const dir of (process.env.PATH || '').split(':')) {
      const p = path.join(dir, name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch {
        // not here
      }
    }
  }
  return null;
}

function chromiumArgs(profile, extra) {
  const args = [
    '--headless',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--no-default-browser-check',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--autoplay-policy=no-user-gesture-required',
    `--user-data-dir=${profile}`,
    ...extra,
    'about:blank',
  ];
  // Chromium refuses to run as root with its sandbox on.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return args;
}

// Every request of every target, as { url, target } records, from the
// moment the target is attached: pages through their own sessions,
// service workers and workers through sessions of their targets.
class NetworkLog {
  constructor() {
    this.requests = [];
    this.sessions = [];
  }
  async watch(target) {
    const type = target.type();
    if (!['page', 'service_worker', 'shared_worker', 'worker'].includes(type)) return;
    try {
      const session = await target.createCDPSession();
      session.on('Network.requestWillBeSent', (e) => this.requests.push({ url: e.request.url, target: type }));
      session.on('Network.webSocketCreated', (e) => this.requests.push({ url: e.url, target: type }));
      await session.send('Network.enable');
      this.sessions.push(session);
    } catch {
      // The target went before it could be watched (a closed tab).
    }
  }
  // Requests that leave the machine for another origin than `origin`: any
  // scheme but the browser's own (chrome:, about:) and the page's in-memory
  // ones (data:, blob:).
  foreign(origin) {
    return this.requests.filter((r) => {
      if (/^(data|blob|about|chrome|chrome-untrusted|devtools):/.test(r.url)) return false;
      try {
        return new URL(r.url).origin !== origin;
      } catch {
        return true;
      }
    });
  }
}

class Browser {
  static async launch({ profile = null, extraArgs = [] } = {}) {
    const executablePath = findChromium();
    if (!executablePath) throw new Error('no chromium on PATH (tools/web-setup --browser installs it)');
    const ownProfile = !profile;
    const dir = profile || fs.mkdtempSync(path.join(os.tmpdir(), 'facet-chromium-'));
    const browser = await puppeteer.launch({
      executablePath,
      ignoreDefaultArgs: true,
      args: chromiumArgs(dir, extraArgs),
      pipe: true,
      timeout: LAUNCH_TIMEOUT_MS,
      protocolTimeout: 120000,
      defaultViewport: null,
    });
    const b = new Browser(browser, dir, ownProfile);
    browser.on('targetcreated', (t) => b.network.watch(t));
    for (const t of browser.targets()) await b.network.watch(t);
    return b;
  }

  constructor(browser, profile, ownProfile) {
    this.browser = browser;
    this.profile = profile;
    this.ownProfile = ownProfile;
    this.network = new NetworkLog();
  }

  // A tab at phone size with touch; `setup(page)` runs before navigation.
  async openPhone(url, { waitUntil = 'load', setup = null } = {}) {
    const page = await this.browser.newPage();
    await page.setUserAgent(PHONE_UA);
    await page.setViewport(PHONE);
    const cdp = await page.createCDPSession();
    const messages = [];
    page.on('console', (m) => messages.push(`${m.type()}: ${m.text()}`));
    page.on('pageerror', (e) => messages.push(`pageerror: ${e.message}`));
    if (setup) await setup(page, cdp);
    if (url) await page.goto(url, { waitUntil });
    return { page, cdp, messages };
  }

  // Closes a tab through the protocol (Target.closeTarget), as the browser
  // does when the player closes it; `cdp` is the tab's own session.
  async closeTab(cdp) {
    const { targetInfo } = await cdp.send('Target.getTargetInfo');
    const root = await this.browser.target().createCDPSession();
    await root.send('Target.closeTarget', { targetId: targetInfo.targetId });
    await root.detach();
  }

  async close({ keepProfile = false } = {}) {
    try {
      await this.browser.close();
    } catch {
      // already gone
    }
    if (this.ownProfile && !keepProfile) fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

module.exports = { Browser, PHONE, findChromium };
