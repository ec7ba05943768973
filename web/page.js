// The page's side of the device (runs before the program, on the browser's thread): the canvas, the stylus and
// keys, Web Audio, the device root in the browser's storage (IDBFS) and its flushes, one tab per device, and the
// messages the page shows when the game cannot run.
var Module = typeof Module !== 'undefined' ? Module : {};

(function () {
  'use strict';
  var isPage = typeof document !== 'undefined' && typeof importScripts === 'undefined';
  if (!isPage) return;  // the device's threads need none of this

  var params = new URLSearchParams(location.search);
  var canvas = document.getElementById('screen');
  var ctx2d = canvas.getContext('2d', { alpha: false });
  var told = {};

  // One line on the page, once per kind of problem: never an alert, never a loop.
  function say(kind, text) {
    if (told[kind]) return;
    told[kind] = true;
    var box = document.getElementById('notes');
    var line = document.createElement('p');
    line.textContent = text;
    line.dataset.kind = kind;
    box.appendChild(line);
    box.hidden = false;
  }
  Module.quorbleSay = say;

  // A test that hands over its files (below) may pass the device's testing options in the address.
  Module.arguments = Module.arguments || [];
  if (params.has('args') && window.quorbleTestFiles) Module.arguments = params.get('args').split(' ').filter(Boolean);

  // --- The address: #replay=CODE watches a replay, #daily[=classic|extreme] plays the day's board --------------
  // Handed to the program as the desktop's --replay and --daily. The code is data, never an address to load
  // from: only its own alphabet gets through, and no longer than the game's readers take.
  var MaxCodeLength = 1 << 20;
  var launch = (function (hash) {
    var m = /^#daily(?:=(classic|extreme))?$/.exec(hash);
    if (m) return { args: m[1] ? ['--daily', m[1]] : ['--daily'] };
    m = /^#replay=(.*)$/.exec(hash);
    if (!m) return { args: [] };  // no fragment, or one of no meaning here: the game as usual
    if (m[1].length > 0 && m[1].length <= MaxCodeLength && /^[A-Za-z0-9_-]+$/.test(m[1])) {
      return { args: ['--replay', m[1]], watching: true };
    }
    return { refused: true, args: [] };
  })(location.hash);
  Module.arguments = Module.arguments.concat(launch.args);
  if (launch.refused) {
    say('replay', 'This replay link cannot be watched: a replay code holds only letters, digits, "-" and "_" ' +
        '(the link may have been cut or changed on its way).');
    Module.noInitialRun = true;
  }
  // Another fragment typed into the address of the open page: start again with it.
  window.addEventListener('hashchange', function () { location.reload(); });

  Module.print = function (text) { console.log(text); };
  Module.printErr = function (text) { console.warn(text); };

  // --- The screen --------------------------------------------------------------------------------------------
  var PageEvent = { StylusDown: 0, StylusMove: 1, StylusUp: 2, Key: 3, Text: 4, Resize: 5, Visibility: 6 };
  var started = false;
  var pending = [];
  function send(kind, x, y, code, down, typed, modifiers) {
    var args = [kind, x || 0, y || 0, code || 0, down ? 1 : 0, typed || 0, modifiers || 0];
    if (!started) { pending.push(args); return; }
    Module._quorble_web_event.apply(null, args);
  }

  function fitCanvas() {
    var ratio = window.devicePixelRatio || 1;
    var w = Math.max(1, Math.round(window.innerWidth * ratio));
    var h = Math.max(1, Math.round(window.innerHeight * ratio));
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
      ctx2d.fillStyle = '#000';
      ctx2d.fillRect(0, 0, w, h);
    }
    send(PageEvent.Resize, w, h);
  }
  window.addEventListener('resize', fitCanvas);
  fitCanvas();

  // The device's frames, each the rows it changed, reach the canvas at the browser's own frames, one a frame and in
  // order, so that an animation shows every picture the device presented. A page that falls behind (or that the
  // browser paints no frames for, as while hidden) paints the oldest waiting ones at once instead of keeping them.
  Module.framesPresented = 0;  // frames the device handed over
  Module.framesShown = 0;      // pictures that reached the screen, each at a browser frame of its own
  var waiting = [];
  var painting = false;
  var MostWaiting = 4;
  function paint(rows) {
    if (rows.full) {
      ctx2d.fillStyle = '#000';
      ctx2d.fillRect(0, 0, canvas.width, canvas.height);
    }
    ctx2d.putImageData(rows.image, rows.left, rows.first);
  }
  function paintNext() {
    painting = false;
    if (!waiting.length) return;
    paint(waiting.shift());
    Module.framesShown++;
    if (!Module.firstFrameAt) {
      Module.firstFrameAt = performance.now();
      window.dispatchEvent(new Event('quorble-first-frame'));
    }
    if (waiting.length) {
      painting = true;
      requestAnimationFrame(paintNext);
    }
  }
  // Rows [first, last) of the scaled picture (RGBA, `width` wide, at column `left`), in a buffer the page frees.
  Module.quorbleShowRows = function (ptr, width, first, last, left, full) {
    var bytes = new Uint8ClampedArray(HEAPU8.subarray(ptr, ptr + (last - first) * width * 4));
    Module._free(ptr);
    Module.framesPresented++;
    waiting.push({ image: new ImageData(bytes, width, last - first), first: first, left: left, full: full });
    while (waiting.length > MostWaiting) paint(waiting.shift());
    if (!painting) {
      painting = true;
      requestAnimationFrame(paintNext);
    }
  };

  // --- The stylus: the mouse, a pen or one finger -------------------------------------------------------------
  var stylus = null;  // the pointer that is the stylus while it is down
  function at(e) {
    var r = canvas.getBoundingClientRect();
    return [(e.clientX - r.left) * canvas.width / r.width, (e.clientY - r.top) * canvas.height / r.height];
  }
  canvas.addEventListener('pointerdown', function (e) {
    audio.resume();
    if (stylus !== null || (e.pointerType === 'mouse' && e.button !== 0)) return;
    stylus = e.pointerId;
    canvas.setPointerCapture(e.pointerId);
    var p = at(e);
    send(PageEvent.StylusDown, p[0], p[1]);
    e.preventDefault();
  });
  canvas.addEventListener('pointermove', function (e) {
    if (e.pointerId !== stylus) return;
    var p = at(e);
    send(PageEvent.StylusMove, p[0], p[1]);
    e.preventDefault();
  });
  function lift(e) {
    if (e.pointerId !== stylus) return;
    stylus = null;
    var p = at(e);
    send(PageEvent.StylusUp, p[0], p[1]);
    e.preventDefault();
  }
  canvas.addEventListener('pointerup', lift);
  canvas.addEventListener('pointercancel', lift);
  // No scrolling, zooming, selecting or context menu while playing.
  ['touchstart', 'touchmove', 'contextmenu', 'selectstart', 'dblclick'].forEach(function (type) {
    canvas.addEventListener(type, function (e) { e.preventDefault(); }, { passive: false });
  });

  // --- Keys: those of the desktop build ----------------------------------------------------------------------
  var keyCodes = {
    Enter: 0x0D, Escape: 0x1B, Backspace: 0x08, Tab: 0x09, ' ': 0x20, ArrowLeft: 0x25, ArrowRight: 0x27,
    ArrowUp: 0x26, ArrowDown: 0x28, Home: 0x24, End: 0x23, Delete: 0x2E, Shift: 0x10, Control: 0x11, Alt: 0x12,
    F1: 0x70, F10: 0x79
  };
  var typedBy = { Enter: 0x0D, Escape: 0x1B, Backspace: 0x08, Tab: 0x09 };
  function keyCode(e) {
    if (keyCodes[e.key] !== undefined) return keyCodes[e.key];
    var m = /^(Key|Digit)([A-Z0-9])$/.exec(e.code || '');
    return m ? m[2].charCodeAt(0) : 0;
  }
  function modifiers(e) { return (e.ctrlKey ? 1 : 0) | (e.shiftKey ? 2 : 0) | (e.altKey ? 4 : 0); }
  function onKey(e, down) {
    if (e.target instanceof HTMLInputElement) return;  // the link field of "Copy replay link": the browser's keys
    if (down) audio.resume();
    if (e.key === 'F11') return;  // the browser's own full screen
    var code = keyCode(e);
    var typed = 0;
    if (down && e.key.length === 1 && !e.ctrlKey) typed = e.key.charCodeAt(0);
    else if (down && typedBy[e.key] !== undefined) typed = typedBy[e.key];
    if (code === 0) {
      if (typed) send(PageEvent.Text, 0, 0, 0, false, typed, 0);  // a character of no key of ours
    } else {
      send(PageEvent.Key, 0, 0, code, down, typed, modifiers(e));
    }
    e.preventDefault();
  }
  window.addEventListener('keydown', function (e) { onKey(e, true); });
  window.addEventListener('keyup', function (e) { onKey(e, false); });

  // --- Sound: Web Audio, silent until the first touch or key --------------------------------------------------
  // A running audio context keeps the browser's audio threads busy even in silence, so it rests (suspended) from a
  // few seconds after the last cue ends until the next cue; once the player has touched the page, a cue may wake it.
  var RestAfterMs = 5000;
  var audio = {
    context: null,
    source: null,
    restTimer: 0,
    log: [],
    open: function () {
      var C = window.AudioContext || window.webkitAudioContext;
      if (!C) return false;
      try { this.context = new C(); } catch (err) { return false; }
      this.restSoon();
      return true;
    },
    resume: function () {
      if (!this.context) return;
      this.wake();
      this.restSoon();
    },
    // Before the first touch or key the browser refuses: the cue is not heard, as before the rest.
    wake: function () {
      if (this.context.state !== 'suspended') return;
      var woken = this.context.resume();
      if (woken && woken.catch) woken.catch(function () {});
    },
    restSoon: function () {
      clearTimeout(this.restTimer);
      var self = this;
      this.restTimer = setTimeout(function () {
        self.restTimer = 0;
        if (!self.source && self.context.state === 'running') self.context.suspend();
      }, RestAfterMs);
    },
    // 8-bit unsigned mono samples at `rate`.
    play: function (ptr, length, rate) {
      if (!this.context) return;
      this.silence();
      var state = this.context.state;
      this.wake();
      clearTimeout(this.restTimer);
      var buffer = this.context.createBuffer(1, length, rate);
      var data = buffer.getChannelData(0);
      for (var i = 0; i < length; i++) data[i] = (HEAPU8[ptr + i] - 128) / 128;
      var source = this.context.createBufferSource();
      source.buffer = buffer;
      source.connect(this.context.destination);
      var self = this;
      source.onended = function () {
        if (self.source !== source) return;
        self.source = null;
        self.restSoon();
      };
      source.start();
      this.source = source;
      this.log.push({ length: length, rate: rate, at: performance.now(), state: state });
    },
    silence: function () {
      if (this.source) { try { this.source.stop(); } catch (err) {} }
      this.source = null;
      if (this.context) this.restSoon();
    }
  };
  Module.quorbleAudio = audio;

  // --- The device root in the browser's storage ---------------------------------------------------------------
  // Files reach storage only at a flush: soon after every replace of a file (a rename), and at once when the
  // page is hidden, since a browser may end a hidden page without warning. Hiding the page also asks the game
  // for its checkpoint, which it writes a little later on its own thread: while the page is hidden, every
  // replace is flushed at once, so that checkpoint reaches storage too.
  var storage = { mounted: false, flushing: false, again: false, timer: 0, hidden: false };
  function flush() {
    if (!storage.mounted) return;
    clearTimeout(storage.timer);
    storage.timer = 0;
    if (storage.flushing) { storage.again = true; return; }
    storage.flushing = true;
    FS.syncfs(false, function (err) {
      storage.flushing = false;
      Module.flushes = (Module.flushes || 0) + 1;
      if (err) say('storage', 'Quorble cannot save to this browser\'s storage (full or refused): scores and games ' +
                   'last only while this page is open.');
      if (storage.again) { storage.again = false; flush(); }
    });
  }
  function flushSoon() {
    if (storage.hidden) { flush(); return; }
    if (!storage.mounted || storage.timer) return;
    storage.timer = setTimeout(flush, 250);
  }
  Module.quorbleFlush = flush;
  // Nothing waits to reach storage: no flush under way or due (a test waits for this before a reload).
  Module.quorbleStored = function () { return !storage.flushing && !storage.timer; };
  function shown(visible) {
    if (storage.hidden === !visible) return;
    storage.hidden = !visible;
    send(PageEvent.Visibility, 0, 0, visible ? 0 : 1);
    if (!visible) flush();
  }
  document.addEventListener('visibilitychange', function () { shown(document.visibilityState !== 'hidden'); });
  // A page being left may still count as shown; it is flushed as it goes in any case.
  window.addEventListener('pagehide', function () { shown(false); flush(); });
  window.addEventListener('pageshow', function () { shown(document.visibilityState !== 'hidden'); });
  if (document.visibilityState === 'hidden') shown(false);

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir('/device');
    var rename = FS.rename;
    FS.rename = function () {
      var result = rename.apply(FS, arguments);
      flushSoon();
      return result;
    };
    var unlink = FS.unlink;
    FS.unlink = function () {
      var result = unlink.apply(FS, arguments);
      flushSoon();
      return result;
    };
    try {
      FS.mount(IDBFS, {}, '/device');
    } catch (err) {
      say('storage', 'Quorble cannot use this browser\'s storage: scores and games last only while this page is open.');
      return;
    }
    addRunDependency('device-root');
    FS.syncfs(true, function (err) {
      if (err) {
        say('storage', 'Quorble cannot read this browser\'s storage (refused, as in private browsing): scores ' +
            'and games last only while this page is open.');
      } else {
        storage.mounted = true;
      }
      removeRunDependency('device-root');
    });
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
  Module.preRun.push(function () {
    if (!navigator.locks) return;  // an old browser: nothing to ask, the tab plays
    addRunDependency('one-tab');
    // A page being reloaded lets go of the lock only as it goes: a few tries before the tab counts as second.
    var tries = 0;
    function ask() {
      navigator.locks.request('quorble-device', { ifAvailable: true }, function (lock) {
        if (!lock) {
          if (++tries < 8) { setTimeout(ask, 400); return undefined; }
          Module.refused = true;
          say('tab', 'Quorble is already open in another tab or window of this browser. Play there, or close it ' +
              'and reload this page.');
          return undefined;  // the program never starts here: the device's files are the other tab's
        }
        removeRunDependency('one-tab');
        return new Promise(function () {});  // held as long as this page lives
      });
    }
    ask();
  });

  Module.onRuntimeInitialized = function () {
    started = true;
    pending.forEach(function (args) { Module._quorble_web_event.apply(null, args); });
    pending = [];
  };
  Module.quorbleEnded = function (code) {
    Module.exitCode = code;
    flush();
    // Done or Exit ends the watching of a replay: the page goes on to the game itself.
    if (launch.watching && code === 0) location.replace(location.pathname + location.search);
  };

  // --- "Copy replay link": the last game played here, as a link that watches it -----------------------------
  var share = document.getElementById('share');
  // In the corner beside or below the screen; a window of the screen's own shape leaves no room for it.
  function placeShare() {
    share.hidden = false;
    var scale = Math.min(window.innerWidth / 240, window.innerHeight / 320);
    var right = (window.innerWidth - 240 * scale) / 2;
    var below = (window.innerHeight - 320 * scale) / 2;
    share.hidden = right < share.offsetWidth + 8 && below < share.offsetHeight + 8;
  }
  window.addEventListener('resize', placeShare);
  placeShare();
  share.addEventListener('click', function () {
    share.blur();  // the keys stay the game's
    if (started) Module._quorble_web_last_replay();
  });
  function showLink(text, link) {
    var box = document.getElementById('notes');
    var line = box.querySelector('p[data-kind=link]') || document.createElement('p');
    line.dataset.kind = 'link';
    line.textContent = text;
    if (link) {
      var field = document.createElement('input');
      field.readOnly = true;
      field.value = link;
      field.size = 40;
      line.appendChild(document.createElement('br'));
      line.appendChild(field);
    }
    var close = document.createElement('button');
    close.textContent = 'Close';
    close.addEventListener('click', function () {
      line.remove();
      box.hidden = box.childElementCount === 0;
    });
    line.appendChild(close);
    box.appendChild(line);
    box.hidden = false;
    if (link) { field.focus(); field.select(); }
  }
  // The code of the last game, from the program (web/main.cpp); empty when none was played on this device.
  Module.quorbleLastReplay = function (code, ended) {
    if (!code) {
      showLink('No game has been played in this browser yet: there is no replay to share.');
      return;
    }
    var link = location.origin + location.pathname + '#replay=' + code;
    var what = ended ? 'your last game' : 'your last game (unfinished: the replay stops where it stands)';
    var offer = function () { showLink('The clipboard was refused. Copy this link to ' + what + ':', link); };
    if (!navigator.clipboard || !navigator.clipboard.writeText) { offer(); return; }
    navigator.clipboard.writeText(link).then(function () {
      share.textContent = 'Link copied';
      setTimeout(function () { share.textContent = 'Copy replay link'; }, 2000);
    }, offer);
  };
})();
