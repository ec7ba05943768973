// The page's side of the device, continued: the device root in the browser's storage (IDBFS) and its flushes,
// the daily board's device beside the player's, the files a test hands over, and one tab per device with the
// hand-over of the game from one tab to another.
(function () {
  'use strict';
  var page = Module.page;
  if (!page) return;  // a device thread

  // --- The device root in the browser's storage ---------------------------------------------------------------
  // The player's device is /device. A daily board opened from a link plays on /daily, a device of its own, so that
  // the player's game in progress (its "save.dat" and its record) waits there untouched; the score tables, their
  // replays and the settings are the player's, copied in as the daily game starts and back whenever it replaces
  // them. Each mount point is a database of its own.
  var roots = page.launch.kind === 'daily' ? ['/device', '/daily'] : ['/device'];
  var SharedFiles = ['Program Files/Quorble/scores.dat', 'Program Files/Quorble/replays.dat', 'Windows/registry.reg'];

  // Files reach storage only at a flush: soon after every replace of a file (a rename), and at once when the
  // page is hidden, since a browser may end a hidden page without warning. Hiding the page also asks the game
  // for its checkpoint, which it writes a little later on its own thread: while the page is hidden, every
  // replace is flushed at once, so that checkpoint reaches storage too.
  var storage = { mounted: false, flushing: false, again: false, timer: 0, hidden: false, done: [] };
  function flush(then) {
    if (then) storage.done.push(then);
    if (!storage.mounted) { settled(); return; }
    clearTimeout(storage.timer);
    storage.timer = 0;
    if (storage.flushing) { storage.again = true; return; }
    storage.flushing = true;
    FS.syncfs(false, function (err) {
      storage.flushing = false;
      Module.flushes = (Module.flushes || 0) + 1;
      if (err) page.say('storage', 'Quorble cannot save to this browser\'s storage (full or refused): scores and ' +
                        'games last only while this page is open.');
      if (storage.again) { storage.again = false; flush(); return; }
      settled();
    });
  }
  function settled() {
    var done = storage.done;
    storage.done = [];
    done.forEach(function (then) { then(); });
  }
  page.flush = Module.quorbleFlush = flush;
  function flushSoon() {
    if (storage.hidden) { flush(); return; }
    if (!storage.mounted || storage.timer) return;
    storage.timer = setTimeout(flush, 250);
  }
  // Nothing waits to reach storage: no flush under way or due (a test waits for this before a reload).
  Module.quorbleStored = function () { return !storage.flushing && !storage.timer; };
  function shown(visible) {
    if (storage.hidden === !visible) return;
    storage.hidden = !visible;
    page.send(page.PageEvent.Visibility, 0, 0, visible ? 0 : 1);
    if (!visible) flush();
  }
  document.addEventListener('visibilitychange', function () { shown(document.visibilityState !== 'hidden'); });
  // A page being left may still count as shown; it is flushed as it goes in any case.
  window.addEventListener('pagehide', function () { shown(false); flush(); });
  window.addEventListener('pageshow', function () { shown(document.visibilityState !== 'hidden'); });
  if (document.visibilityState === 'hidden') shown(false);

  function exists(path) {
    try { return FS.isFile(FS.stat(path).mode); } catch (err) { return false; }
  }
  // A file replaced as the device replaces its own: a temporary beside it, renamed over it.
  function copyFile(from, to) {
    var folders = to.split('/').slice(1, -1);
    for (var i = 1; i <= folders.length; i++) {
      var folder = '/' + folders.slice(0, i).join('/');
      if (!FS.analyzePath(folder).exists) FS.mkdir(folder);
    }
    FS.writeFile(to + '~page', FS.readFile(from));
    rename(to + '~page', to);
  }
  var rename = null;
  // The daily device's shared files back in the player's device as soon as the daily game replaces them.
  function shareBack(path) {
    if (roots.length < 2 || typeof path !== 'string' || path.indexOf('/daily/') !== 0) return;
    var name = path.slice('/daily/'.length);
    if (SharedFiles.indexOf(name) >= 0) copyFile(path, '/device/' + name);
  }

  // The device's files are read from storage only once this tab holds the device (below): a tab that waited
  // reads what the tab before it left.
  function mountRoots(then) {
    try {
      roots.forEach(function (root) { FS.mount(IDBFS, {}, root); });
    } catch (err) {
      page.say('storage', 'Quorble cannot use this browser\'s storage: scores and games last only while this page ' +
               'is open.');
      then();
      return;
    }
    FS.syncfs(true, function (err) {
      if (err) {
        page.say('storage', 'Quorble cannot read this browser\'s storage (refused, as in private browsing): scores ' +
                 'and games last only while this page is open.');
      } else {
        storage.mounted = true;
        if (roots.length > 1) {
          SharedFiles.forEach(function (name) {
            if (exists('/device/' + name)) copyFile('/device/' + name, '/daily/' + name);
          });
        }
      }
      then();
    });
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    roots.forEach(function (root) { FS.mkdir(root); });
    rename = FS.rename;
    FS.rename = function (from, to) {
      var result = rename.apply(FS, arguments);
      shareBack(to);
      flushSoon();
      return result;
    };
    var unlink = FS.unlink;
    FS.unlink = function () {
      var result = unlink.apply(FS, arguments);
      flushSoon();
      return result;
    };
    addRunDependency('device-root');
    holdDevice(function () { mountRoots(function () { removeRunDependency('device-root'); }); });
  });

  // --- Scripted runs: the files a test hands over through the page (the script), under /test/ ----------------
  Module.preRun.push(function () {
    var files = window.quorbleTestFiles;
    if (!files) return;
    FS.mkdir('/test');
    FS.mkdir('/test/out');
    Object.keys(files).forEach(function (name) {
      if (/^[A-Za-z0-9_.-]+$/.test(name)) FS.writeFile('/test/' + name, files[name]);
    });
  });
  // What a scripted run wrote into /test/out/, base64 by name, for the test to take back.
  Module.quorbleTestOutput = function () {
    var out = {};
    FS.readdir('/test/out').forEach(function (name) {
      if (name === '.' || name === '..') return;
      var bytes = FS.readFile('/test/out/' + name);
      var text = '';
      for (var i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
      out[name] = btoa(text);
    });
    return out;
  };

  // --- One tab per device -------------------------------------------------------------------------------------
  // The tab that plays holds the device's Web Lock. Another tab waits in the lock's queue and starts by itself
  // once the first one closes; meanwhile it offers to take the game over: the playing tab is asked (on a
  // broadcast channel) to end its program as Exit does, to flush its files, and to let the lock go.
  var LockName = 'quorble-device';
  var channel = window.BroadcastChannel ? new BroadcastChannel(LockName) : null;
  var letGo = null;  // resolves the held lock
  page.holdsDevice = false;
  function takeOver() {
    page.unsay('tab');
    page.say('tab-asked', 'Asking the other tab to hand the game over...');
    if (channel) channel.postMessage({ ask: 'hand-over' });
  }
  page.takeOver = takeOver;
  if (channel) {
    channel.addEventListener('message', function (e) {
      if (!e.data || e.data.ask !== 'hand-over' || !page.holdsDevice) return;
      page.handingOver = true;
      if (page.started() && Module.exitCode === undefined) page.send(page.PageEvent.Close);
      else release();
    });
  }
  // The program has ended (or never ran) in a tab asked to hand over: its files stored, the lock goes, and this
  // tab's copy of them is never stored again (it would undo what the next tab writes).
  function release() {
    flush(function () {
      storage.mounted = false;
      page.holdsDevice = false;
      if (letGo) letGo();
      letGo = null;
      if (page.movedAway) page.movedAway();
    });
  }
  page.endListeners.push(function () { if (page.handingOver) release(); });

  function holdDevice(then) {
    if (!navigator.locks) { then(); return; }  // an old browser: nothing to ask, the tab plays
    // A page being reloaded lets go of the lock only as it goes: the note comes only after a while in the queue.
    var note = setTimeout(function () {
      Module.refused = true;
      page.say('tab', 'Quorble is open in another tab or window of this browser. It starts here by itself once ' +
               'that one closes.', { label: 'Play here', run: takeOver });
    }, 3000);
    navigator.locks.request(LockName, function () {
      clearTimeout(note);
      page.holdsDevice = true;
      Module.refused = false;
      page.unsay('tab');
      page.unsay('tab-asked');
      then();
      return new Promise(function (resolve) { letGo = resolve; });  // held until the page goes or hands over
    });
  }
})();
