// The page's side of the game (backends/web/page.h): the store's folder in
// IndexedDB and its lock, settled before main runs; the back button; opening
// addresses; and window.facet, the read-only figures for tests and measuring.
(function () {
  'use strict';
  var kRing = 4096;  // window.facet's time arrays keep the last this many

  var facet = window.facet = {frames: 0, firstFrameMs: null, frameMs: [], synthMs: [], storeWrites: 0, storeSynced: 0};
  var page = Module.facetPage = {
    holdsStore: false,
    backWaiting: false,
    dumpSource: 0,
  };
  facet.dump = function () {
    return page.dumpSource ? UTF8ToString(Module._facet_dump(page.dumpSource)) : null;
  };

  function notice(text) {
    var el = document.getElementById('notice');
    if (!el) return;
    el.textContent = text;
    el.hidden = false;
  }

  // The store: IndexedDB through IDBFS at /save, loaded before main. While
  // another tab of the game holds the lock, or the saved game could not be
  // read, this tab plays without saving (and never writes over it).
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir('/save');
    FS.mount(IDBFS, {}, '/save');
    addRunDependency('facet-store');
    var loaded = null, locked = null;
    function settle() {
      if (loaded === null || locked === null) return;
      page.holdsStore = loaded && locked;
      if (!loaded) notice('Your saved game could not be read here: this tab plays without saving.');
      else if (!locked) notice('Facet is open in another tab: this one plays without saving.');
      removeRunDependency('facet-store');
    }
    FS.syncfs(true, function (err) {
      if (err) console.log('facet: the saved game could not be loaded: ' + err);
      loaded = !err;
      settle();
    });
    if (navigator.locks && navigator.locks.request) {
      navigator.locks.request('facet-store', {ifAvailable: true}, function (lock) {
        locked = !!lock;
        settle();
        // Held for the page's life.
        return lock ? new Promise(function () {}) : null;
      }).catch(function (err) {
        console.log('facet: no lock for the store (' + err + '); saving all the same');
        if (locked === null) { locked = true; settle(); }
      });
    } else {
      locked = true;  // no Web Locks (an insecure origin, an old browser)
      settle();
    }
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function () {});
  });

  // One sync at a time; a write while one runs is synced once it ends.
  var syncing = false, again = false;
  // facet.storeSynced counts the writes a finished sync has carried into
  // IndexedDB: a test can tell when a change is safe from a closed tab.
  page.syncStore = function () {
    if (!page.holdsStore) return;
    ++facet.storeWrites;
    if (syncing) { again = true; return; }
    syncing = true;
    var covering = facet.storeWrites;
    FS.syncfs(false, function (err) {
      if (err) console.log('facet: the game could not be saved: ' + err);
      else facet.storeSynced = covering;
      syncing = false;
      if (again) { again = false; --facet.storeWrites; page.syncStore(); }
    });
  };

  // Back: while the game takes it, the page keeps one history entry of its
  // own above the one it was loaded at; the browser's back pops it and the
  // game is told. On the home screen there is none, so back leaves the page.
  // A reload keeps the entry the last visit pushed: it is still ours.
  var entry = !!(history.state && history.state.facet), ignorePops = 0;
  page.takeBack = function () {
    var b = page.backWaiting;
    page.backWaiting = false;
    return b;
  };
  // An entry pushed before the player has touched the page is one browsers
  // skip on back (so that pages cannot trap it): wait for the first touch.
  function touched() {
    return !navigator.userActivation || navigator.userActivation.hasBeenActive;
  }
  page.setBackConsumable = function (consumable) {
    if (consumable && !entry && touched()) {
      history.pushState({facet: 1}, '');
      entry = true;
    } else if (!consumable && entry) {
      entry = false;
      ignorePops++;
      history.back();
    }
  };
  window.addEventListener('popstate', function () {
    if (ignorePops > 0) { ignorePops--; return; }
    if (entry) {
      entry = false;
      page.backWaiting = true;
    }
  });
  page.leave = function () {
    notice('Facet has closed. Reload the page to play again.');
    history.back();
  };

  page.open = function (url) {
    var w = window.open(url, '_blank');
    if (!w) return false;
    try { w.opener = null; } catch (e) { /* another origin's window */ }
    return true;
  };

  page.frameShown = function () {
    if (facet.frames === 0) facet.firstFrameMs = performance.now();
    facet.frames++;
  };
  page.record = function (list, ms) {
    list.push(ms);
    if (list.length > kRing) list.splice(0, list.length - kRing);
  };
})();
