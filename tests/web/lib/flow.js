// A player's way through the game's scenes by touch, shared by the walk and
// the measurements. Each function starts where the one before it ends and
// returns the dump that shows it arrived.
'use strict';

const f = require('./facet');

const BOOT_MS = 30000; // first frame and the first scene, on a busy machine
const SCENE_MS = 15000;

function mapReady(d) {
  const dl = f.controller(d, 'DataLoader');
  return !!(dl && dl.done && dl.enableclick && !dl['fade.blocking']);
}

async function firstFrame(page, timeoutMs = BOOT_MS) {
  await f.waitFor(async () => ((await f.hook(page))?.frames ?? 0) > 0, { timeoutMs, what: 'a first frame' });
}

// From a fresh profile: the loading bar, then the consent screen.
async function toConsent({ page }, timeoutMs = BOOT_MS) {
  await firstFrame(page, timeoutMs);
  return f.waitScene(page, 'PrivacyDemo', timeoutMs);
}

async function confirmConsent({ page, cdp }) {
  await f.tapUi(page, cdp, 'Consent/Panel/Confirm');
  return f.waitScene(page, 'HomeScene', SCENE_MS);
}

// A map's dump holds its 2000 buttons and takes the page's main thread a
// good part of a second: it is polled seldom.
const MAP_POLL_MS = 400;

// From home: the first world's map, built and taking taps.
async function toMap({ page, cdp }, world = 1, timeoutMs = SCENE_MS) {
  await f.tapUi(page, cdp, `Menu/World${world}`);
  return f.waitScene(page, world === 1 ? 'MapScene' : 'MapScene1', timeoutMs, mapReady, MAP_POLL_MS);
}

// From a ready map: a level's popup, open and grown to full size.
async function openLevel({ page, cdp }, level, timeoutMs = SCENE_MS) {
  const d = await f.dump(page);
  const button = f.findEntity(d, `mapParent/${level}`);
  if (!button) throw new Error(`the map has no level ${level} button`);
  const box = await f.canvasBox(page);
  await f.tap(page, cdp, f.worldToCss(d, box, button.position[0], button.position[1]));
  return f.waitFor(
    async () => {
      const d = await f.dump(page);
      const cam = f.controller(d, 'CameraMovement');
      const pop = f.findEntity(d, 'PopUpDim/PopUp');
      return cam && cam.isPopup && cam['popup.level'] === level && pop && pop.activeInHierarchy && Math.abs(pop.scale[0] - 1) < 1e-3 && d;
    },
    { timeoutMs, what: `level ${level}'s popup`, interval: MAP_POLL_MS },
  );
}

// From an open popup: the play scene with its board dealt and settled.
async function play({ page, cdp }, scene = 'PlayScene', timeoutMs = SCENE_MS) {
  await f.tapUi(page, cdp, 'PopUpDim/PopUp/Play');
  await f.waitScene(page, scene, timeoutMs);
  await dismissCards({ page, cdp }, timeoutMs);
  return f.settledBoard(page, 400, timeoutMs);
}

// A new player's first level holds its clock behind a card for each element
// the board shows for the first time: each is tapped away as a player would.
const CARD_SIZE = [420, 226]; // scenes/play_scene.cpp's ElementCard
async function dismissCards({ page, cdp }, timeoutMs = SCENE_MS) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const d = await f.dump(page);
    const gc = d && f.controller(d, 'GameController');
    if (gc && gc.GameState === 0 && !gc.isOpening) return;
    const t = d && f.controller(d, 'Tutorial');
    if (t && t['ElementCard.active']) {
      const box = await f.canvasBox(page);
      const { fx, fy } = f.uiChainFraction([f.FULL, [[0.5, 0.5], [0, t['ElementCard.offsetY']], CARD_SIZE]], box.w / box.h);
      await f.tap(page, cdp, f.fractionToCss(box, fx, fy));
      await f.frames(page, 20);
    } else {
      await f.frames(page, 5);
    }
  }
}

// A fresh profile's way to level 1's dealt board: consent, home, the first
// world's map, level 1's popup, play. `timeoutMs`: each step's, for a slowed
// page (else the usual ones).
async function newPlayerIntoLevel1(tab, timeoutMs) {
  await toConsent(tab, timeoutMs ?? BOOT_MS);
  await confirmConsent(tab);
  await toMap(tab, 1, timeoutMs ?? SCENE_MS);
  await openLevel(tab, 1, timeoutMs ?? SCENE_MS);
  return play(tab, 'PlayScene', timeoutMs ?? SCENE_MS);
}

// The hint: a jewel's picture grown or shrunk by its hint clip.
function hintShown(d) {
  const board = f.findEntity(d, 'Board');
  const parent = board && board.children.find((c) => c.name === 'JewelParent');
  if (!parent) return false;
  return parent.children.some((j) => j.children.some((r) => r.name === 'Render' && Math.abs(r.scale[0] - 1) > 1e-4));
}

module.exports = { BOOT_MS, SCENE_MS, MAP_POLL_MS, mapReady, firstFrame, toConsent, confirmConsent, toMap, openLevel, play, dismissCards, newPlayerIntoLevel1, hintShown };
